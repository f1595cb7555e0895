#pragma once
// The lunaro program run as a child process in a working directory of its own, for the
// tests of start-up and of runs without windows. Every wait is bounded; a program that
// outlives its bound is killed and the test fails rather than hangs.
#include "test_support.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace program {

namespace fs = std::filesystem;

struct Outcome {
    bool finished = false;  // ended by itself within the bound
    int status = -1;        // exit status; -1 when it crashed or was killed
    std::string out, err;
};

// How the program finds (or does not find) a display.
enum class Display {
    none,       // no DISPLAY, no Wayland, no platform named: a windowed start would fail
    offscreen,  // the windows are drawn off screen
};

class Program {
  public:
    // `executable`: what is started instead of the program (a shell that starts it under
    // limits, say); the program itself when empty.
    Program(const fs::path& working_dir, const QStringList& args, Display display,
            const QString& executable = QString()) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // The program remembers the user's choices; a test never reads or writes the real
        // settings file, nor the real documents directory.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((working_dir / ".config").string()));
        env.insert("HOME", QString::fromStdString((working_dir / ".home").string()));
        if (display == Display::offscreen) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
            // Qt wants a private runtime directory for the platform plugin and warns on
            // standard error without one.
            const fs::path runtime = working_dir / ".runtime";
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
            env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        }
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(QString::fromStdString(working_dir.string()));
        process_.start(
            executable.isEmpty()
                ? QString::fromStdString((testsupport::binary_dir() / "src" / "lunaro").string())
                : executable,
            args);
        process_.waitForStarted(30000);
    }

    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Reads standard output until it holds `text`, the program has ended, or the bound
    // has passed. True when the text arrived.
    bool wait_for_output(const std::string& text, int bound_ms = 120000) {
        QDeadlineTimer deadline(bound_ms);
        for (;;) {
            collect();
            if (out_.find(text) != std::string::npos) return true;
            if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
            process_.waitForReadyRead(
                static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)));
        }
    }

    void send(int signal_number) {
        if (process_.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process_.processId()), signal_number);
    }

    Outcome finish(int bound_ms = 180000) {
        Outcome o;
        // waitForFinished answers false for a program that has already ended.
        o.finished = process_.state() == QProcess::NotRunning || process_.waitForFinished(bound_ms);
        if (!o.finished) {
            process_.kill();
            process_.waitForFinished(10000);
        }
        collect();
        if (o.finished && process_.exitStatus() == QProcess::NormalExit)
            o.status = process_.exitCode();
        o.out = out_;
        o.err = err_;
        return o;
    }

    // Standard input of the program: bytes written at once, and its end.
    void write_input(const std::string& bytes) {
        process_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        process_.waitForBytesWritten(30000);
    }
    void close_input() { process_.closeWriteChannel(); }

    const std::string& output_so_far() const { return out_; }

  private:
    void collect() {
        out_ += process_.readAllStandardOutput().toStdString();
        err_ += process_.readAllStandardError().toStdString();
    }

    QProcess process_;
    std::string out_, err_;
};

// A program that ends by itself.
inline Outcome run(const fs::path& working_dir, const QStringList& args,
                   Display display = Display::none, int bound_ms = 180000) {
    Program p(working_dir, args, display);
    return p.finish(bound_ms);
}

}  // namespace program
