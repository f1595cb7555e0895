#include "numerics/sweepProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::vector<double> iota_axis(std::size_t n) {
    std::vector<double> f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<double>(i);
    return f;
}

TEST(ParametersFinder, WorkedExample) {
    const auto r = parameters_finder({0, 1, 2, 3, 4}, {0, 1, 2, 1, 0}, 0.707);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->index, 2u);
    EXPECT_EQ(r->peak, 2.0);
    EXPECT_EQ(r->left, 1u);
    EXPECT_EQ(r->right, 3u);
    // Crossings at 1.414 and 2.586.
    EXPECT_NEAR(r->bandwidth, 2.586 - 1.414, 1e-12);
    EXPECT_NEAR(r->Q, 2.0 / 1.172, 1e-12);
    EXPECT_NEAR(r->Q, 1.70648, 1e-5);
    EXPECT_FALSE(r->left_cut);
    EXPECT_FALSE(r->right_cut);
}

struct WalkCase {
    const char* name;
    std::vector<double> signal;
    double percent;
    std::size_t index, left, right;
    bool left_cut, right_cut;
    double leading, trailing;  // expected crossings on the axis 0, 1, 2, ...
};

class ParametersFinderWalks : public testing::TestWithParam<WalkCase> {};

TEST_P(ParametersFinderWalks, StopAtThresholdAndMeasureBandwidthBetweenCrossings) {
    const WalkCase& c = GetParam();
    const auto r = parameters_finder(iota_axis(c.signal.size()), c.signal, c.percent);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->index, c.index);
    EXPECT_EQ(r->left, c.left);
    EXPECT_EQ(r->right, c.right);
    EXPECT_EQ(r->left_cut, c.left_cut);
    EXPECT_EQ(r->right_cut, c.right_cut);
    EXPECT_NEAR(r->bandwidth, std::fabs(c.trailing - c.leading), 1e-12);
    EXPECT_NEAR(r->Q, static_cast<double>(c.index) / std::fabs(c.trailing - c.leading), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParametersFinderWalks,
    testing::Values(
        // Two equal maxima: the first is the peak (threshold 5; crossings 0.5 and 4.5).
        WalkCase{
            "equal_maxima_first_wins", {0, 10, 8, 10, 0}, 0.5, 1, 0, 4, false, false, 0.5, 3.5},
        // Samples exactly at the threshold (2) stop the walks there.
        WalkCase{
            "sample_at_threshold_stops", {0, 2, 4, 2, 0}, 0.5, 2, 1, 3, false, false, 1.0, 3.0},
        // Above the threshold at the first sample: left cut-off, crossing extrapolated from
        // samples 0 and 1: line 8 + 2x reaches 5 at -1.5.
        WalkCase{"left_cut_extrapolated", {8, 10, 6, 4, 2}, 0.5, 1, 0, 3, true, false, -1.5, 2.5},
        // Mirror image on the right: line through (3, 10), (4, 8) reaches 5 at 5.5.
        WalkCase{"right_cut_extrapolated", {2, 4, 6, 10, 8}, 0.5, 3, 1, 4, false, true, 1.5, 5.5},
        // Peak on the first sample, above the threshold: the left walk is cut at once and
        // its line through samples 0 and 1 is extrapolated (to 2.5).
        WalkCase{"peak_first_above_threshold", {10, 8, 0}, 0.5, 0, 0, 2, true, false, 2.5, 1.375},
        // Peak on the last sample, above the threshold.
        WalkCase{"peak_last_above_threshold", {0, 8, 10}, 0.5, 2, 0, 2, false, true, 0.625, -0.5}),
    [](const testing::TestParamInfo<WalkCase>& tp) { return std::string(tp.param.name); });

// With the maximum not above zero the threshold is not below it and no walk leaves the
// peak; on an end, the crossing line would need a sample beyond the curve.
TEST(ParametersFinder, PeakOnLastSampleWithThresholdAtPeakIsAbandoned) {
    EXPECT_FALSE(parameters_finder({0, 1, 2}, {-3, -2, -1}, 0.707).has_value());
}

TEST(ParametersFinder, PeakOnFirstSampleWithThresholdAtPeakIsAbandoned) {
    EXPECT_FALSE(parameters_finder({0, 1, 2}, {-1, -2, -3}, 0.707).has_value());
    EXPECT_FALSE(parameters_finder({0, 1, 2}, {0, -2, -3}, 0.707).has_value());
}

TEST(ParametersFinder, InteriorPeakWithThresholdAtPeakUsesBothNeighbours) {
    // t = 0.707 * -1 is above the peak: lines through (1,-1),(2,-2) and (0,-2),(1,-1).
    const auto r = parameters_finder({0, 1, 2}, {-2, -1, -2}, 0.707);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->left, 1u);
    EXPECT_EQ(r->right, 1u);
    EXPECT_NEAR(r->bandwidth, 2 * (1 - 0.707), 1e-12);
}

TEST(ParametersFinder, TooShortCurvesAreAbandoned) {
    EXPECT_FALSE(parameters_finder({}, {}, 0.707).has_value());
    EXPECT_FALSE(parameters_finder({5}, {1}, 0.707).has_value());
}

TEST(ParametersFinder, FlatCrossingGivesNonFiniteBandwidth) {
    // Cut off on a flat start: zero slope, so the leading crossing and the bandwidth are
    // not finite.
    const auto r = parameters_finder(iota_axis(5), {3, 3, 4, 0, 0}, 0.5);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(std::isfinite(r->bandwidth));
}

TEST(ParametersFinder, NaNInTheCurveGivesNaNResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto r = parameters_finder(iota_axis(5), {0, 1, nan, 1, 0}, 0.707);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(std::isnan(r->Q));
}

TEST(ParametersFinder, MismatchedLengthsAreRefused) {
    EXPECT_THROW(parameters_finder({0, 1}, {0, 1, 2}, 0.707), std::invalid_argument);
}

}  // namespace
