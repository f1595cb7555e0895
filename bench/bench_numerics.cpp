// Per-sweep processing per overtone (converted amplitude to resonance and dissipation) and
// the calibration evaluation, on the reference vectors of the 5 MHz crystal.
#include "numerics/polynomial.h"
#include "numerics/relativeMaxima.h"
#include "numerics/sweepProcessing.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Times process_sweep for each overtone, and the baseline fits and peak searches of a calibration,
// on files below this directory. Text tables are split into columns and device replies into
// amplitudes before the timing loops start, which keeps disk access and parsing out of the
// results. Both benchmarks share one calibration table, read on first use.
const std::filesystem::path kCrystal = std::filesystem::path(LUNARO_GOLDEN_DIR) / "crystal5";

std::vector<std::vector<double>> read_table(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> row;
        // Reading stops at the first field that is not a number: "1 2 x 3" gives {1, 2}, and a
        // line starting with text gives an empty row, which is then dropped.
        for (double v; fields >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<double> column(const std::vector<std::vector<double>>& table, std::size_t c) {
    std::vector<double> out;
    // A row too short to have column c throws here instead of shifting the later values against
    // the other columns.
    for (const auto& row : table) out.push_back(row.at(c));
    return out;
}

// Amplitude of each "a;p" data line of a reply, in the device's conversion order.
std::vector<double> reply_amplitude(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<double> amplitude;
    for (std::string line; std::getline(in, line);) {
        const std::size_t sep = line.find(';');
        if (sep == std::string::npos) continue;
        const double a = std::stod(line.substr(0, sep));
        // For example, a count of 8192 gives 3.3 / 2 = 1.65, less 0.9 is 0.75, and divided by 0.03
        // is 25.
        amplitude.push_back((a * (3.3 / 8192) / 2 - 0.9) / 0.03);
    }
    return amplitude;
}

struct Calibration {
    std::vector<double> frequency, amplitude, phase;
};

const Calibration& calibration() {
    // The static is initialised by the first call only. If reading throws, it stays uninitialised
    // and the next call tries again.
    static const Calibration cal = [] {
        const auto table = read_table(kCrystal / "calibration" / "Calibration.txt");
        return Calibration{column(table, 0), column(table, 1), column(table, 2)};
    }();
    return cal;
}

struct Plan {
    int sg_window;
    double spline_factor;
    std::size_t spline_points;
};
// The benchmark argument indexes this table without a bounds check, so its five rows must keep
// matching DenseRange(0, 4) below.
const Plan kPlans[] = {
    {9, 0.05, 8001}, {11, 0.01, 10001}, {11, 0.01, 12501}, {33, 0.01, 52501}, {5, 0.5, 5100001}};

void BM_Sweep(benchmark::State& state) {
    const auto overtone = static_cast<std::size_t>(state.range(0));
    const Plan& plan = kPlans[overtone];
    const std::filesystem::path sweep =
        kCrystal / "measurement" / std::to_string(overtone) / "sweep_0";
    // Frequencies and amplitudes come from separate files, so row i here has to belong to the i-th
    // data line of the reply.
    const std::vector<double> readFREQ = column(read_table(sweep.string() + ".filtered"), 0);
    const std::vector<double> Xm = reply_amplitude(sweep.string() + ".reply");
    // The run fits the calibration baseline once, before its first sweep.
    const Polynomial baseline =
        Polynomial::fit(calibration().frequency, calibration().amplitude, 8);
    for (auto _ : state) {
        auto result = process_sweep(baseline, readFREQ, Xm, plan.sg_window, plan.spline_points,
                                    plan.spline_factor);
        benchmark::DoNotOptimize(result);
    }
    state.counters["spline_points"] = static_cast<double>(plan.spline_points);
}
BENCHMARK(BM_Sweep)->ArgName("overtone")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_CalibrationEvaluation(benchmark::State& state) {
    const Calibration& cal = calibration();
    for (auto _ : state) {
        BaselineFit amplitude = polynomial_baseline(cal.frequency, cal.amplitude, 8);
        BaselineFit phase = polynomial_baseline(cal.frequency, cal.phase, 8);
        // Both distances are searched on both signals, so one iteration costs two fits and four
        // searches.
        for (std::size_t dist : {std::size_t{8000}, std::size_t{10000}}) {
            auto amplitude_peaks = relative_maxima(cal.amplitude, dist);
            auto phase_peaks = relative_maxima(cal.phase, dist);
            benchmark::DoNotOptimize(amplitude_peaks);
            benchmark::DoNotOptimize(phase_peaks);
        }
        benchmark::DoNotOptimize(amplitude);
        benchmark::DoNotOptimize(phase);
    }
}
BENCHMARK(BM_CalibrationEvaluation)->Unit(benchmark::kMillisecond);

}  // namespace
