#pragma once
// Shared by the whole-run tests: a scripted device link, the simulated K-5 set up for
// zero-delay runs, and the plot-tick loop that drives a Worker.
#include "common/constants.h"
#include "core/worker.h"
#include "link/serialLink.h"
#include "processors/acquisitionProcess.h"
#include "processors/calibrationProcess.h"
#include "simulator/simulatedInstrument.h"
#include "test_ports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace runs {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a scripted link saw, shared between the test and the run's thread.
struct Script {
    std::mutex mutex;
    // The whole reply to one command line (without its "\n").
    std::function<std::string(const std::string& command)> reply;
    std::vector<std::string> commands;
    int opens = 0;
    int closes = 0;
    bool open = false;

    std::vector<std::string> seen_commands() {
        std::lock_guard<std::mutex> lock(mutex);
        return commands;
    }
    bool is_open() {
        std::lock_guard<std::mutex> lock(mutex);
        return open;
    }
};

// A device link that answers from a script: every command gets its reply at once.
class ScriptedLink : public SerialLink {
  public:
    explicit ScriptedLink(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    void open() override {
        std::lock_guard<std::mutex> lock(script_->mutex);
        ++script_->opens;
        script_->open = true;
    }
    void close() override {
        std::lock_guard<std::mutex> lock(script_->mutex);
        if (script_->open) ++script_->closes;
        script_->open = false;
    }
    bool is_open() const override {
        std::lock_guard<std::mutex> lock(script_->mutex);
        return script_->open;
    }
    void write(const std::string& bytes) override {
        std::string command = bytes;
        if (!command.empty() && command.back() == '\n') command.pop_back();
        std::function<std::string(const std::string&)> reply;
        {
            std::lock_guard<std::mutex> lock(script_->mutex);
            script_->commands.push_back(command);
            reply = script_->reply;
        }
        pending_ += reply(command);
    }
    std::int64_t bytes_waiting() override { return static_cast<std::int64_t>(pending_.size()); }
    std::string read(std::int64_t count) override {
        const std::string out = pending_.substr(0, static_cast<std::size_t>(count));
        pending_.erase(0, out.size());
        return out;
    }
    void discard() override { pending_.clear(); }
    void wait_for_input(int timeout_ms) override {
        // Nothing more will come: a reply is whole when written.
        if (pending_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    }

  private:
    std::shared_ptr<Script> script_;
    std::string pending_;
};

// The one port "SCRIPTED", answered by a scripted link; listed until unplugged.
class ScriptedPort {
  public:
    static constexpr const char* name = "SCRIPTED";
    explicit ScriptedPort(std::function<std::string(const std::string&)> reply)
        : script(std::make_shared<Script>()) {
        script->reply = std::move(reply);
    }

    // A run context whose only port is this one, its links made as `Link`.
    template <typename Link = ScriptedLink>
    RunContext context() const {
        RunContext context;
        context.links.add(std::make_shared<testsupport::TestPorts>(
            [present = present_] {
                return *present ? std::vector<std::string>{name} : std::vector<std::string>{};
            },
            [s = script](const PortSettings&) { return std::make_unique<Link>(s); }));
        return context;
    }
    // Gone from the port list from now on.
    void unplug() { *present_ = false; }

    std::shared_ptr<Script> script;

  private:
    std::shared_ptr<std::atomic<bool>> present_ = std::make_shared<std::atomic<bool>>(true);
};

// The simulated K-5 alone behind the port list, answering without delay.
inline InstrumentSettings zero_delay_settings() {
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    settings.seed = 5;
    return settings;
}

// A simulated K-5 of the test's own and the run context that offers it; the test may
// change the context (reply-wait bounds) before it hands it to a run.
struct SimulatedDevice {
    static std::string port() { return SimulatedLink::port_name; }
    SimulatedInstrument& instrument() const { return *shared_instrument; }

    std::shared_ptr<SimulatedInstrument> shared_instrument =
        std::make_shared<SimulatedInstrument>(zero_delay_settings());
    RunContext context = testsupport::simulated_context(shared_instrument);
};

// A guard against a hang, never a measure of speed: generous for the slowest build.
constexpr auto hang_guard = 180s;

// One plot-timer tick.
inline void tick(Worker& worker) {
    worker.drain();
}

// Ticks the Worker with short pauses, as the user interface would, until `done`.
inline bool drive_until(Worker& worker, const std::function<bool()>& done,
                        std::chrono::seconds limit = hang_guard) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        tick(worker);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = hang_guard) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// All messages of one channel, in order.
template <typename T>
std::vector<T> drain(Channel<T>& channel) {
    std::vector<T> out;
    while (auto m = channel.take()) out.push_back(std::move(*m));
    return out;
}

// The amplitude arrays (channel 1) or the phase arrays (channel 2) of published sweeps.
inline std::vector<SweepArray> amplitudes(const std::vector<PublishedSweep>& sweeps) {
    std::vector<SweepArray> out;
    for (const auto& s : sweeps) out.push_back(s.amplitude);
    return out;
}
inline std::vector<SweepArray> phases(const std::vector<PublishedSweep>& sweeps) {
    std::vector<SweepArray> out;
    for (const auto& s : sweeps) out.push_back(s.phase);
    return out;
}

inline std::vector<std::string> lines_of(const fs::path& path) {
    std::vector<std::string> lines;
    if (!fs::exists(path)) return lines;
    std::istringstream in(testsupport::read_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, sep);) out.push_back(field);
    return out;
}

inline std::string fixture(const std::string& name) {
    return testsupport::read_file(testsupport::source_dir() / "tests" / "integration" / "fixtures" /
                                  name);
}

// The working directory of a fresh installation that has a log directory.
inline void make_log_directory() {
    fs::create_directories(Constants::csv_export_path);
}

// The files of one calibration of the simulated crystal, made once per test program:
// every measurement run needs one.
struct CalibrationFiles {
    std::string peaks, calibration;
};

inline const CalibrationFiles& simulated_calibration() {
    static const CalibrationFiles files = [] {
        testsupport::TempDir dir(true);
        SimulatedDevice device;
        fs::create_directories(Constants::csv_calibration_export_path);
        CalibrationProcess process{ParserProcess(std::make_shared<ChannelSet>()), device.context};
        ConsoleCapture console;
        process.open(SimulatedDevice::port(), std::string("@5MHz_QCM"));
        process.start();
        wait_until([&] { return !process.is_alive(); });
        return CalibrationFiles{testsupport::read_file(Constants::cvs_peakfrequencies_path()),
                                testsupport::read_file(Constants::csv_calibration_path())};
    }();
    return files;
}

}  // namespace runs
