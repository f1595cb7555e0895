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

struct ValidityCase {
    const char* what;
    std::vector<OvertoneShift> shifts;  // harmonic, Δf_n, ΔD_n
    bool ratio_flag, spread_flag, shift_flag;
};

// Each limit approached from both sides, the others kept well inside.
const ValidityCase cases[] = {
    // ΔD_3 / (|Δf_3| / 3) against 4e-8 Hz⁻¹, Δf_3 / 3 = -100 Hz.
    {"ratio 3.9e-8", {{3, -300, 3.9e-6}}, false, false, false},
    {"ratio 4.1e-8", {{3, -300, 4.1e-6}}, true, false, false},
    {"ratio of a mass loss", {{3, +300, 3.9e-6}}, false, false, false},
    {"loss without a shift", {{3, 0, 1e-6}}, true, false, false},
    {"one harmonic of three over the ratio",
     {{1, -100, 1e-6}, {3, -300, 4.5e-6}, {5, -500, 1e-6}},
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
        const ValidityReport r = FilmValidity::assess(f0, c.shifts);
        EXPECT_EQ(r.dissipation_ratio_exceeded, c.ratio_flag) << r.dissipation_ratio_per_hz;
        EXPECT_EQ(r.overtones_disagree, c.spread_flag) << r.overtone_spread;
        EXPECT_EQ(r.shift_too_large, c.shift_flag) << r.shift_of_fundamental;
        EXPECT_EQ(r.sauerbrey_applies(), !c.ratio_flag && !c.spread_flag && !c.shift_flag);
    }
}

TEST(FilmValidity, ReportsTheValuesItJudged) {
    const ValidityReport r =
        FilmValidity::assess(f0, {{1, -100, 2e-6}, {3, -330, 1e-6}, {5, -520, 0}});
    EXPECT_NEAR(r.dissipation_ratio_per_hz, 2e-8, 1e-20);       // the fundamental's
    EXPECT_NEAR(r.overtone_spread, 10.0 / (314.0 / 3), 1e-12);  // -100, -110, -104
    EXPECT_NEAR(r.shift_of_fundamental, 110.0 / f0, 1e-15);
    EXPECT_EQ(FilmValidity::assess(f0, {{3, 0, 1e-6}}).dissipation_ratio_per_hz, inf);
}

TEST(FilmValidity, UnknownValueIsReportedAndNotFlagged) {
    const ValidityReport r = FilmValidity::assess(f0, {{1, -100, 0}, {3, nan, nan}});
    EXPECT_TRUE(std::isnan(r.dissipation_ratio_per_hz));
    EXPECT_TRUE(std::isnan(r.overtone_spread));
    EXPECT_TRUE(std::isnan(r.shift_of_fundamental));
    EXPECT_FALSE(r.dissipation_ratio_exceeded || r.overtones_disagree || r.shift_too_large);
}

TEST(FilmValidity, LimitsAreSettable) {
    ValidityLimits strict;
    strict.dissipation_ratio_per_hz = 1e-8;
    strict.overtone_spread = 0.01;
    strict.shift_of_fundamental = 1e-5;
    const std::vector<OvertoneShift> shifts{{1, -100, 2e-6}, {3, -306, 0}};
    EXPECT_TRUE(FilmValidity::assess(f0, shifts).sauerbrey_applies());
    const ValidityReport r = FilmValidity::assess(f0, shifts, strict);
    EXPECT_TRUE(r.dissipation_ratio_exceeded);
    EXPECT_TRUE(r.overtones_disagree);
    EXPECT_TRUE(r.shift_too_large);
}

std::vector<OvertoneShift> kanazawa_gordon_shifts(const KanazawaGordon& liquid) {
    std::vector<OvertoneShift> shifts;
    for (int n : {1, 3, 5})
        shifts.push_back({n, liquid.frequency_shift(n), liquid.dissipation_shift(n)});
    return shifts;
}

TEST(FilmValidity, LiquidIsFlaggedARigidFilmIsNot) {
    const ValidityReport liquid =
        FilmValidity::assess(f0, kanazawa_gordon_shifts(KanazawaGordon(f0)));
    EXPECT_TRUE(liquid.dissipation_ratio_exceeded);
    EXPECT_NEAR(liquid.dissipation_ratio_per_hz, 2 / f0, 1e-18);  // 4e-7 for any liquid
    EXPECT_TRUE(liquid.overtones_disagree);                       // Δf_n / n ∝ 1/sqrt(n)

    std::vector<OvertoneShift> film;
    const SauerbreyRelation sauerbrey(f0);
    for (int n : {1, 3, 5}) film.push_back({n, sauerbrey.frequency_shift_of_ng_per_cm2(500, n), 0});
    EXPECT_TRUE(FilmValidity::assess(f0, film).sauerbrey_applies());
}

TEST(FilmValidity, DeviationFromTheLiquidPerHarmonic) {
    const KanazawaGordon water(f0);
    std::vector<OvertoneShift> measured = kanazawa_gordon_shifts(water);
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
    EXPECT_NEAR(deviations[2].dissipation_ratio, 1 + 5e-6 / water.dissipation_shift(5), 1e-12);
}

}  // namespace
