// The baseline's stability per combined row: five harmonics over a full 10-minute window
// (one row every 1.0 s, the K-5's five-overtone cycle), the figure set against the sweep
// period of 0.2 s (a K-5 sweep of 501 points at 0.4 ms a point).
#include "analysis/baselineStability.h"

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

}  // namespace
