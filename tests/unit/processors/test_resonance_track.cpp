// The means a tracked resonance publishes: when its warm-up ends, what a mean over a
// short window is, and that the plan's command names the plan's band.
#include "numerics/savitzkyGolay.h"
#include "processors/resonanceTrack.h"
#include "processors/sweepExchange.h"
#include "protocol/converterCounts.h"
#include "simulator/crystalModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
            track.add(result_at(static_cast<double>(k + 1), 1e-6), {}, {}, 25.0, k, 1000 + k);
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
        sample = track.add(result_at(f, 2e-6), {}, {}, 25.0, k, k);
        newest_first.insert(newest_first.begin(), f);
    }
    newest_first.resize(50);
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->frequency, smoothed_history_mean(newest_first));
}

// The readings of one sweep of the plan's band, as converted from the device's counts.
struct Readings {
    SweepArray amplitude, phase;
};
Readings readings_of(const CrystalModel& crystal, const SweepPlan& plan, std::mt19937_64& rng) {
    std::normal_distribution<double> noise(0.0, 1.2);
    Readings r;
    for (double f : plan.readFREQ) {
        const DetectorReading d = crystal.response(f);
        r.amplitude.push_back(
            ConverterCounts::to_gain_db(ConverterCounts::from_gain_db(d.gain_db, noise(rng))));
        r.phase.push_back(ConverterCounts::to_phase_deg(
            ConverterCounts::from_phase_deg(d.phase_deg, noise(rng))));
    }
    return r;
}

TEST(TrackModel, MeansTheCrystalsOwnResonanceAndSaysWhenASweepHasNone) {
    // The third harmonic under water: the amplitude's peak lies far from the series
    // resonance, the model's mean does not.
    CrystalParameters parameters = CrystalParameters::for_type(CrystalType::MHz5);
    parameters.load.liquid = NewtonianLiquid::water_20c();
    const CrystalModel crystal(parameters);
    const SweepPlan plan = SweepPlan::for_resonance(peaks5, 1, 501);
    ResonanceTrack track(plan, 3);
    std::mt19937_64 rng(7);
    std::vector<std::optional<Sample>> samples;
    for (long k = 0; k < 9; ++k) {
        Readings r = readings_of(crystal, plan, rng);
        // The fifth sweep's amplitude is cut short: it has no fit, and the three means
        // that include it have no model values.
        if (k == 4) r.amplitude.pop_back();
        samples.push_back(track.add(result_at(14980000.0, 1e-5), r.amplitude, r.phase, 25.0, k, k));
    }
    ASSERT_TRUE(track.circuit().has_value());
    for (long k = 3; k < 9; ++k) {
        SCOPED_TRACE("sweep " + std::to_string(k));
        ASSERT_TRUE(samples[k].has_value());
        const Sample& s = *samples[k];
        ASSERT_TRUE(s.circuit.has_value());
        if (k >= 4 && k <= 6) {
            EXPECT_TRUE(std::isnan(s.series_frequency));
            EXPECT_TRUE(std::isnan(s.half_bandwidth));
            EXPECT_EQ(s.model_status, "the sweep's readings do not match its band");
        } else {
            EXPECT_NEAR(s.series_frequency, crystal.series_resonance_hz(3), 1.0);
            EXPECT_NEAR(s.half_bandwidth, crystal.half_bandwidth_hz(3),
                        0.01 * crystal.half_bandwidth_hz(3));
            EXPECT_LT(s.model_residual, 1.5);
            EXPECT_EQ(s.model_status, "");
        }
    }
}

TEST(TrackModel, AResonanceTheBandCannotShowIsGivenUpWithItsReason) {
    // The ninth harmonic of a 5 MHz crystal in the overtone table's band: 10 kHz steps over
    // a curve a few hundred Hz wide.
    const CrystalModel crystal(CrystalParameters::for_type(CrystalType::MHz5));
    const SweepPlan plan = SweepPlan::for_resonance(peaks5, 4, 501);
    ResonanceTrack track(plan, 1);
    std::mt19937_64 rng(7);
    std::optional<Sample> sample;
    for (long k = 0; k < 6; ++k) {
        const Readings r = readings_of(crystal, plan, rng);
        sample = track.add(result_at(44955000.0, 1e-5), r.amplitude, r.phase, 25.0, k, k);
    }
    ASSERT_TRUE(sample.has_value());
    EXPECT_FALSE(track.circuit().has_value());
    EXPECT_TRUE(std::isnan(sample->series_frequency));
    EXPECT_EQ(sample->model_status.rfind("no circuit identified: ", 0), 0u) << sample->model_status;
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
