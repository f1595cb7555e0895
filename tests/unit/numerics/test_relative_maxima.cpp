/*
 * Checks relative_maxima in two ways: against a table of small arrays with known peaks, and
 * against a slow, literal reference on random arrays. The reference is run on the table as well,
 * so the hand-written expectations and the reference vouch for each other before the random
 * comparison relies on the latter.
 */
#include "numerics/relativeMaxima.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace {

// The definition read literally: every j with 0 < |i - j| <= dist, an index outside the
// array standing for the nearest end.
std::vector<std::size_t> by_definition(const std::vector<double>& v, std::size_t dist) {
    std::vector<std::size_t> out;
    // Signed arithmetic, because i - d runs below zero near the start and would wrap around in an
    // unsigned type.
    const auto n = static_cast<long long>(v.size());
    const auto d = static_cast<long long>(dist);
    for (long long i = 0; i < n; ++i) {
        bool is_max = true;
        for (long long j = i - d; j <= i + d && is_max; ++j) {
            if (j == i) continue;
            // Clipping makes an end compare with itself: for i = 0 and d = 1, j = -1 becomes 0,
            // and v[0] > v[0] is false. So neither the first nor the last index can be a maximum,
            // however high it is.
            const long long clipped = j < 0 ? 0 : (j >= n ? n - 1 : j);
            // The negated > also rejects equal values and a NaN on either side; writing it as <=
            // would let NaN through.
            if (!(v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(clipped)]))
                is_max = false;
        }
        if (is_max) out.push_back(static_cast<std::size_t>(i));
    }
    return out;
}

struct MaximaCase {
    const char* name;
    std::vector<double> values;
    std::size_t dist;
    std::vector<std::size_t> expected;
};

class RelativeMaximaCases : public testing::TestWithParam<MaximaCase> {};

TEST_P(RelativeMaximaCases, FindsExactlyTheseIndices) {
    const MaximaCase& c = GetParam();
    EXPECT_EQ(relative_maxima(c.values, c.dist), c.expected);
    EXPECT_EQ(by_definition(c.values, c.dist), c.expected);  // the table itself is right
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The strict comparison decides the ties: with {0, 5, 0, 5, 0} and distance 2 each 5 sees the
// other and neither counts, while with distance 1 both do.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeMaximaCases,
    testing::Values(MaximaCase{"single_peak", {0, 1, 3, 1, 0}, 1, {2}},
                    MaximaCase{"highest_at_first_index", {9, 1, 2, 1, 0}, 1, {2}},
                    MaximaCase{"highest_at_last_index", {0, 1, 2, 1, 9}, 1, {2}},
                    MaximaCase{"rising_to_the_end", {0, 1, 2, 3, 4}, 1, {}},
                    MaximaCase{"flat_top", {0, 2, 2, 0, 1, 0}, 1, {4}},
                    MaximaCase{"equal_peaks_within_distance", {0, 5, 0, 5, 0}, 2, {}},
                    MaximaCase{"equal_peaks_beyond_distance", {0, 5, 0, 5, 0}, 1, {1, 3}},
                    MaximaCase{"distance_suppresses_smaller", {0, 5, 0, 0, 4, 0}, 3, {1}},
                    MaximaCase{"distance_beyond_length", {0, 1, 7, 1, 0}, 100, {2}},
                    MaximaCase{"nan_neighbour_blocks", {0, 5, kNaN, 0, 0, 3, 0}, 1, {5}},
                    MaximaCase{"nan_is_no_maximum", {0, kNaN, 0}, 1, {}},
                    MaximaCase{"too_short", {1, 2}, 1, {}}, MaximaCase{"empty", {}, 3, {}}),
    [](const testing::TestParamInfo<MaximaCase>& tp) { return std::string(tp.param.name); });

TEST(RelativeMaxima, AgreesWithDefinitionOnRandomArraysWithPlateausAndTies) {
    std::mt19937 rng(20240517);
    std::uniform_int_distribution<int> level(0, 6);  // few levels: many ties and plateaus
    // Length 0 covers the empty array, and distances up to 12 often reach past both ends of the
    // short ones.
    std::uniform_int_distribution<std::size_t> length(0, 60);
    std::uniform_int_distribution<std::size_t> distance(1, 12);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<double> v(length(rng));
        for (double& x : v) x = level(rng);
        const std::size_t d = distance(rng);
        ASSERT_EQ(relative_maxima(v, d), by_definition(v, d)) << "trial " << trial << " dist " << d;
    }
}

TEST(RelativeMaxima, DistanceZeroIsRefused) {
    EXPECT_THROW(relative_maxima({0, 1, 0}, 0), std::invalid_argument);
}

}  // namespace
