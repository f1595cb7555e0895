// Sweeps per second of a whole measurement run (exchange, processing, publishing) through
// the simulated K-5 answering without delay: the cost the application adds to each sweep.
#include "common/console.h"
#include "common/constants.h"
#include "device/simulatedInstrument.h"
#include "device/simulatedLink.h"
#include "device/simulatedPorts.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

void wait_for_end(const AcquisitionProcess& process) {
    while (process.is_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A working directory holding a calibration of the simulated crystal, made once.
class CalibratedDevice {
  public:
    static CalibratedDevice& instance() {
        static CalibratedDevice device;
        return device;
    }
    ~CalibratedDevice() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
        Console::set_stream(nullptr);
    }

    // The simulated K-5 alone, without delay.
    const RunContext& context() const { return context_; }

  private:
    CalibratedDevice() {
        // Progress frames and warnings would only disturb the report.
        Console::set_stream(&quiet_);
        dir_ =
            fs::temp_directory_path() / ("lunaro-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / Constants::csv_calibration_export_path);
        previous_ = fs::current_path();
        fs::current_path(dir_);

        InstrumentSettings settings;
        settings.point_time_s = 0.0;
        context_.links.add(
            std::make_shared<SimulatedPorts>(std::make_shared<SimulatedInstrument>(settings)));

        CalibrationProcess calibration{ParserProcess(std::make_shared<ChannelSet>()), context_};
        calibration.open(SimulatedLink::port_name, std::string("@5MHz_QCM"));
        calibration.start();
        wait_for_end(calibration);
    }

    std::ostringstream quiet_;
    fs::path dir_, previous_;
    RunContext context_;
};

void BM_MeasurementSweeps(benchmark::State& state) {
    const RunContext& context = CalibratedDevice::instance().context();
    const auto speeds = SerialProcess::get_speeds();  // highest first
    const std::string speed =
        speeds.at(speeds.size() - 1 - static_cast<std::size_t>(state.range(0)));

    auto channels = std::make_shared<ChannelSet>();
    SerialProcess process{ParserProcess(channels), context};
    if (!process.open(SimulatedLink::port_name, speed)) {
        state.SkipWithError("the simulated port is not listed");
        return;
    }
    process.start();
    for (auto _ : state) {
        // One iteration is one sweep: its status message closes it.
        while (!channels->status.take()) {
            if (!process.is_alive()) {
                state.SkipWithError("the run ended");
                return;
            }
            std::this_thread::yield();
        }
        // The user interface drains too; without it the arrays pile up.
        while (channels->sweeps.take()) {
        }
    }
    process.stop();
    wait_for_end(process);
    state.counters["sweeps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The fundamental oversamples 8001 points per sweep, the 9th overtone 5100001.
BENCHMARK(BM_MeasurementSweeps)
    ->ArgName("overtone")
    ->Arg(0)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
