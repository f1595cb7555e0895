// The physical constants and the film analysis from the command line's texts.
#include "app/physicsChoice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads three sets of texts: an empty one, which must give the defaults without a refusal, one
// with every option but the separate model text, and one that takes the liquid by keyword.
TEST(PhysicsChoice, TakesEachValueWithinTheDialogsBoundsAndKeepsTheDefaultsOtherwise) {
    const PhysicsChoice::Outcome defaults = PhysicsChoice::read({});
    EXPECT_FALSE(defaults.refusal);
    EXPECT_EQ(defaults.physics.quartz.acoustic_impedance, QuartzConstants{}.acoustic_impedance);
    EXPECT_FALSE(defaults.physics.liquid);
    EXPECT_FALSE(defaults.viscoelastic);
    EXPECT_EQ(defaults.solution.name(), "3.5_3");

    PhysicsChoice::Texts texts;
    texts.quartz_impedance = "8.84e6";
    texts.film_density = "1.2";
    texts.electrode_area = "0.2";
    texts.liquid = "1150,8";
    texts.solution = "5.7_5";
    texts.film_model = "voigt";
    texts.fundamental = "4995000";
    const PhysicsChoice::Outcome all = PhysicsChoice::read(texts);
    // A refusal ends the test here, because the values checked below would then mean nothing.
    ASSERT_FALSE(all.refusal) << *all.refusal;
    EXPECT_EQ(all.physics.quartz.acoustic_impedance, 8.84e6);
    EXPECT_EQ(all.physics.film.density_g_per_cm3, 1.2);
    EXPECT_EQ(all.physics.film.electrode_area_cm2, std::optional<double>(0.2));
    ASSERT_TRUE(all.physics.liquid);
    EXPECT_EQ(all.physics.liquid->density_kg_per_m3, 1150);
    // The option gives viscosity in mPa·s and the result holds Pa·s, so 8 becomes 8e-3, while the
    // density of 1150 kg/m³ passes through unchanged.
    EXPECT_DOUBLE_EQ(all.physics.liquid->viscosity_pa_s, 8e-3);
    EXPECT_EQ(all.solution.name(), "5.7_5");
    // The model text was left unset, so voigt reaches this field through film_model, which also
    // turns the viscoelastic analysis on.
    EXPECT_EQ(all.model, ModulusModel::voigt);
    EXPECT_TRUE(all.viscoelastic);
    EXPECT_EQ(all.fundamental_hz, std::optional<double>(4995000));

    PhysicsChoice::Texts water;
    water.liquid = "water";
    water.film_model = "sauerbrey";
    const auto wet = PhysicsChoice::read(water);
    EXPECT_EQ(wet.physics.liquid->viscosity_pa_s, NewtonianLiquid::water_20c().viscosity_pa_s);
    EXPECT_FALSE(wet.viscoelastic);
}

TEST(PhysicsChoice, RefusesAValueInOneLineNamingTheOption) {
    // Each case sets one text in a fresh set, so a refusal can only come from that option. An
    // accepted value yields "(taken)", which matches no expected message.
    const auto refusal = [](auto set) {
        PhysicsChoice::Texts texts;
        set(texts);
        return PhysicsChoice::read(texts).refusal.value_or("(taken)");
    };
    using T = PhysicsChoice::Texts;
    EXPECT_EQ(refusal([](T& t) { t.quartz_impedance = "7e6"; }),
              "--zq: must be from 8.0e6 to 9.5e6: '7e6'");
    EXPECT_EQ(refusal([](T& t) { t.film_density = "heavy"; }),
              "--film-density: not a number: 'heavy'");
    EXPECT_EQ(refusal([](T& t) { t.electrode_area = "0"; }),
              "--electrode-area: must be from 0.001 to 100: '0'");
    EXPECT_EQ(refusal([](T& t) { t.liquid = "oil"; }),
              "--liquid: expected water, none or DENSITY,VISCOSITY (kg/m³, mPa·s): 'oil'");
    // The two halves of the pair are checked separately: 1000 passes as a density, and the message
    // quotes only the '0'.
    EXPECT_EQ(refusal([](T& t) { t.liquid = "1000,0"; }),
              "--liquid viscosity (mPa·s): must be from 0.01 to 100000: '0'");
    // The text has the form a.b_c, but 4 is an even harmonic.
    EXPECT_EQ(refusal([](T& t) { t.solution = "3.4_3"; }),
              "--solution: expected a.b_c, Δf at harmonics a and b and ΔΓ at c, such as "
              "3.5_3: '3.4_3'");
    // The same word is accepted by --film-model, whose choices include sauerbrey.
    EXPECT_EQ(refusal([](T& t) { t.model = "sauerbrey"; }),
              "--model: expected sla or voigt: 'sauerbrey'");
    EXPECT_EQ(refusal([](T& t) { t.film_model = "kelvin"; }),
              "--film-model: expected sauerbrey, sla or voigt: 'kelvin'");
    // A negative number still parses, so the refusal is about the range and not about the text.
    EXPECT_EQ(refusal([](T& t) { t.fundamental = "-5e6"; }),
              "--f1: must be from 1e5 to 1e9: '-5e6'");
}

}  // namespace
