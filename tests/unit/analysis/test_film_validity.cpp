/*
 * Checks when measured shifts may be read as a Sauerbrey mass. FilmValidity::assess reduces the
 * harmonics to three figures: the largest bandwidth shift over frequency shift, the spread of the
 * normalised shifts over their mean, and the largest normalised shift as a fraction of f0. Each is
 * held against its own limit, and the report carries figures, flags and a one-line verdict. The
 * shifts are either chosen numbers or come from the Sauerbrey and Kanazawa-Gordon models, and
 * against_liquid compares them with the latter harmonic by harmonic.
 */
#include "analysis/filmValidity.h"
#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double f0 = 5e6;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One set of shifts and the flags it must raise. Rows that give only three numbers leave ΔΓ_n at
// its default, which must not raise the ratio flag.
struct ValidityCase {
    const char* what;
    std::vector<OvertoneShift> shifts;  // harmonic, Δf_n, ΔD_n, ΔΓ_n
    bool ratio_flag, spread_flag, shift_flag;
};

// Each limit approached from both sides, the others kept well inside.
const ValidityCase cases[] = {
    // ΔΓ_3 / -Δf_3 against 0.1, whatever the crystal (the dissipation is left out).
    {"ratio 0.099", {{3, -300, 1, 29.7}}, false, false, false},
    {"ratio 0.101", {{3, -300, 0, 30.3}}, true, false, false},
    {"ratio of a mass loss", {{3, +300, 0, 29.7}}, false, false, false},
    {"loss without a shift", {{3, 0, 0, 1}}, true, false, false},
    {"one harmonic of three over the ratio",
     {{1, -100, 0, 1}, {3, -300, 0, 33}, {5, -500, 0, 1}},
     true,
     false,
     false},
    // Δf_n / n of -100 and -110.4: spread 10.4 of a mean 105.2 (9.9 %); -110.6: 10.07 %.
    {"spread 9.9 %", {{1, -100, 0}, {3, -331.2, 0}}, false, false, false},
    {"spread 10.07 %", {{1, -100, 0}, {3, -331.8, 0}}, false, true, false},
    {"spread of a mass loss 10.07 %", {{1, 100, 0}, {5, 553, 0}}, false, true, false},
    {"harmonics disagree about a mean of zero", {{1, -10, 0}, {3, 30, 0}}, false, true, false},
    // |Δf_n / n| against 2 % of f0, on the fundamental and, normalised, on the third.
    {"fundamental 1.99 %", {{1, -0.0199 * f0, 0}}, false, false, false},
    {"fundamental 2.01 %", {{1, -0.0201 * f0, 0}}, false, false, true},
    {"third 3 x 1.99 %", {{3, -3 * 0.0199 * f0, 0}}, false, false, false},
    {"third 3 x 2.01 %", {{3, -3 * 0.0201 * f0, 0}}, false, false, true},
    {"nothing changed", {{1, 0, 0}, {3, 0, 0}}, false, false, false},
    {"no harmonics", {}, false, false, false},
};

TEST(FilmValidity, FlagsEachLimitOnlyBeyondIt) {
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No limits are passed, so the defaults apply: 0.1 for the ratio, 10 % for the spread, 2 %
        // of f0 for the shift. The cases sit just beside these and must move with them.
        const ValidityReport r = FilmValidity::assess(f0, c.shifts);
        EXPECT_EQ(r.bandwidth_ratio_exceeded, c.ratio_flag) << r.bandwidth_ratio;
        EXPECT_EQ(r.overtones_disagree, c.spread_flag) << r.overtone_spread;
        EXPECT_EQ(r.shift_too_large, c.shift_flag) << r.shift_of_fundamental;
        EXPECT_EQ(r.sauerbrey_applies(), !c.ratio_flag && !c.spread_flag && !c.shift_flag);
    }
}

TEST(FilmValidity, ReportsTheValuesItJudged) {
    const ValidityReport r =
        FilmValidity::assess(f0, {{1, -100, 0, 2}, {3, -330, 0, 1}, {5, -520, 0, 0}});
    // The three ratios are 2/100, 1/330 and 0/520; the largest is reported, not the mean or the
    // last.
    EXPECT_NEAR(r.bandwidth_ratio, 0.02, 1e-15);                // the fundamental's
    EXPECT_NEAR(r.overtone_spread, 10.0 / (314.0 / 3), 1e-12);  // -100, -110, -104
    EXPECT_NEAR(r.shift_of_fundamental, 110.0 / f0, 1e-15);
    // A loss without any frequency shift divides by zero and is reported as infinity, which lies
    // above every finite limit.
    EXPECT_EQ(FilmValidity::assess(f0, {{3, 0, 0, 1}}).bandwidth_ratio, inf);
}

// One unknown harmonic makes all three figures NaN although the fundamental is known; a plain
// maximum could drop the NaN and report the rest as if complete. A NaN is not above any limit, so
// no flag is raised, and it needs isnan because it never equals itself.
TEST(FilmValidity, UnknownValueIsReportedAndNotFlagged) {
    const ValidityReport r = FilmValidity::assess(f0, {{1, -100, 0, 0}, {3, nan, nan, nan}});
    EXPECT_TRUE(std::isnan(r.bandwidth_ratio));
    EXPECT_TRUE(std::isnan(r.overtone_spread));
    EXPECT_TRUE(std::isnan(r.shift_of_fundamental));
    EXPECT_FALSE(r.bandwidth_ratio_exceeded || r.overtones_disagree || r.shift_too_large);
}

TEST(FilmValidity, LimitsAreSettable) {
    ValidityLimits strict;
    strict.bandwidth_ratio = 0.01;
    strict.overtone_spread = 0.01;
    strict.shift_of_fundamental = 1e-5;
    // The figures are 2/100 = 0.02, a spread of 2 over a mean of 101 (about 0.0198), and 102 / 5e6
    // = 2.04e-5. All lie within the default limits and above the strict ones.
    const std::vector<OvertoneShift> shifts{{1, -100, 0, 2}, {3, -306, 0, 0}};
    EXPECT_TRUE(FilmValidity::assess(f0, shifts).sauerbrey_applies());
    const ValidityReport r = FilmValidity::assess(f0, shifts, strict);
    EXPECT_TRUE(r.bandwidth_ratio_exceeded);
    EXPECT_TRUE(r.overtones_disagree);
    EXPECT_TRUE(r.shift_too_large);
}

// Gives the model's own shifts as if they had been measured, not divided by n. The order 1, 3, 5
// matters to callers that index the result: [1] is the third harmonic.
std::vector<OvertoneShift> kanazawa_gordon_shifts(const KanazawaGordon& liquid) {
    std::vector<OvertoneShift> shifts;
    for (int n : {1, 3, 5})
        shifts.push_back({n, liquid.frequency_shift(n), liquid.dissipation_shift(n),
                          liquid.half_bandwidth_shift(n)});
    return shifts;
}

TEST(FilmValidity, LiquidIsFlaggedARigidFilmIsNotOnEitherCrystal) {
    for (const double f : {f0, 2 * f0}) {
        SCOPED_TRACE(f);
        // With normalised shifts in the proportion 1, 0.577, 0.447, the spread is 0.553 over a
        // mean of 0.675, about 82 %, far above the limit of 10 %.
        const ValidityReport liquid =
            FilmValidity::assess(f, kanazawa_gordon_shifts(KanazawaGordon(f)));
        EXPECT_TRUE(liquid.bandwidth_ratio_exceeded);
        EXPECT_NEAR(liquid.bandwidth_ratio, 1.0, 1e-12);  // for any liquid and crystal
        EXPECT_TRUE(liquid.overtones_disagree);           // Δf_n / n ∝ 1/sqrt(n)

        // A stiff film with a little loss: a twentieth of the liquid's ratio.
        std::vector<OvertoneShift> film;
        const SauerbreyRelation sauerbrey(f);
        for (int n : {1, 3, 5}) {
            const double shift = sauerbrey.frequency_shift_of_ng_per_cm2(500, n);
            // A mass gain gives a negative shift, so the minus sign makes the bandwidth shift
            // positive and the ratio 0.05, half the limit. The normalised shifts are equal, so the
            // spread stays near zero.
            film.push_back({n, shift, 0, -0.05 * shift});
        }
        EXPECT_TRUE(FilmValidity::assess(f, film).sauerbrey_applies());
    }
}

// The second case has normalised shifts of -9 and +9 Hz and gets no verdict either way. The third
// has -9 and -11: a ratio of 5/9 = 0.556 and a spread of 2 over 10, so both reasons are listed,
// joined by a semicolon. Figures are printed to three significant digits.
TEST(FilmValidity, TheVerdictIsOneLineWithEveryReason) {
    const struct {
        std::vector<OvertoneShift> shifts;
        const char* verdict;
    } cases[] = {
        {{{1, -100, 0, 1}, {3, -300, 0, 3}}, "Sauerbrey applies"},
        // Noise: the ratio of two shifts of a few hertz says nothing.
        {{{1, -9, 0, 5}, {3, 27, 0, 3}}, "shift too small to judge"},
        {{{1, -9, 0, 5}, {3, -33, 0, 3}},
         "Sauerbrey does not apply: bandwidth shift over "
         "frequency shift 0.556 above 0.1; overtones disagree "
         "by 20 % above 10 %"},
        // Δf_n / n of -100 and -130: 30 of a mean 115.
        {{{1, -100, 0, 50}, {3, -390, 0, 0}},
         "Sauerbrey does not apply: bandwidth shift over frequency shift 0.5 above 0.1; "
         "overtones disagree by 26.1 % above 10 %"},
        {{{1, -0.03 * f0, 0, 0}}, "Sauerbrey does not apply: shift 3 % of f0 above 2 %"},
    };
    // The same limits go to assess and to verdict, because the text quotes them beside the figures
    // that were judged.
    const ValidityLimits limits;
    for (const auto& c : cases)
        EXPECT_EQ(FilmValidity::assess(f0, c.shifts, limits).verdict(limits), c.verdict);
}

TEST(FilmValidity, DeviationFromTheLiquidPerHarmonic) {
    const KanazawaGordon water(f0);
    std::vector<OvertoneShift> measured = kanazawa_gordon_shifts(water);
    // The shift is negative, so a factor of 1.1 moves it further down. The expected difference is
    // measured minus model, 0.1 times the model's shift, and is negative too.
    measured[1].frequency_shift_hz *= 1.1;  // the third harmonic 10 % further down
    measured[2].dissipation_shift += 5e-6;  // the fifth with some extra loss
    const auto deviations = FilmValidity::against_liquid(measured, water);
    ASSERT_EQ(deviations.size(), 3u);
    EXPECT_EQ(deviations[0].harmonic, 1);
    EXPECT_DOUBLE_EQ(deviations[0].frequency_ratio, 1.0);
    EXPECT_DOUBLE_EQ(deviations[0].frequency_shift_hz, 0.0);
    EXPECT_EQ(deviations[1].harmonic, 3);
    EXPECT_NEAR(deviations[1].frequency_ratio, 1.1, 1e-12);
    EXPECT_NEAR(deviations[1].frequency_shift_hz, 0.1 * water.frequency_shift(3), 1e-9);
    EXPECT_DOUBLE_EQ(deviations[1].dissipation_ratio, 1.0);
    EXPECT_NEAR(deviations[2].dissipation_shift, 5e-6, 1e-15);
    // The ratio is (model + 5e-6) / model, hence one plus the extra loss over the model's own.
    EXPECT_NEAR(deviations[2].dissipation_ratio, 1 + 5e-6 / water.dissipation_shift(5), 1e-12);
}

}  // namespace
