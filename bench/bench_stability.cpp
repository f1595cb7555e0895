// The baseline's stability per combined row: five harmonics over a full 10-minute window
// (one row every 1.0 s, the K-5's five-overtone cycle), the figure set against the sweep
// period of 0.2 s (a K-5 sweep of 501 points at 0.4 ms a point).
#include "analysis/baselineStability.h"
#include "analysis/temperatureCompensation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double sweep_period_s = 501 * 0.0004;

void BM_StabilityPerCombinedRow(benchmark::State& state) {
    BaselineStability stability(StabilitySettings{}, StabilityLimits::air());
    std::vector<OvertoneReading> row;
    for (int n : {1, 3, 5, 7, 9}) row.push_back(OvertoneReading{n, 5e6 * n, 1e-5, 25.0 * n});
    double t = 0.0;
    // A whole window first: the figures are those of a judged baseline.
    for (int i = 0; i < 700; ++i, t += 1.0) stability.add(t, row);
    for (auto _ : state) {
        for (OvertoneReading& r : row) r.frequency_hz += 1e-4 * std::sin(t);
        benchmark::DoNotOptimize(stability.add(t, row));
        t += 1.0;
    }
    // The time per iteration against sweep_period_s is the share of a sweep period.
    state.counters["sweep_period_s"] = sweep_period_s;
}
BENCHMARK(BM_StabilityPerCombinedRow);

// The temperature taken out of one combined row of five harmonics: each harmonic's cubic of
// the bare crystal and, under water, water's Kanazawa-Gordon term at the row's temperature
// and at the calibration's centre.
void BM_TemperatureCompensationPerCombinedRow(benchmark::State& state) {
    TemperatureCalibration calibration;
    calibration.min_c = 23.0;
    calibration.max_c = 27.0;
    for (int n : {1, 3, 5, 7, 9}) {
        HarmonicTemperatureFit h;
        h.harmonic = n;
        h.frequency = {25.0, {0.0, -2.5, 0.01, 0.001}, 0.01};
        h.dissipation = {25.0, {0.0, 1e-9, 1e-10, 1e-11}, 1e-9};
        calibration.harmonics.push_back(h);
    }
    const TemperatureCompensation compensation(calibration, 5e6, NewtonianLiquid::water_20c());
    std::vector<OvertoneReading> row;
    for (int n : {1, 3, 5, 7, 9}) row.push_back(OvertoneReading{n, 5e6 * n, 1e-5, 25.0 * n});
    double t = 24.0;
    for (auto _ : state) {
        for (const OvertoneReading& r : row)
            benchmark::DoNotOptimize(compensation.compensated(r, t));
        t = t > 26.0 ? 24.0 : t + 1e-3;
    }
    state.counters["sweep_period_s"] = sweep_period_s;
}
BENCHMARK(BM_TemperatureCompensationPerCombinedRow);

}  // namespace
