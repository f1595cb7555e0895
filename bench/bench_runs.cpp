// Sweeps per second of a whole measurement run (exchange, processing, publishing) through
// the simulated K-5 answering without delay: the cost the application adds to each sweep.
#include "common/console.h"
#include "common/constants.h"
#include "core/histories.h"
#include "processors/calibrationProcess.h"
#include "processors/measurementSequence.h"
#include "processors/serialProcess.h"
#include "protocol/sweepReply.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"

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

// One cycle of a run that tracks all five resonances of the 5 MHz crystal: each sweep
// processed and committed in order, as the acquisition thread does between exchanges.
// The counters set the processing against the time the device takes for the same five
// sweeps (the simulated K-5's nominal 0.4 ms per point, about 0.2 s per 501-point sweep):
// the processing must stay a small fraction of it.
void BM_FiveOvertoneCycle(benchmark::State& state) {
    CalibratedDevice::instance();  // the working directory with the calibration
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    const int samples = Constants::argument_default_samples;

    SimulatedInstrument instrument;  // nominal sweep time
    std::vector<ResonanceTrack> tracks;
    std::vector<ConvertedSweep> sweeps;
    double device_s = 0.0;
    for (int row = 0; row < static_cast<int>(peaks.size()); ++row) {
        SweepPlan plan = SweepPlan::for_resonance(peaks, row, samples);
        std::string command = plan.command();
        command.pop_back();  // the reply plan takes the line without its "\n"
        const ReplyPlan reply = instrument.reply_to(command);
        device_s += reply.duration_s;
        sweeps.push_back(SweepReply::convert(reply.bytes, samples, true));
        tracks.emplace_back(std::move(plan), Constants::environment);
    }
    MeasurementSequence sequence(SerialProcess::baseline_coeffs(), std::move(tracks));

    double processing_s = 0.0;
    std::size_t processed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t r = 0; r < sweeps.size(); ++r) {
            SequenceStep step = sequence.commit(sequence.process(r, sweeps[r]));
            processed += step.published ? 1 : 0;
            benchmark::DoNotOptimize(step);
        }
        processing_s +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double per_cycle = processing_s / static_cast<double>(state.iterations());
    state.counters["overtones"] = static_cast<double>(sweeps.size());
    // Every sweep must have been processed to the end, or the time says nothing.
    state.counters["processed_per_cycle"] =
        static_cast<double>(processed) / static_cast<double>(state.iterations());
    state.counters["device_s_per_cycle"] = device_s;
    state.counters["processing_s_per_cycle"] = per_cycle;
    state.counters["percent_of_device_time"] = 100.0 * per_cycle / device_s;
}
BENCHMARK(BM_FiveOvertoneCycle)->Unit(benchmark::kMillisecond);

// The memory of the histories a five-resonance run keeps for the windows after 24 hours:
// one cycle of five 0.2 s sweeps per second gives 86400 samples per resonance, more than
// the ring holds, so the memory is bounded by the ring capacity whatever the duration.
void BM_FiveOvertoneHistories24h(benchmark::State& state) {
    const std::size_t overtones = 5;
    const double cycle_s = 5 * 0.0004 * Constants::argument_default_samples;
    const auto samples = static_cast<std::size_t>(24 * 3600 / cycle_s);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Histories>> histories;
        for (std::size_t t = 0; t < overtones; ++t) {
            histories.push_back(std::make_unique<Histories>());
            Sample sample;
            for (std::size_t i = 0; i < samples; ++i) {
                sample.timestamp = static_cast<std::int64_t>(i);
                histories.back()->add(sample);
            }
        }
        bytes = 0;
        for (const auto& h : histories) {
            bytes += sizeof(Histories);
            for (const RingBuffer* b :
                 {&h->frequency, &h->dissipation, &h->temperature, &h->series_frequency,
                  &h->model_dissipation, &h->time, &h->calibration_error})
                bytes += b->size_max() * sizeof(double);
        }
        benchmark::DoNotOptimize(histories);
    }
    state.counters["samples_per_overtone"] = static_cast<double>(samples);
    state.counters["ring_capacity"] = Constants::ring_buffer_samples;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FiveOvertoneHistories24h)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
