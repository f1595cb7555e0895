// The means a tracked resonance publishes: when its warm-up ends, what a mean over a
// short window is, and that the plan's command names the plan's band.
#include "numerics/savitzkyGolay.h"
#include "processors/resonanceTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const std::vector<double> peaks5 = {4995000.0, 14985000.0, 24975000.0, 34965000.0, 44955000.0};

SweepResult result_at(double frequency, double dissipation) {
    SweepResult result;
    result.resonance = frequency;
    result.dissipation = dissipation;
    return result;
}

struct WarmUpCase {
    std::size_t average;
    double expected_last_frequency;  // after frequencies 1, 2, ..., 6
};

class TrackMeans : public ::testing::TestWithParam<WarmUpCase> {};

TEST_P(TrackMeans, FirstSampleComesAfterTheWarmUpAndMeansTheLastValues) {
    const WarmUpCase c = GetParam();
    ResonanceTrack track(SweepPlan::for_resonance(peaks5, 0, 501), c.average);
    std::optional<Sample> last;
    for (long k = 0; k < 6; ++k) {
        const std::optional<Sample> sample =
            track.add(result_at(static_cast<double>(k + 1), 1e-6), 25.0, k, 1000 + k);
        EXPECT_EQ(sample.has_value(), k >= static_cast<long>(c.average)) << "sweep " << k;
        if (sample) last = sample;
    }
    ASSERT_TRUE(last.has_value());
    EXPECT_DOUBLE_EQ(last->frequency, c.expected_last_frequency);
    EXPECT_DOUBLE_EQ(last->temperature, 25.0);
    EXPECT_EQ(last->timestamp, 1005);
}

// Means over one or two sweeps are plain; from three on the history is smoothed first,
// which leaves a straight line's mean where it was.
INSTANTIATE_TEST_SUITE_P(Lengths, TrackMeans,
                         ::testing::Values(WarmUpCase{1, 6.0}, WarmUpCase{2, 5.5},
                                           WarmUpCase{3, 5.0}, WarmUpCase{5, 4.0}));

TEST(TrackMeans, FiftyIsTheSmoothedMeanOfTheHistory) {
    ResonanceTrack track(SweepPlan::for_resonance(peaks5, 0, 501));
    std::vector<double> newest_first;
    std::optional<Sample> sample;
    for (long k = 0; k <= 50; ++k) {
        const double f = 4995000.0 + std::sin(static_cast<double>(k)) * 3.0;
        sample = track.add(result_at(f, 2e-6), 25.0, k, k);
        newest_first.insert(newest_first.begin(), f);
    }
    newest_first.resize(50);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->frequency, smoothed_history_mean(newest_first));
}

TEST(TrackPlans, EachResonanceAsksForItsOwnBand) {
    for (int index = 0; index < 5; ++index) {
        const SweepPlan plan = SweepPlan::for_resonance(peaks5, index, 501);
        EXPECT_LT(plan.startF, peaks5[index]);
        EXPECT_GT(plan.stopF, peaks5[index]);
        EXPECT_EQ(plan.readFREQ.front(), plan.startF);
        EXPECT_EQ(plan.command().rfind(std::to_string(static_cast<long>(plan.startF)), 0), 0u)
            << plan.command();
    }
    EXPECT_THROW(SweepPlan::for_resonance(peaks5, 5, 501), std::out_of_range);
    EXPECT_THROW(ResonanceTrack(SweepPlan::for_resonance(peaks5, 0, 501), 0),
                 std::invalid_argument);
}

}  // namespace
