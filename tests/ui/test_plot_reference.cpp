/*
 * Drives PlotReference through press, which takes the frequency and dissipation histories, newest
 * first, and the sweep's frequency grid. A press with usable samples switches between a set
 * reference and absolute values, and one without them changes nothing. The tests follow its
 * outcome into the texts, the shifted bounds and the console line. ConsoleCapture stands before
 * the presses to collect what they print, and is cleared where just a later press counts.
 */
#include "common/console.h"
#include "ui/plotReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// 501 points in steps of 10, from 9995000 to 10000000; index 250 is the exact middle.
std::vector<double> grid() {
    std::vector<double> g(501);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = 9995000.0 + 10.0 * double(i);
    return g;
}

struct TextCase {
    double frequency;
    double dissipation;
    const char* frequency_text;
    const char* dissipation_text;
};

class ReferenceTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReferenceTexts, SetShowsTheRoundedReference) {
    ConsoleCapture console;
    PlotReference r;
    // The 1.0 is an older frequency and must not be picked.
    const auto outcome = r.press({GetParam().frequency, 1.0}, {GetParam().dissipation}, grid());
    EXPECT_EQ(outcome, PlotReference::Outcome::set);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(r.frequency_text, GetParam().frequency_text);
    EXPECT_EQ(r.dissipation_text, GetParam().dissipation_text);
    // The trailing spaces pad this message to the length of the reset one, so after the carriage
    // return either covers the other completely.
    EXPECT_EQ(console.text(), " Reference set!     \r");
}

// Frequencies round to two decimals and dissipations to four in units of 1e-06, with trailing
// zeros dropped down to one decimal: 3.456789e-05 gives 34.5679e-06. A negative value that rounds
// to zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(Values, ReferenceTexts,
                         ::testing::Values(TextCase{10004567.891, 3.456789e-05, "10004567.89Hz",
                                                    "34.5679e-06"},
                                           TextCase{10004567.5, 1e-06, "10004567.5Hz", "1.0e-06"},
                                           TextCase{4998000.0, 2.5e-05, "4998000.0Hz", "25.0e-06"},
                                           TextCase{-0.004, -1e-12, "-0.0Hz", "-0.0e-06"}));

TEST(PlotReference, SetTakesTheNewestSamplesAndShiftsTheBoundsByThem) {
    ConsoleCapture console;
    PlotReference r;
    const std::vector<double> g = grid();
    // The newest dissipation may be missing; the newest number in its history is taken.
    r.press({9998000.0, 9997000.0, nan}, {nan, 3.0e-5, 2.0e-5}, g);
    EXPECT_EQ(r.frequency, 9998000.0);
    EXPECT_EQ(r.dissipation, 3.0e-5);
    ASSERT_EQ(r.frequency_bounds.size(), g.size());
    ASSERT_EQ(r.dissipation_bounds.size(), g.size());
    // The frequency bounds are the grid minus the reference, here -3000 to 2000.
    EXPECT_EQ(r.frequency_bounds.front(), g.front() - 9998000.0);
    EXPECT_EQ(r.frequency_bounds.back(), g.back() - 9998000.0);
    // The dissipation bounds are the distance from the grid's first point divided by that point,
    // less the reference. The first is 0 - 3.0e-5 and the last about 5.0025e-4 - 3.0e-5 =
    // 4.7025e-4.
    EXPECT_DOUBLE_EQ(r.dissipation_bounds.front(), -3.0e-5);
    EXPECT_DOUBLE_EQ(r.dissipation_bounds.back(), 5000.0 / 9995000.0 - 3.0e-5);
    EXPECT_DOUBLE_EQ(r.dissipation_bounds[250], 0.5 * 5000.0 / 9995000.0 - 3.0e-5);
}

TEST(PlotReference, ASecondPressReturnsToAbsoluteValues) {
    ConsoleCapture console;
    PlotReference r;
    r.press({9998000.0}, {3.0e-5}, grid());
    console.clear();
    EXPECT_EQ(r.press({9998001.0}, {3.1e-5}, grid()), PlotReference::Outcome::reset);
    EXPECT_FALSE(r.on);
    EXPECT_EQ(r.frequency_text, "not set");
    EXPECT_EQ(r.dissipation_text, "not set");
    EXPECT_EQ(console.text(), " Reference reset!   \r");
    // A third press sets again from its own samples; nothing of the first reference remains.
    EXPECT_EQ(r.press({9998002.0}, {3.2e-5}, grid()), PlotReference::Outcome::set);
    EXPECT_EQ(r.frequency, 9998002.0);
}

struct NothingCase {
    // Becomes the test's name suffix, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::vector<double> frequencies, dissipations;
};

class ReferenceUnchanged : public ::testing::TestWithParam<NothingCase> {};

TEST_P(ReferenceUnchanged, PressDoesNothingAndPrintsNothing) {
    // With a reference already on, a usable press would reset it; one without usable samples must
    // leave it on.
    for (bool was_on : {false, true}) {
        ConsoleCapture console;
        PlotReference r;
        if (was_on) r.press({9998000.0}, {3.0e-5}, grid());
        const PlotReference before = r;
        console.clear();
        EXPECT_EQ(r.press(GetParam().frequencies, GetParam().dissipations, grid()),
                  PlotReference::Outcome::unchanged);
        EXPECT_EQ(console.text(), "");
        EXPECT_EQ(r.on, before.on);
        EXPECT_EQ(r.frequency_text, before.frequency_text);
        EXPECT_EQ(r.frequency, before.frequency);
        EXPECT_EQ(r.frequency_bounds, before.frequency_bounds);
    }
}

// A NaN as the newest frequency is refused even though an older number follows, whereas a
// dissipation falls back to an older one and fails just when its history has no number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceUnchanged,
    ::testing::Values(NothingCase{"newest_frequency_nan", {nan, 9998000.0}, {3.0e-5}},
                      NothingCase{"empty_histories", {}, {}},
                      NothingCase{"no_dissipation_at_all", {9998000.0}, {nan, nan}}),
    [](const auto& p) { return std::string(p.param.name); });

// The reference itself needs no grid: the press still succeeds, and there is no first point to
// derive bounds from.
TEST(PlotReference, WithoutAGridTheBoundsAreEmpty) {
    ConsoleCapture console;
    PlotReference r;
    EXPECT_EQ(r.press({9998000.0}, {3.0e-5}, {}), PlotReference::Outcome::set);
    EXPECT_TRUE(r.frequency_bounds.empty());
    EXPECT_TRUE(r.dissipation_bounds.empty());
}

}  // namespace
