// Sweeps per second and memory of a re-analysis (lunaro --reanalyse) of long recordings,
// on one and on two processing threads. The recordings are made once, in a temporary
// directory, from the simulated K-5's replies to the fundamental's sweep; the simulated
// crystal's replies repeat after a few hundred sweeps, which changes nothing in the cost.
#include "common/console.h"
#include "common/constants.h"
#include "core/reanalysis.h"
#include "link/rawRecording.h"
#include "processors/calibrationProcess.h"
#include "processors/recordedPlan.h"
#include "processors/serialProcess.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Makes one recording per length and times Reanalysis::run over it, reporting throughput by wall
// clock and by processor time together with peak memory. The first call of instance() moves the
// process into a scratch directory, calibrates the simulated crystal there and prepares the
// replies; of() then writes a recording by cycling through them. BM_Reanalysis asks for its
// recording before the timed loop, so none of this setup counts. With 400 replies, a 10000-sweep
// recording uses each one 25 times and a 50000-sweep one 125 times.
constexpr std::size_t distinct_replies = 400;

// Processor time of the whole process, every thread: on a shared machine the wall clock
// also counts the time other programs had the cores.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Peak resident memory since the process started, in kilobytes on Linux. It never falls, so it is
// not the memory in use at the moment of the call.
long max_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class Recordings {
  public:
    static Recordings& instance() {
        static Recordings recordings;
        return recordings;
    }
    // Leaves the scratch directory before deleting it, and takes errors as codes so that a failed
    // removal does not throw from the destructor. The console is detached here while quiet_ still
    // exists, since members are destroyed after this body.
    ~Recordings() {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
        Console::set_stream(nullptr);
    }

    // A recording of `sweeps` measurement exchanges, made on first use.
    const fs::path& of(std::size_t sweeps) {
        // Cases of the same length share one recording, so the one-thread and two-thread runs read
        // identical input. The returned reference stays valid when further lengths are added,
        // because a std::map does not move its elements.
        auto it = made_.find(sweeps);
        if (it != made_.end()) return it->second;
        const fs::path where = dir_ / ("raw-" + std::to_string(sweeps));
        RawRecording recording(where.string());
        recording.begin_run(
            RecordedPlan::measurement({plan_}, Constants::environment, "SIMULATED-K5", peaks_));
        const std::int64_t start = 1797340000000000;
        for (std::size_t i = 0; i < sweeps; ++i)
            recording.record(command_, replies_[i % replies_.size()],
                             ExchangeTimes{start + static_cast<std::int64_t>(i) * 200000,
                                           static_cast<std::int64_t>(i) * 200000000});
        return made_.emplace(sweeps, where).first->second;
    }
    const fs::path& dir() const { return dir_; }

  private:
    Recordings() {
        Console::set_stream(&quiet_);
        dir_ = fs::temp_directory_path() /
               ("lunaro-bench-reanalysis-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_ / Constants::csv_calibration_export_path);
        previous_ = fs::current_path();
        // The working directory belongs to the whole process. It is switched before the
        // calibration starts, so that the calibration's files land in the scratch directory.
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

        // Needs the calibration to have ended: the peaks come from its file, and the plan for row
        // 0, the command and the replies derive from them in turn.
        peaks_ = SerialProcess::load_frequencies_file();
        plan_ = SweepPlan::for_resonance(peaks_, 0, Constants::argument_default_samples);
        command_ = plan_.command();
        for (std::size_t i = 0; i < distinct_replies; ++i)
            replies_.push_back(instrument->reply_to(command_).bytes);
    }

    std::ostringstream quiet_;
    fs::path dir_, previous_;
    std::vector<double> peaks_;
    SweepPlan plan_;
    std::string command_;
    std::vector<std::string> replies_;
    std::map<std::size_t, fs::path> made_;
};

void BM_Reanalysis(benchmark::State& state) {
    Recordings& recordings = Recordings::instance();
    const auto sweeps = static_cast<std::size_t>(state.range(0));
    const fs::path& raw = recordings.of(sweeps);
    const fs::path out = recordings.dir() / "out";
    const long rss_before = max_rss_kb();
    double seconds = 0.0, cpu = 0.0;
    std::uint64_t exchanges = 0;
    for (auto _ : state) {
        ReanalysisOptions options;
        options.recording = raw.string();
        options.output_root = out.string();
        options.threads = static_cast<unsigned>(state.range(1));
        const auto started = std::chrono::steady_clock::now();
        const double cpu_before = cpu_seconds();
        const ReanalysisOutcome outcome = Reanalysis::run(options);
        seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        cpu += cpu_seconds() - cpu_before;
        exchanges += outcome.exchanges;
        // Removing the output stays out of the reported time, and the next pass starts without the
        // previous one's files.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    // Divides by the seconds summed around Reanalysis::run alone. With two threads the processor
    // time can exceed the wall time: 10000 sweeps in 2 s that use 3 s of processor time give 5000
    // here and about 3333 per processor second.
    state.counters["sweeps_per_second"] = static_cast<double>(exchanges) / seconds;
    state.counters["sweeps_per_cpu_second"] = static_cast<double>(exchanges) / cpu;
    state.counters["max_rss_kb"] = static_cast<double>(max_rss_kb());
    // This is 0 for a case that stays under a peak reached earlier in the process, so the figure
    // depends on the order in which the cases run.
    state.counters["max_rss_growth_kb"] = static_cast<double>(max_rss_kb() - rss_before);
}

BENCHMARK(BM_Reanalysis)
    ->ArgNames({"sweeps", "threads"})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({50000, 1})
    ->Args({50000, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
