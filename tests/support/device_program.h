#pragma once
// The simulated K-5 served on a pseudo-terminal by the lunaro_simdevice program, for the
// tests of the real serial path.
#include "test_support.h"

#include <QProcess>
#include <QStringList>

#include <string>

namespace testsupport {

// The device program for the lifetime of the object; killed at the end if still running.
class DeviceProgram {
  public:
    explicit DeviceProgram(const QStringList& args) {
        process_.start(QString::fromStdString((binary_dir() / "src" / "lunaro_simdevice").string()),
                       args);
        // Generous bounds (longer under the sanitizers) only so that a broken program fails
        // instead of blocking the suite.
        if (!process_.waitForStarted(bound_ms())) return;
        while (!process_.canReadLine() && process_.waitForReadyRead(bound_ms())) {
        }
        if (process_.canReadLine()) path_ = process_.readLine().trimmed().toStdString();
    }
    ~DeviceProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(bound_ms());
        }
    }
    DeviceProgram(const DeviceProgram&) = delete;
    DeviceProgram& operator=(const DeviceProgram&) = delete;

    // The terminal's path as the program printed it; empty when it did not start.
    const std::string& path() const { return path_; }

    // Asks the program to end as a service manager would; its exit code.
    int terminate() {
        process_.terminate();
        if (!process_.waitForFinished(bound_ms())) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

  private:
    static int bound_ms() { return scaled_ms(30000); }

    QProcess process_;
    std::string path_;
};

}  // namespace testsupport
