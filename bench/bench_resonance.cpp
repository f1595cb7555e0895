// The fit of the crystal's equivalent circuit: per sweep (f_s, R and the gain with the run's
// circuit kept) for each overtone of a 5 MHz crystal under water, the identification of
// the circuit, and the sweeps per CPU-second of a re-analysis of a five-overtone recording
// (the fit runs in its ordered part).
#include "common/console.h"
#include "common/constants.h"
#include "core/reanalysis.h"
#include "link/rawRecording.h"
#include "numerics/resonanceFit.h"
#include "processors/calibrationProcess.h"
#include "processors/measurementSequence.h"
#include "processors/recordedPlan.h"
#include "processors/serialProcess.h"
#include "processors/sweepExchange.h"
#include "protocol/converterCounts.h"
#include "simulator/crystalModel.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Times the resonance fit at three scales: one sweep fitted with a known circuit, the
// identification of such a circuit, and a whole re-analysis. The first two work on sweeps that
// water_sweep computes directly from the crystal model, without an instrument or a recording. The
// last needs a recording on disk: its class calibrates the simulated crystal in a scratch
// directory, plans five bands from the peaks found, and then lets a measurement sequence choose
// each command in the light of the earlier replies. All of this preparation is done before the
// timed loops.
struct Sweep {
    std::vector<double> frequency, amplitude, phase;
};

// Harmonic n of a 5 MHz crystal under water, in a band of the table's width for n <= 7 and
// 20 kHz around the ninth (whose table band cannot show it).
Sweep water_sweep(int n, std::uint64_t seed) {
    CrystalParameters parameters = CrystalParameters::for_type(CrystalType::MHz5);
    parameters.load.liquid = NewtonianLiquid::water_20c();
    const CrystalModel crystal(parameters);
    const double centre = 4995000.0 * n;
    // Indexed by n / 2, so n has to be odd and from 1 to 9. For n = 3 the index is 1 and the
    // centre 14985000, which gives a band from 14977500 to 14987500 Hz in 500 steps of 20 Hz.
    const double below[] = {5500, 7500, 10000, 50000, 10000};
    const double above[] = {2500, 2500, 2500, 2500, 10000};
    const double first = centre - below[n / 2], last = centre + above[n / 2];
    // A given seed repeats the same noise on each run. At every point the amplitude draws before
    // the phase, in separate statements, so the order of the draws is fixed as well.
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.2);
    Sweep s;
    for (int i = 0; i < 501; ++i) {
        const double f = first + (last - first) * i / 500;
        const DetectorReading d = crystal.response(f);
        s.frequency.push_back(f);
        // The model's exact value goes through converter counts and back, with the noise added on
        // the way, so the fit works on readings like those of a converter.
        s.amplitude.push_back(
            ConverterCounts::to_gain_db(ConverterCounts::from_gain_db(d.gain_db, noise(rng))));
        s.phase.push_back(ConverterCounts::to_phase_deg(
            ConverterCounts::from_phase_deg(d.phase_deg, noise(rng))));
    }
    return s;
}

void BM_ResonanceFitPerSweep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Same crystal and same band, different noise: the circuit identified on the first sweep is
    // kept while the second is fitted, as for successive sweeps of one run.
    const Sweep first = water_sweep(n, 1), later = water_sweep(n, 2);
    const ResonanceFit circuit = identify_resonance(
        SweepExchange::resonance_readings(first.frequency, first.amplitude, first.phase));
    // Without a circuit the fit has nothing to start from, so the case ends with the reason
    // instead of a time.
    if (!circuit.ok()) {
        state.SkipWithError(("no circuit: " + circuit.reason).c_str());
        return;
    }
    const ResonanceReadings readings =
        SweepExchange::resonance_readings(later.frequency, later.amplitude, later.phase);
    for (auto _ : state) benchmark::DoNotOptimize(fit_resonance(readings, circuit.circuit));
}
BENCHMARK(BM_ResonanceFitPerSweep)
    ->ArgName("n")
    ->DenseRange(1, 9, 2)
    ->Unit(benchmark::kMicrosecond);

void BM_ResonanceIdentification(benchmark::State& state) {
    const Sweep s = water_sweep(static_cast<int>(state.range(0)), 1);
    // Built before the loop, so preparing the readings is not part of the identification time.
    const ResonanceReadings readings =
        SweepExchange::resonance_readings(s.frequency, s.amplitude, s.phase);
    for (auto _ : state) benchmark::DoNotOptimize(identify_resonance(readings));
}
BENCHMARK(BM_ResonanceIdentification)->ArgName("n")->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// User plus system time of all the process's threads since it started; a cost is the difference of
// two calls.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A recording of a five-overtone measurement of the simulated crystal: every cycle sweeps
// the fundamental and the four overtones once, each over the band that follows it.
class FiveOvertoneRecording {
  public:
    explicit FiveOvertoneRecording(std::size_t cycles) {
        Console::set_stream(&quiet_);
        dir_ = fs::temp_directory_path() /
               ("lunaro-bench-resonance-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / Constants::csv_calibration_export_path);
        // Kept so that the destructor can return to it. The move itself comes before the
        // calibration, whose files are read back from the working directory below.
        previous_ = fs::current_path();
        fs::current_path(dir_);

        InstrumentSettings settings;
        settings.point_time_s = 0.0;
        auto instrument = std::make_shared<SimulatedInstrument>(settings);
        RunContext context;
        context.links.add(std::make_shared<SimulatedPorts>(instrument));
        CalibrationProcess calibration{ParserProcess(std::make_shared<ChannelSet>()), context};
        calibration.open(SimulatedLink::port_name, std::string("@5MHz_QCM"));
        calibration.start();
        while (calibration.is_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

        // Read only once the calibration is no longer alive, since the peaks come from the file it
        // leaves. The five plans take rows 0 to 4 of them.
        const std::vector<double> peaks = SerialProcess::load_frequencies_file();
        std::vector<SweepPlan> plans;
        for (int row = 0; row < 5; ++row)
            plans.push_back(
                SweepPlan::for_resonance(peaks, row, Constants::argument_default_samples));
        raw_ = dir_ / "raw";
        RawRecording recording(raw_.string());
        recording.begin_run(
            RecordedPlan::measurement(plans, Constants::environment, "SIMULATED-K5", peaks));
        // The bands follow the resonances as in the live run: the same bookkeeping, fed
        // each reply as it comes, chooses every next command.
        const SweepLimits limits =
            SerialProcess::limits_of(SerialProcess::load_calibration_file().frequency);
        std::vector<ResonanceTrack> tracks;
        for (const SweepPlan& plan : plans)
            tracks.emplace_back(plan, Constants::environment, limits);
        MeasurementSequence sequence(SerialProcess::baseline_coeffs(), std::move(tracks));
        const std::int64_t start = 1797340000000000;
        // A cycle is one sweep for each plan, so 2000 cycles of 5 plans make 10000 exchanges. Both
        // times advance by a fixed step: exchange 3 is stamped start + 600000 and 600000000.
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(cycles * plans.size()); ++i) {
            // The same index serves the command and the processing, so that a reply is processed
            // for the resonance it was swept for.
            const std::size_t r = sequence.next();
            const std::string command = sequence.command(r);
            const std::string reply = instrument->reply_to(command).bytes;
            recording.record(command, reply, ExchangeTimes{start + i * 200000, i * 200000000});
            // The commit has to come before the next round asks for a command, because it carries
            // this sweep's result into the sequence.
            sequence.commit(sequence.process(
                r, RecordedPlan::converted(reply, Constants::argument_default_samples, 0)));
        }
    }
    // Steps out of the scratch directory before removing it, and detaches the console while quiet_
    // is still alive.
    ~FiveOvertoneRecording() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
        Console::set_stream(nullptr);
    }
    const fs::path& raw() const { return raw_; }
    fs::path out() const { return dir_ / "out"; }

  private:
    std::ostringstream quiet_;
    fs::path dir_, previous_, raw_;
};

void BM_ReanalysisFiveOvertones(benchmark::State& state) {
    // Static, so the recording is made on the first call, outside the timing, and lasts until the
    // program exits. The process stays in the scratch directory until then.
    static FiveOvertoneRecording recording(2000);  // 10 000 sweeps
    double cpu = 0.0;
    std::uint64_t exchanges = 0;
    for (auto _ : state) {
        ReanalysisOptions options;
        options.recording = recording.raw().string();
        options.output_root = recording.out().string();
        options.threads = 1;
        // Read directly around the run, because pausing the benchmark's timer has no effect on
        // this sum: the removal of the output must fall outside the two readings.
        const double before = cpu_seconds();
        exchanges += Reanalysis::run(options).exchanges;
        cpu += cpu_seconds() - before;
        state.PauseTiming();
        fs::remove_all(recording.out());
        state.ResumeTiming();
    }
    // Rests on processor time alone, so waiting for a core does not lower it: 10000 exchanges that
    // take 4 s of processor time give 2500.
    state.counters["sweeps_per_cpu_second"] = static_cast<double>(exchanges) / cpu;
}
BENCHMARK(BM_ReanalysisFiveOvertones)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
