// The film rows of the information window: Sauerbrey mass and thickness of the shifts
// against the reference, the verdict on the relation, the total mass only with an electrode
// area and the liquid's expected shifts only with a liquid. Expected numbers are worked out
// by hand from C = Z_q / (2 f0²) = 17.6677 ng cm⁻² Hz⁻¹ at f0 = 5 MHz (Z_q = 8.8338e6) and
// the Kanazawa-Gordon shifts of water, -714.12 Hz and 285.65e-06 at n = 1.
#include "ui/filmDisplay.h"
#include "ui/mainWindow_ui.h"
#include "ui/statusDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double f0 = 5e6;

std::string field(const char* caption, const std::string& value) {
    return std::string("<font color=#0000ff > ") + caption + " </font>" + value;
}
std::string verdict(const std::string& value) {
    return "<font color=#000000 > Sauerbrey: </font>" + value;
}

PhysicsSettings with(double density, std::optional<double> area,
                     std::optional<NewtonianLiquid> liquid = std::nullopt) {
    PhysicsSettings p;
    p.film.density_g_per_cm3 = density;
    p.film.electrode_area_cm2 = area;
    p.liquid = liquid;
    return p;
}

struct Case {
    const char* name;
    std::vector<OvertoneShift> shifts;
    PhysicsSettings physics;
    std::string mass, thickness;
    std::optional<std::string> total;
    std::string verdict;
    const char* style;
};

}  // namespace

TEST(FilmDisplay, MassThicknessAndVerdictFollowTheShifts) {
    const Case cases[] = {
        // A thin rigid film, on the third harmonic: Δf_3 / 3 = -100 Hz, ΔD / (-Δf/n) = 1e-8.
        {"film within limits",
         {{3, -300.0, 1e-6, 7.5}},
         with(1.0, std::nullopt),
         "1766.8 ng/cm²",
         "17.67 nm",
         std::nullopt,
         "applies",
         StatusDisplay::style_green},
        // The same mass on a denser film is thinner; the area gives the total mass.
        {"denser film on an electrode of 0.196 cm²",
         {{1, -100.0, 0.0}},
         with(2.0, 0.196),
         "1766.8 ng/cm²",
         "8.83 nm",
         "346.29 ng",
         "applies",
         StatusDisplay::style_green},
        // 5e-6 / 100 Hz = 5e-8 Hz⁻¹ is above 4e-8.
        {"soft film",
         {{1, -100.0, 5e-6, 12.5}},
         with(1.0, std::nullopt),
         "1766.8 ng/cm²",
         "17.67 nm",
         std::nullopt,
         "does not apply (dissipation too high)",
         StatusDisplay::style_red},
        // -100 and -120 Hz per harmonic spread by 18 % of their mean -110 Hz, the mass's.
        {"overtones apart",
         {{1, -100.0, 0.0}, {3, -360.0, 0.0}},
         with(1.0, std::nullopt),
         "1943.4 ng/cm²",
         "19.43 nm",
         std::nullopt,
         "does not apply (overtones disagree)",
         StatusDisplay::style_red},
        // 120 kHz is 2.4 % of f0; soft as well.
        {"heavy soft load",
         {{1, -120000.0, 0.1, 250000.0}},
         with(1.0, 1.0),
         "2120119.3 ng/cm²",
         "21201.19 nm",
         "2120119.3 ng",
         "does not apply (dissipation too high, shift too large)",
         StatusDisplay::style_red},
        // Nothing moved, or hardly: the mass is shown, the verdict waits for a shift that
        // is more than the noise of the averages.
        {"no change",
         {{5, 0.0, 0.0}},
         with(1.0, std::nullopt),
         "0.0 ng/cm²",
         "0.0 nm",
         std::nullopt,
         "shift too small to judge",
         UiTexts::field_style},
        // A hair above the reference: a mass that rounds to zero has no sign.
        {"a hair above the reference",
         {{1, 0.0002, 0.0}},
         with(1.0, 1.0),
         "0.0 ng/cm²",
         "0.0 nm",
         "0.0 ng",
         "shift too small to judge",
         UiTexts::field_style},
        {"noise after Set Reference",
         {{3, 29.0, -2e-6, -15.0}},
         with(1.0, std::nullopt),
         "-170.8 ng/cm²",
         "-1.71 nm",
         std::nullopt,
         "shift too small to judge",
         UiTexts::field_style},
        {"just enough to judge",
         {{1, -10.0, 3e-7, 0.75}},
         with(1.0, std::nullopt),
         "176.7 ng/cm²",
         "1.77 nm",
         std::nullopt,
         "applies",
         StatusDisplay::style_green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilmView v = FilmDisplay::view(f0, c.shifts, c.physics);
        EXPECT_EQ(v.areal_mass, field("Areal Mass", c.mass));
        EXPECT_EQ(v.thickness, field("Thickness", c.thickness));
        EXPECT_EQ(v.total_mass,
                  c.total ? std::optional(field("Total Mass", *c.total)) : std::nullopt);
        EXPECT_EQ(v.validity, verdict(c.verdict));
        EXPECT_EQ(v.validity_style, c.style);
        EXPECT_FALSE(v.liquid_frequency || v.liquid_dissipation);
    }
}

TEST(FilmDisplay, LiquidRowsSetTheShiftsAgainstKanazawaGordon) {
    NewtonianLiquid glycerol{1260.0, 1.412};
    const struct {
        const char* name;
        std::vector<OvertoneShift> shifts;
        NewtonianLiquid liquid;
        std::string frequency, dissipation;
    } cases[] = {
        {"water on the fundamental",
         {{1, -700.0, 280e-6, 700.0}},
         NewtonianLiquid::water_20c(),
         "<font color=#0000ff > Water: Δf<sub>1</sub> </font>-700.0 Hz of -714.1 Hz "
         "expected",
         "<font color=#0000ff > Water: ΔD<sub>1</sub> </font>280.0e-06 of 285.65e-06 "
         "expected"},
        // Of several harmonics the lowest is compared, whatever their order.
        {"water, third and fifth harmonic",
         {{5, -1500.0, 120e-6, 1500.0}, {3, -1230.0, 160e-6, 1200.0}},
         NewtonianLiquid::water_20c(),
         "<font color=#0000ff > Water: Δf<sub>3</sub> </font>-1230.0 Hz of -1236.9 Hz "
         "expected",
         "<font color=#0000ff > Water: ΔD<sub>3</sub> </font>160.0e-06 of 164.92e-06 "
         "expected"},
        {"glycerol",
         {{1, -30000.0, 0.012, 30000.0}},
         glycerol,
         "<font color=#0000ff > Liquid: Δf<sub>1</sub> </font>-30000.0 Hz of -30118.5 Hz "
         "expected",
         "<font color=#0000ff > Liquid: ΔD<sub>1</sub> </font>12000.0e-06 of "
         "12047.41e-06 expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilmView v = FilmDisplay::view(f0, c.shifts, with(1.0, std::nullopt, c.liquid));
        EXPECT_EQ(v.liquid_frequency, c.frequency);
        EXPECT_EQ(v.liquid_dissipation, c.dissipation);
        // A liquid loads the crystal with loss: no film the relation could weigh.
        EXPECT_EQ(v.validity_style, StatusDisplay::style_red);
    }
}

// No reference, or a value lost to a flagged sweep: the rows say nothing, and never that
// the relation applies; the optional rows are there exactly when the user gave their input.
TEST(FilmDisplay, UnknownValuesShowNoNumberAndNoVerdict) {
    const double nan = std::nan("");
    const PhysicsSettings everything = with(1.0, 0.196, NewtonianLiquid::water_20c());
    const struct {
        const char* name;
        FilmView view;
        bool optional_rows;
        int harmonic;
    } cases[] = {
        {"no reference", FilmDisplay::without_reference(with(1.0, std::nullopt)), false, 1},
        {"no reference, everything given", FilmDisplay::without_reference(everything, 3), true, 3},
        {"no shifts", FilmDisplay::view(f0, {}, everything), true, 1},
        {"frequency lost", FilmDisplay::view(f0, {{3, nan, 1e-6, 7.5}}, everything), true, 3},
        {"dissipation lost", FilmDisplay::view(f0, {{1, -100.0, nan, nan}}, everything), true, 1},
        {"fundamental not known", FilmDisplay::view(0.0, {{1, -100.0, 0.0}}, everything), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FilmView& v = c.view;
        EXPECT_EQ(v.areal_mass, field("Areal Mass", "-"));
        EXPECT_EQ(v.thickness, field("Thickness", "-"));
        EXPECT_EQ(v.validity, verdict("-"));
        EXPECT_EQ(v.validity_style, UiTexts::field_style);
        EXPECT_EQ(v.total_mass.has_value(), c.optional_rows);
        ASSERT_EQ(v.liquid_frequency.has_value(), c.optional_rows);
        ASSERT_EQ(v.liquid_dissipation.has_value(), c.optional_rows);
        if (!c.optional_rows) continue;
        EXPECT_EQ(*v.total_mass, field("Total Mass", "-"));
        const std::string n = std::to_string(c.harmonic);
        EXPECT_EQ(*v.liquid_frequency, field(("Water: Δf<sub>" + n + "</sub>").c_str(), "-"));
        EXPECT_EQ(*v.liquid_dissipation, field(("Water: ΔD<sub>" + n + "</sub>").c_str(), "-"));
    }
}
