#include "analysis/kanazawaGordon.h"
#include "analysis/quartzConstants.h"
#include "analysis/sauerbreyRelation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// The published check values, each to the precision it is quoted with.
struct CheckValue {
    const char* what;
    std::function<double()> computed;
    double expected;
    double tolerance;
};

const KanazawaGordon water_on_5mhz(5e6, NewtonianLiquid::water_20c());

const CheckValue check_values[] = {
    {"Sauerbrey C at 5 MHz, ng/cm2/Hz",
     [] { return SauerbreyRelation(5e6).mass_sensitivity_ng_per_cm2_per_hz(); }, 17.7, 0.05},
    {"Sauerbrey C at 10 MHz, ng/cm2/Hz",
     [] { return SauerbreyRelation(10e6).mass_sensitivity_ng_per_cm2_per_hz(); }, 4.42, 0.005},
    {"Z_q = sqrt(2648 kg/m3 x 2.947e10 Pa), kg/m2/s",
     [] { return QuartzConstants{}.acoustic_impedance; }, 8.834e6, 0.0005e6},
    {"water, 5 MHz, df_1, Hz", [] { return water_on_5mhz.frequency_shift(1); }, -714, 0.5},
    {"water, 5 MHz, df_3, Hz", [] { return water_on_5mhz.frequency_shift(3); }, -1237, 0.5},
    {"water, 5 MHz, dD_1 x 1e6", [] { return water_on_5mhz.dissipation_shift(1) * 1e6; }, 286, 0.5},
    {"water, 5 MHz, dGamma_1, Hz", [] { return water_on_5mhz.half_bandwidth_shift(1); }, 714, 0.5},
};

TEST(QuartzPhysics, GivesThePublishedCheckValues) {
    for (const CheckValue& c : check_values)
        EXPECT_NEAR(c.computed(), c.expected, c.tolerance) << c.what;
}

TEST(QuartzPhysics, SauerbreyShiftsEveryHarmonicByTheSameNormalisedShift) {
    const SauerbreyRelation sauerbrey(4995000.0);
    for (int n : {1, 3, 5, 7, 9}) {
        SCOPED_TRACE(n);
        const double shift = sauerbrey.frequency_shift_of_ng_per_cm2(1000.0, n);
        EXPECT_NEAR(shift, n * sauerbrey.frequency_shift_of_ng_per_cm2(1000.0, 1), 1e-9);
        EXPECT_LT(shift, 0.0);  // a mass gain lowers the resonance
        EXPECT_NEAR(sauerbrey.areal_mass_ng_per_cm2(shift, n), 1000.0, 1e-9);
    }
    // 1000 ng/cm² = 1e-5 kg/m²: the SI and the user's units describe one film.
    EXPECT_NEAR(sauerbrey.areal_mass(sauerbrey.frequency_shift(1e-5, 3), 3), 1e-5, 1e-18);
    EXPECT_DOUBLE_EQ(sauerbrey.frequency_shift(1e-5, 3),
                     sauerbrey.frequency_shift_of_ng_per_cm2(1000.0, 3));
}

TEST(QuartzPhysics, ASettableImpedanceScalesMassAndLiquidAlike) {
    // Published impedances differ by about 1 %; the one given is the one used.
    QuartzConstants stiffer;
    stiffer.acoustic_impedance = 1.01 * QuartzConstants{}.acoustic_impedance;
    EXPECT_NEAR(SauerbreyRelation(5e6, stiffer).mass_sensitivity() /
                    SauerbreyRelation(5e6).mass_sensitivity(),
                1.01, 1e-12);
    EXPECT_NEAR(KanazawaGordon(5e6, {}, stiffer).frequency_shift(3) /
                    KanazawaGordon(5e6).frequency_shift(3),
                1 / 1.01, 1e-12);
    const QuartzConstants other = QuartzConstants::from_material(2650.0, 2.95e10);
    EXPECT_DOUBLE_EQ(other.acoustic_impedance, std::sqrt(2650.0 * 2.95e10));
}

TEST(QuartzPhysics, KanazawaGordonFollowsTheLiquidAndTheHarmonic) {
    // Δf ∝ sqrt(n rho eta), ΔD_n = 2|Δf_n| / (n f0): a liquid four times as viscous
    // doubles the shift, and D falls as 1/sqrt(n).
    NewtonianLiquid thick = NewtonianLiquid::water_20c();
    thick.viscosity_pa_s *= 4;
    const KanazawaGordon water(5e6), syrup(5e6, thick);
    for (int n : {1, 3, 5, 7, 9}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(syrup.frequency_shift(n), 2 * water.frequency_shift(n), 1e-9);
        EXPECT_NEAR(water.frequency_shift(n), std::sqrt(double(n)) * water.frequency_shift(1),
                    1e-9);
        EXPECT_NEAR(water.dissipation_shift(n), 2 * std::fabs(water.frequency_shift(n)) / (n * 5e6),
                    1e-15);
    }
    // f0^(3/2): a 10 MHz crystal feels the same water 2^(3/2) times as much.
    EXPECT_NEAR(KanazawaGordon(10e6).frequency_shift(1) / water.frequency_shift(1),
                std::pow(2.0, 1.5), 1e-12);
}

struct FilmCase {
    double normalised_shift_hz;
    FilmProperties properties;
    double areal_mass_ng_per_cm2, thickness_nm;
    std::optional<double> total_mass_ng;
};

TEST(SauerbreyFilm, ThicknessAndTotalMassFollowDensityAndArea) {
    const SauerbreyRelation sauerbrey(5e6);
    const double c = sauerbrey.mass_sensitivity_ng_per_cm2_per_hz();
    // A 5 mm electrode covers 0.196 cm²: its film weighs a fifth of the areal mass per cm².
    const double area = 3.14159265358979 * 0.25 * 0.25;
    const FilmCase cases[] = {
        // 100 ng/cm² of a 1 g/cm³ film is 1 nm thick.
        {-100 / c, {1.0, std::nullopt}, 100, 1.0, std::nullopt},
        {-100 / c, {2.5, std::nullopt}, 100, 0.4, std::nullopt},
        {-1000 / c, {1.0, area}, 1000, 10.0, 1000 * area},
        {-1000 / c, {1.0, 2.0}, 1000, 10.0, 2000},
        {+50 / c, {1.0, 0.5}, -50, -0.5, -25},  // mass lost
    };
    for (const FilmCase& f : cases) {
        SCOPED_TRACE(f.areal_mass_ng_per_cm2);
        const FilmEstimate e = sauerbrey.film(f.normalised_shift_hz, f.properties);
        EXPECT_NEAR(e.areal_mass_ng_per_cm2, f.areal_mass_ng_per_cm2, 1e-9);
        EXPECT_NEAR(e.thickness_nm, f.thickness_nm, 1e-12);
        ASSERT_EQ(e.total_mass_ng.has_value(), f.total_mass_ng.has_value());
        if (f.total_mass_ng) {
            EXPECT_NEAR(*e.total_mass_ng, *f.total_mass_ng, 1e-9);
        }
    }
}

}  // namespace
