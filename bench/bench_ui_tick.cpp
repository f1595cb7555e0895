// One plot-timer tick as the window runs it: the Worker drains one sweep's messages (and
// writes its measurement-log row), the status decision is taken from the newest values,
// and the plot panels rebuild all five curves from the complete arrays and redraw.
// Runs on the offscreen platform unless another one is chosen:
//   build/bench/lunaro_bench_ui --benchmark_repetitions=10

#include "common/console.h"
#include "core/worker.h"
#include "processors/channels.h"
#include "ui/plotPanels.h"
#include "ui/plotReference.h"
#include "ui/statusDisplay.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace {

constexpr std::int64_t t0 = 1700000000000000;  // microseconds of wall-clock time
constexpr std::int64_t sample_period = 200000;

std::vector<double> sweep(std::size_t n, double phase_shift) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = -40.0 +
               30.0 * std::exp(-std::pow((double(i) - 0.5 * double(n)) / (0.05 * double(n)), 2)) +
               phase_shift;
    return s;
}

std::vector<double> grid(std::size_t n) {
    std::vector<double> g(n);
    for (std::size_t i = 0; i < n; ++i) g[i] = 9995000.0 + 10.0 * double(i);
    return g;
}

// The plot window's two areas, shown so that every redraw really paints.
struct Window {
    Window() {
        for (QCustomPlot* plot : {&plt, &pltB}) {
            plot->resize(900, 300);
            plot->show();
        }
        panels = std::make_unique<PlotPanels>(&plt, &pltB);
    }
    QCustomPlot plt, pltB;
    std::unique_ptr<PlotPanels> panels;
};

class Tick {
  public:
    Tick(SourceType source, std::size_t sweep_points, std::size_t history_samples)
        : _worker(RunContext(), std::nullopt, std::nullopt, int(sweep_points), source, false),
          _source(source),
          _points(sweep_points) {
        // As the controller does at start-up: the buffers exist before the first message.
        _worker.reset_buffers(int(sweep_points));
        if (source == SourceType::serial) _grid = grid(sweep_points);
        // The histories filled by earlier ticks; their sweeps were replaced long ago.
        for (std::size_t k = 0; k < history_samples; ++k) _publish_sample(false);
        _drain();
    }

    void run() {
        if (_source == SourceType::serial)
            _publish_sample(true);
        else
            _publish_sweep();
        _drain();
        // One view of the run serves the status and the plots, as in the window's tick.
        RunView view = _worker.view();
        _status(view);
        _window.panels->redraw(PlotData::of(std::move(view)), _grid, _reference);
    }

  private:
    void _publish_sweep(std::optional<Sample> sample = std::nullopt, bool with_arrays = true) {
        ParserProcess parser(_worker.channels());
        if (with_arrays)
            parser.add_sweep(sweep(_points, 0.01 * double(_k % 7)), sweep(_points, 45.0), sample);
        else
            parser.add_sweep({}, {}, sample);
        parser.add_status({0, 0, std::int64_t(_k), 0});
    }

    void _publish_sample(bool with_arrays) {
        const std::int64_t t = t0 + std::int64_t(_k) * sample_period;
        _publish_sweep(Sample{t, 9998000.0 + std::sin(0.01 * double(_k)),
                              3.0e-5 + 1e-7 * std::cos(0.01 * double(_k)),
                              25.0 + 0.1 * std::sin(0.001 * double(_k))},
                       with_arrays);
        ++_k;
    }

    void _drain() { _worker.drain(); }

    void _status(const RunView& view) {
        const ResonanceView& r = view.resonances.front();
        if (_source == SourceType::serial) {
            const MeasurementStatus& s = *view.measurement;
            benchmark::DoNotOptimize(StatusDisplay::measurement(
                {r.frequency.front(), r.dissipation.front(), r.temperature.front(), s.left_cut_off,
                 s.right_cut_off, s.sweep_index, false, 0.0, 0.0, 100}));
        } else {
            const CalibrationStatus& s = *view.calibration;
            const double nan = std::nan("");
            benchmark::DoNotOptimize(StatusDisplay::calibration(
                {s.error, s.section,
                 view.calibration_outcome ? double(view.calibration_outcome->error) : nan,
                 view.calibration_outcome ? double(view.calibration_outcome->peak_error) : nan,
                 0}));
        }
    }

    Worker _worker;
    SourceType _source;
    std::size_t _points;
    std::vector<double> _grid;
    PlotReference _reference;
    Window _window;
    std::size_t _k = 0;
};

// The measurement log rows go to a scratch directory, their console lines nowhere.
struct ScratchDirectory {
    ScratchDirectory() : previous(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        QDir().mkpath(Constants::csv_export_path);
        Console::set_stream(&silent);
    }
    ~ScratchDirectory() {
        Console::set_stream(nullptr);
        QDir::setCurrent(previous);
    }
    QTemporaryDir dir;
    QString previous;
    std::ostringstream silent;
};

void BM_TickMeasurementFullHistories(benchmark::State& state) {
    ScratchDirectory scratch;
    Tick tick(SourceType::serial, 501, Constants::ring_buffer_samples);
    for (auto _ : state) tick.run();
}
BENCHMARK(BM_TickMeasurementFullHistories)->Unit(benchmark::kMillisecond);

void BM_TickCalibrationWholeSweep(benchmark::State& state) {
    ScratchDirectory scratch;
    Tick tick(SourceType::calibration, Constants::calibration_default_samples, 0);
    for (auto _ : state) tick.run();
}
BENCHMARK(BM_TickCalibrationWholeSweep)->Unit(benchmark::kMillisecond);

// The plotting half of a tick of a run that tracks five overtones with full histories, as
// the plot window shows it at 1920x1080: one new sample of one harmonic a tick, in turn,
// and now and then its new sweep. The data comes from memory, not from a Worker, so that
// a profiler sees the plots alone:
//   valgrind --tool=callgrind build/bench/lunaro_bench_ui
//       --benchmark_filter=FiveOvertonePlots --benchmark_min_time=1x
class OvertoneTick {
  public:
    explicit OvertoneTick(std::size_t samples) {
        for (int n : {1, 3, 5, 7, 9}) {
            OvertonePlotData::Track track;
            track.harmonic = n;
            track.reference_frequency = 4995000.0 * n;
            track.reference_dissipation = 2e-6 * n;
            track.grid = grid(501);
            for (double& f : track.grid) f = f - 9995000.0 + 4995000.0 * n - 2500.0;
            track.amplitude = sweep(501, 0.0);
            track.phase = sweep(501, 45.0);
            _data.tracks.push_back(track);
        }
        // The full rings at once, newest first: a sample at a time would take minutes.
        const std::size_t ring = std::size_t(Constants::ring_buffer_samples);
        for (std::size_t k = 0; k < samples; ++k) {
            OvertonePlotData::Track& track = _data.tracks[k % _data.tracks.size()];
            if (track.time.size() < ring) track.time.push_back(0.0);
        }
        _k = samples;
        for (OvertonePlotData::Track& track : _data.tracks) {
            const std::size_t m = track.time.size();
            track.frequency.resize(m);
            track.dissipation.resize(m);
        }
        for (std::size_t k = samples, i = 0; k-- > 0; ++i) {
            OvertonePlotData::Track& track = _data.tracks[k % _data.tracks.size()];
            const std::size_t j = i / _data.tracks.size();
            if (j >= track.time.size()) continue;
            _set_sample(track, j, k);
            if (track.harmonic == 1) {
                _data.temperature_time.push_back(track.time[j]);
                _data.temperature.push_back(_temperature(k));
            }
        }
        _window.plt.resize(1020, 330);
        _window.pltB.resize(1020, 420);
        _window.panels->start_overtone_run({1, 3, 5, 7, 9});
    }

    void run() {
        _add_sample();
        _window.panels->redraw_overtones(_data);
    }

  private:
    // Newest first, at most the rings' length, as the Worker keeps them.
    static void push(std::vector<double>& history, double v) {
        history.insert(history.begin(), v);
        if (history.size() > std::size_t(Constants::ring_buffer_samples)) history.pop_back();
    }

    static double _temperature(std::size_t k) { return 25.0 + 0.1 * std::sin(1e-3 * double(k)); }

    // Sample k (counted from the run's start) in place j of the track's histories.
    static void _set_sample(OvertonePlotData::Track& track, std::size_t j, std::size_t k) {
        const double n = track.harmonic;
        track.time[j] = double(t0 + std::int64_t(k) * sample_period);
        track.frequency[j] =
            4995000.0 * n - 10.0 * n * std::sin(1e-4 * double(k)) + 0.3 * std::sin(0.7 * double(k));
        track.dissipation[j] = 2e-6 * n + 1e-8 * std::cos(1e-4 * double(k));
    }

    void _add_sample() {
        OvertonePlotData::Track& track = _data.tracks[_k % _data.tracks.size()];
        for (auto* history : {&track.time, &track.frequency, &track.dissipation})
            push(*history, 0.0);
        _set_sample(track, 0, _k);
        if (track.harmonic == 1) {
            push(_data.temperature_time, track.time[0]);
            push(_data.temperature, _temperature(_k));
        }
        ++_k;
    }

    OvertonePlotData _data;
    Window _window;
    std::size_t _k = 0;
};

void BM_TickFiveOvertonePlotsFullHistories(benchmark::State& state) {
    OvertoneTick tick(5 * std::size_t(Constants::ring_buffer_samples));
    for (auto _ : state) tick.run();
}
BENCHMARK(BM_TickFiveOvertonePlotsFullHistories)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
