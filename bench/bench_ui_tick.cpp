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
        _status();
        _window.panels->redraw(PlotData::read(_worker), _grid, _reference);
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

    void _status() {
        const auto status = _worker.get_ser_error();
        if (_source == SourceType::serial) {
            benchmark::DoNotOptimize(StatusDisplay::measurement(
                {_worker.get_d1_buffer().front(), _worker.get_d2_buffer().front(),
                 _worker.get_d3_buffer().front(), status[0], status[1], status[2], false, 0.0, 0.0,
                 100}));
        } else {
            benchmark::DoNotOptimize(
                StatusDisplay::calibration({status[0], status[3], _worker.get_t3_buffer().front(),
                                            _worker.get_d3_buffer().front(), 0}));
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
