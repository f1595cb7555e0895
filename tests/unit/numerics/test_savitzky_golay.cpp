/*
 * Checks the Savitzky-Golay filter, its coefficients and its error texts, and then
 * smoothed_history_mean, which averages a filtered series. The expected values follow from the
 * padding: the series is mirrored at both ends about its end samples, downward in front and upward
 * behind, before the window slides over it. Parameterised tables hold the plain value and error
 * cases; the separate tests cover argument truncation, derivatives and the order of summation.
 */
#include "numerics/savitzkyGolay.h"

#include "common/numberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

void expect_near_all(const std::vector<double>& actual, const std::vector<double>& expected,
                     double tol) {
    // A length mismatch has to leave the helper here, since the loop indexes both vectors by the
    // expected length.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tol) << i;
}

struct FilterCase {
    const char* name;
    std::vector<double> y;
    double window;
    double order;
    std::vector<double> expected;
};

class SavitzkyGolayValues : public testing::TestWithParam<FilterCase> {};

TEST_P(SavitzkyGolayValues, FiltersAsExpected) {
    const FilterCase& c = GetParam();
    expect_near_all(savitzky_golay(c.y, c.window, c.order), c.expected, 1e-12);
}

// Window 3 with order 1 is a plain three-point mean. For "falling" the padding gives (2 + 3 + 2) /
// 3 = 7/3 at the front and (2 + 1 + 2) / 3 = 5/3 at the end, so a falling line is bent at its
// ends.
INSTANTIATE_TEST_SUITE_P(Cases, SavitzkyGolayValues,
                         testing::Values(
                             // Padding (0, 1, 2, 3, 4): a rising line is reproduced.
                             FilterCase{"rising", {1, 2, 3}, 3, 1, {1, 2, 3}},
                             // Padding (2, 3, 2, 1, 2): always downward in front, upward behind.
                             FilterCase{"falling", {3, 2, 1}, 3, 1, {7.0 / 3, 2, 5.0 / 3}},
                             // Shortest series the padding can mirror for window 5: h + 1 samples.
                             FilterCase{"three_samples_window_five", {0, 1, 2}, 5, 1, {0, 1, 2}}),
                         [](const testing::TestParamInfo<FilterCase>& tp) {
                             return std::string(tp.param.name);
                         });

TEST(SavitzkyGolay, WindowAndOrderAreCutTowardZeroWithoutSign) {
    const std::vector<double> y{3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    const std::vector<double> reference = savitzky_golay(y, 5, 2);
    // Both arguments lose their fraction and their sign: -5.9 becomes 5 and -2.3 becomes 2.
    // Rounding to nearest would instead turn 5.7 into 6, an even window, and 2.99 into order 3.
    const std::pair<double, double> equivalents[] = {{-5, 2}, {5.7, 2}, {-5.9, -2.3}, {5, 2.99}};
    for (const auto& [window, order] : equivalents) {
        EXPECT_EQ(savitzky_golay(y, window, order), reference) << window << " " << order;
    }
    EXPECT_NE(savitzky_golay(y, 7, 2), reference);  // the window does matter on these data
}

// Each set sums to 1 (-3 + 12 + 17 + 12 - 3 = 35), so a constant series passes through unchanged.
TEST(SavitzkyGolay, WindowFiveOrderThreeCoefficients) {
    expect_near_all(savitzky_golay_coefficients(5, 3),
                    {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35}, 1e-14);
    expect_near_all(savitzky_golay_coefficients(3, 1), {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1e-15);
}

// The padding continues a rising line (-6, -3 before the 0), so the end samples read the full
// slope as well.
TEST(SavitzkyGolay, FirstDerivativeScalesWithRate) {
    // d/dx of 3x sampled at unit spacing is 3; with rate 2 (half spacing) it reads 6.
    const std::vector<double> y{0, 3, 6, 9, 12, 15, 18};
    expect_near_all(savitzky_golay(y, 5, 2, 1), std::vector<double>(7, 3.0), 1e-12);
    expect_near_all(savitzky_golay(y, 5, 2, 1, 2.0), std::vector<double>(7, 6.0), 1e-12);
}

struct ErrorCase {
    const char* name;
    std::vector<double> y;
    double window;
    double order;
    const char* text;
};

class SavitzkyGolayErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SavitzkyGolayErrors, RaisesWithItsText) {
    const ErrorCase& c = GetParam();
    // FAIL is reached only if the call returns. An exception of an unrelated type is not caught
    // here and fails the test through the framework.
    try {
        savitzky_golay(c.y, c.window, c.order);
        FAIL() << "no error";
    } catch (const SavitzkyGolayError& e) {
        EXPECT_STREQ(e.what(), c.text);
    }
}

// The texts are compared character by character, so changing one in the filter means changing it
// here too.
const char* const kInt = "WARNING: window size and order have to be of type int!";
const char* const kOdd = "WARNING: window size must be a positive odd number!";
const char* const kSmall = "WARNING: window size is too small for the polynomials order!";
const char* const kShort = "WARNING: window size is too large for the number of samples!";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const std::vector<double> kTen(10, 1.0);

// The cases also fix which check speaks. 0.5 is cut to 0, which is not odd. 1e300 is finite, so it
// counts as a number and the window is called too small. 1e15 + 1 is exact in a double and stays
// odd, so it gets as far as the length check. Window 5 needs h + 1 = 3 samples, and {1, 2} has
// two.
INSTANTIATE_TEST_SUITE_P(Cases, SavitzkyGolayErrors,
                         testing::Values(ErrorCase{"even_window", kTen, 4, 1, kOdd},
                                         ErrorCase{"zero_window", kTen, 0.5, 0, kOdd},
                                         ErrorCase{"window_below_order", kTen, 3, 2, kSmall},
                                         ErrorCase{"huge_order", kTen, 5, 1e300, kSmall},
                                         ErrorCase{"nan_window", kTen, kNaN, 1, kInt},
                                         ErrorCase{"infinite_order", kTen, 5, kInf, kInt},
                                         // The padding would read past the data: refused, not read.
                                         ErrorCase{"window_over_data", {1, 2}, 5, 1, kShort},
                                         ErrorCase{"huge_window", kTen, 1e15 + 1, 1, kShort},
                                         ErrorCase{"empty_data", {}, 3, 1, kShort}),
                         [](const testing::TestParamInfo<ErrorCase>& tp) {
                             return std::string(tp.param.name);
                         });

// An order 2 polynomial has derivatives of order 0 to 2 to offer, so 3 lies just beyond the range
// and -1 just before it.
TEST(SavitzkyGolay, DerivativeBeyondOrderIsRefused) {
    EXPECT_THROW(savitzky_golay_coefficients(5, 2, 3), std::invalid_argument);
    EXPECT_THROW(savitzky_golay_coefficients(5, 2, -1), std::invalid_argument);
}

TEST(SmoothedHistoryMean, EqualValuesGiveThatValue) {
    EXPECT_NEAR(smoothed_history_mean(std::vector<double>(50, 4995001.0)), 4995001.0, 1e-6);
}

TEST(SmoothedHistoryMean, NaNAnywhereGivesNaN) {
    // Both ends and one inner position: at the ends the NaN also passes through the mirrored
    // padding.
    for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{49}}) {
        std::vector<double> h(50, 1.0);
        h[at] = kNaN;
        EXPECT_TRUE(std::isnan(smoothed_history_mean(h))) << at;
    }
}

// The padding comes from 1 - |3 - 1| = -1 in front and 2 + |3 - 2| = 3 behind. The three-point
// means sum to 17/3.
TEST(SmoothedHistoryMean, FilteredBeforeAveraging) {
    // (1, 3, 2) pads to (-1, 1, 3, 2, 3), filters to (1, 2, 8/3): mean 17/9, not the plain 2.
    EXPECT_NEAR(smoothed_history_mean({1, 3, 2}), 17.0 / 9.0, 1e-14);
}

TEST(SmoothedHistoryMean, AveragesInNumPysOrder) {
    // A temperature history (thousandths of a degree, newest first) whose filtered values
    // average close to 25.095: summed in NumPy's order the mean lies above the tie and is
    // written 25.1; summed from the left it would lie below and be written 25.09.
    const int millidegrees[] = {
        25159, 25010, 25063, 25093, 25069, 25099, 25051, 25016, 25147, 25014, 25061, 25160, 25071,
        25018, 25007, 25147, 25130, 25064, 25139, 25163, 25167, 25008, 25041, 25183, 25074, 25118,
        25185, 25178, 25040, 25011, 25107, 25030, 25017, 25133, 25151, 25000, 25123, 25042, 25131,
        25068, 25123, 25129, 25136, 25084, 25125, 25102, 25094, 25024, 25148, 25297};
    std::vector<double> history;
    for (int m : millidegrees) history.push_back(m / 1000.0);

    // The same filtered values added in plain order. The assertion proves that this history really
    // tells the two orders apart; without it the final check could pass with either summation.
    double left_to_right = 0.0;
    for (double v : savitzky_golay(history, 3, 1)) left_to_right += v;
    ASSERT_EQ(NumberFormat::fixed_round_trip(left_to_right / 50.0, 2), "25.09");

    // The expected text has one decimal although two are asked for: the trailing zero of 25.10 is
    // dropped.
    EXPECT_EQ(NumberFormat::fixed_round_trip(smoothed_history_mean(history), 2), "25.1");
}

}  // namespace
