#pragma once
// Shared by the fault runs: a measurement run of the simulated K-5 driven through a Worker
// as the plot timer drives it, counting every sample it drained, and a device link that
// pulls the simulated port out in the middle of a reply.
#include "common/console.h"
#include "common/constants.h"
#include "processors/serialProcess.h"
#include "simulator/simulatedLink.h"
#include "test_runs_support.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace faults {

using namespace runs;

// STOP must end a run promptly; this bound only catches a run that does not end at all.
// The reply wait looks at the stop flag every 100 ms and a fundamental sweep is processed
// in milliseconds, so 10 s (scaled for a sanitizer build) leaves room for a busy 2-core
// machine.
inline std::chrono::seconds stop_bound() {
    return std::chrono::ceil<std::chrono::seconds>(
        std::chrono::milliseconds(testsupport::scaled_ms(10000)));
}

// A reply-wait bound of a test's own, scaled as the program's are in a test context: the
// healthy sweeps around a fault must never reach it.
inline ExchangeTimeouts reply_bounds(int ms) {
    ExchangeTimeouts timeouts;
    timeouts.measurement_ms = timeouts.calibration_ms = testsupport::scaled_ms(ms);
    return timeouts;
}

// A reason text that names a reply-wait bound, as the run gives it with the bound scaled:
// "within 300 ms" becomes "within 3000 ms" where the build is ten times slower.
inline std::string with_scaled_bound(std::string text, int ms) {
    const std::string given = "within " + std::to_string(ms) + " ms";
    const auto at = text.find(given);
    if (at != std::string::npos)
        text.replace(at, given.size(),
                     "within " + std::to_string(testsupport::scaled_ms(ms)) + " ms");
    return text;
}

inline const fs::path& golden_calibration() {
    static const fs::path dir = testsupport::golden_dir() / "crystal5" / "calibration";
    return dir;
}

// The reference calibration of the 5 MHz crystal, which the simulated K-5 models.
inline void install_reference_calibration() {
    fs::create_directories(Constants::csv_calibration_export_path);
    fs::copy_file(golden_calibration() / "PeakFrequencies.txt",
                  Constants::cvs_peakfrequencies_path(), fs::copy_options::overwrite_existing);
    fs::copy_file(golden_calibration() / "Calibration.txt", Constants::csv_calibration_path(),
                  fs::copy_options::overwrite_existing);
}

inline std::string fundamental_speed() {
    return SerialProcess::get_speeds().back();
}

inline fs::path csv_path() {
    return fs::path(Constants::csv_export_path) / (Constants::csv_filename() + "_fundamental.csv");
}

inline fs::path export_dir() {
    return Constants::csv_sweeps_export_path() + "_fundamental";
}

// Samples the Worker has drained so far: one timestamp each in the temperature history.
inline std::size_t samples_drained(const Worker& worker) {
    std::size_t n = 0;
    for (double t : worker.get_t3_buffer()) n += std::isnan(t) ? 0 : 1;
    return n;
}

// Every line after the header is a whole row: six fields, ended by CR LF.
inline void expect_whole_rows(const std::vector<std::string>& lines) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(split(lines[i], ',').size(), 6u) << "line " << i << ": " << lines[i];
        EXPECT_TRUE(!lines[i].empty() && lines[i].back() == '\r') << "line " << i;
    }
}

// A measurement run of the simulated K-5 on its fundamental, driven through a Worker.
class DrivenRun {
  public:
    explicit DrivenRun(const SimulatedDevice& device, bool export_enabled = false)
        : worker(device.context, SimulatedDevice::port(), fundamental_speed(),
                 Constants::argument_default_samples, SourceType::serial, export_enabled) {}

    // Starts the run and ticks until `samples` samples have been drained.
    ::testing::AssertionResult start_until(std::size_t samples) {
        if (!worker.start()) return ::testing::AssertionFailure() << "start refused";
        return until_samples(samples);
    }
    ::testing::AssertionResult until_samples(std::size_t samples) {
        if (drive_until(
                worker,
                [&] { return samples_drained(worker) >= samples || !worker.is_running(); }) &&
            samples_drained(worker) >= samples)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "only " << samples_drained(worker)
               << " samples, run failure: " << worker.run_failure().value_or("none");
    }
    // Ticks until channel 6 has reported sweep index `k` (0 is the run's first sweep).
    ::testing::AssertionResult until_sweep(std::int64_t k) {
        if (drive_until(worker,
                        [&] { return worker.get_ser_error()[2] >= k || !worker.is_running(); }) &&
            worker.get_ser_error()[2] >= k)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the run stalled at sweep " << worker.get_ser_error()[2];
    }
    // STOP, then ticks until the run has ended, within the liveness bound; then waits for
    // the run's thread and drains what it left, as the program does at exit.
    ::testing::AssertionResult stop() {
        worker.stop();
        const bool ended = drive_until(
            worker, [&] { return !worker.is_running(); }, stop_bound());
        Worker::join_all_runs();
        tick(worker);
        if (ended) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "STOP did not end the run within the bound";
    }

    Worker worker;
};

// Where the simulated port is pulled out: in reply number `in_reply` (counted from 1 over
// the link's life), once `after_bytes` bytes of it have been read. -1: not armed.
struct Unplug {
    std::atomic<int> writes{0};
    std::atomic<int> in_reply{-1};
    std::size_t after_bytes = 1000;

    void arm_next_reply() { in_reply = writes.load() + 1; }
};

// The simulated K-5's own link, with the unplugging of `Unplug` on top.
class UnpluggingLink : public SerialLink {
  public:
    UnpluggingLink(std::shared_ptr<SimulatedInstrument> instrument, std::shared_ptr<Unplug> plug)
        : instrument_(std::move(instrument)), inner_(*instrument_), plug_(std::move(plug)) {}
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool is_open() const override { return inner_.is_open(); }
    void write(const std::string& bytes) override {
        read_in_reply_ = 0;
        ++plug_->writes;
        inner_.write(bytes);
    }
    std::int64_t bytes_waiting() override { return inner_.bytes_waiting(); }
    std::string read(std::int64_t count) override {
        std::string bytes = inner_.read(count);
        read_in_reply_ += bytes.size();
        if (plug_->writes == plug_->in_reply && read_in_reply_ >= plug_->after_bytes)
            instrument_->set_port_present(false);
        return bytes;
    }
    void discard() override { inner_.discard(); }
    void wait_for_input(int timeout_ms) override { inner_.wait_for_input(timeout_ms); }

  private:
    std::shared_ptr<SimulatedInstrument> instrument_;
    SimulatedLink inner_;
    std::shared_ptr<Unplug> plug_;
    std::size_t read_in_reply_ = 0;
};

// Puts the unplugging link behind the simulated port of `device`: its context offers the
// simulated K-5 as before, each link of it unplugging as `plug` says.
class UnpluggablePort {
  public:
    explicit UnpluggablePort(SimulatedDevice& device)
        : plug(std::make_shared<Unplug>()), instrument_(device.shared_instrument) {
        device.context.links = LinkRegistry();
        device.context.links.add(std::make_shared<testsupport::TestPorts>(
            [i = instrument_] {
                return i->port_present() ? std::vector<std::string>{SimulatedDevice::port()}
                                         : std::vector<std::string>{};
            },
            [i = instrument_, p = plug](const PortSettings&) {
                return std::make_unique<UnpluggingLink>(i, p);
            }));
    }
    SimulatedInstrument& instrument() const { return *instrument_; }

    std::shared_ptr<Unplug> plug;

  private:
    std::shared_ptr<SimulatedInstrument> instrument_;
};

}  // namespace faults
