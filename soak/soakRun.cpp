// A long measurement run against the zero-delay simulated K-5, driven the way the plot
// timer drives the Worker (every 200 ms), that checks at the end that nothing was lost:
//   * every sweep the device answered was processed and reported on channel 6, with sweep
//     indices that follow each other without a gap;
//   * every sample the Worker drained is a row of the measurement log;
//   * the resident memory after the histories have filled stays where it was.
//
//   lunaro_soak [SECONDS] [WORKING_DIRECTORY]
//
// The run happens in WORKING_DIRECTORY (default: a new temporary directory), starting with
// a calibration of the simulated crystal. Prints a summary; exit status 0 when every check
// holds, 1 otherwise.
#include "common/constants.h"
#include "core/worker.h"
#include "link/linkProvider.h"
#include "link/serialLink.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Commands the simulated device received: the sweeps it was asked for.
std::atomic<long> commands_served{0};

class CountingLink : public SerialLink {
  public:
    explicit CountingLink(SimulatedInstrument& instrument) : inner_(instrument) {}
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool is_open() const override { return inner_.is_open(); }
    void write(const std::string& bytes) override {
        inner_.write(bytes);
        ++commands_served;
    }
    std::int64_t bytes_waiting() override { return inner_.bytes_waiting(); }
    std::string read(std::int64_t count) override { return inner_.read(count); }
    void discard() override { inner_.discard(); }
    void wait_for_input(int timeout_ms) override { inner_.wait_for_input(timeout_ms); }

  private:
    SimulatedLink inner_;
};

// The simulated K-5 behind counting links, in place of its own provider.
class CountingPorts : public LinkProvider {
  public:
    explicit CountingPorts(std::shared_ptr<SimulatedInstrument> instrument)
        : instrument_(std::move(instrument)) {}
    PortFamily family() const override { return PortFamily::named(SimulatedLink::port_name); }
    std::vector<std::string> ports() const override { return {SimulatedLink::port_name}; }
    std::unique_ptr<SerialLink> create(const PortSettings&) const override {
        return std::make_unique<CountingLink>(*instrument_);
    }

  private:
    std::shared_ptr<SimulatedInstrument> instrument_;
};

// kB of a "VmRSS:" / "VmHWM:" line of /proc/self/status.
long status_kb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

std::size_t csv_rows(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines > 0 ? lines - 1 : 0;
}

bool calibrate(const RunContext& context) {
    fs::create_directories(Constants::csv_calibration_export_path);
    CalibrationProcess process{ParserProcess(std::make_shared<ChannelSet>()), context};
    if (!process.open(SimulatedLink::port_name, std::string(CalibrationProcess::crystal_5MHz)))
        return false;
    process.start();
    while (process.is_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(Constants::cvs_peakfrequencies_path());
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    fs::path workdir =
        argc > 2 ? fs::path(argv[2])
                 : fs::temp_directory_path() / ("lunaro-soak-" + std::to_string(::getpid()));
    fs::create_directories(workdir);
    fs::current_path(workdir);
    fs::create_directories(Constants::csv_export_path);

    InstrumentSettings settings;
    settings.point_time_s = 0.0;  // answers at once: the run goes as fast as it can process
    RunContext context;
    context.links.add(
        std::make_shared<CountingPorts>(std::make_shared<SimulatedInstrument>(settings)));

    std::cerr << "soak: calibrating the simulated crystal in " << workdir << "\n";
    if (!calibrate(context)) {
        std::cerr << "soak: the calibration failed\n";
        return 1;
    }
    commands_served = 0;

    Worker worker(context, SimulatedLink::port_name, SerialProcess::get_speeds().back());
    if (!worker.start()) {
        std::cerr << "soak: the run did not start: " << worker.run_failure().value_or("") << "\n";
        return 1;
    }

    long expected_k = 0;
    long gaps = 0;
    std::int64_t usb_errors = 0;
    std::size_t samples = 0;
    auto drain = [&] {
        // Every status message, to see every sweep index.
        samples += worker.drain([&](const StatusMessage& m) {
            if (m[2] != expected_k) ++gaps;
            expected_k = m[2] + 1;
            usb_errors = m[3];
        });
    };

    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    // Memory is compared from a point after the start-up (the histories are allocated whole
    // when the run starts; the first minute lets the allocator settle), so that the growth
    // seen is that of the long run.
    long rss_settled = -1, hwm_settled = -1;
    double settled_at = 0;
    auto next_report = start;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Constants::plot_update_ms));
        drain();
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (rss_settled < 0 && t >= std::min(60.0, seconds / 10)) {
            rss_settled = status_kb("VmRSS");
            hwm_settled = status_kb("VmHWM");
            settled_at = t;
        }
        if (Clock::now() >= next_report) {
            std::fprintf(stderr, "soak: %7.0f s  sweeps %ld  samples %zu  RSS %ld kB  HWM %ld kB\n",
                         t, expected_k, samples, status_kb("VmRSS"), status_kb("VmHWM"));
            next_report += std::chrono::seconds(60);
        }
        if (!worker.is_running()) break;
    }
    const long rss_end = status_kb("VmRSS"), hwm_end = status_kb("VmHWM");
    const auto failure = worker.run_failure();
    worker.stop();
    const auto stop_deadline = Clock::now() + std::chrono::seconds(10);
    while (worker.is_running() && Clock::now() < stop_deadline) {
        drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool stopped = !worker.is_running();
    Worker::join_all_runs();
    drain();

    const std::size_t rows = csv_rows(fs::path(Constants::csv_export_path) /
                                      (Constants::csv_filename() + "_fundamental.csv"));
    const long served = commands_served.load();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("soak: run time                %.0f s\n", elapsed);
    std::printf("soak: sweeps processed        %ld (channel 6)\n", expected_k);
    std::printf("soak: sweeps served by device %ld\n", served);
    std::printf("soak: gaps in sweep indices   %ld\n", gaps);
    std::printf("soak: exchange failures       %lld\n", static_cast<long long>(usb_errors));
    std::printf("soak: samples drained         %zu\n", samples);
    std::printf("soak: rows in the log         %zu\n", rows);
    std::printf("soak: RSS  at %5.0f s %8ld kB, at the end %8ld kB\n", settled_at, rss_settled,
                rss_end);
    std::printf("soak: peak at %5.0f s %8ld kB, at the end %8ld kB\n", settled_at, hwm_settled,
                hwm_end);

    bool ok = true;
    auto check = [&](bool holds, const char* what) {
        if (!holds) std::printf("soak: FAILED: %s\n", what);
        ok = ok && holds;
    };
    check(!failure, "the run ended by itself");
    check(stopped, "STOP ended the run within 10 s");
    check(gaps == 0, "sweep indices follow each other");
    // The sweep in progress at STOP may have been asked for and abandoned.
    check(served == expected_k || served == expected_k + 1, "every sweep served was processed");
    check(usb_errors == 0, "no exchange failed");
    check(rows == samples, "every drained sample is a row of the log");
    // Flat: the resident size after settling grows by no more than 16 MB over the run
    // (allocator noise; a leak of one sweep's arrays per sweep would be gigabytes).
    if (rss_settled > 0)
        check(rss_end - rss_settled <= 16 * 1024, "resident memory stayed flat");
    else
        std::printf("soak: the run was too short for the memory check\n");
    if (argc <= 2 && ok) fs::remove_all(workdir);
    std::printf("soak: %s\n", ok ? "PASSED" : "FAILED");
    return ok ? 0 : 1;
}
