/*
 * Turns option texts into checked numbers and choices. The outcome starts from its defaults, and
 * the texts given are checked one after another, each overwriting its field once accepted. The
 * first text refused ends the reading and leaves its reason in `refusal`, so callers have to test
 * that before using the rest. film_analysis() then derives the analysis from an accepted outcome.
 */
#include "app/physicsChoice.h"

#include "common/numberFormat.h"

#include <cmath>

namespace {

using Bounds = PhysicsSettings::Bounds;

// The number of `text` when it lies within the bounds; otherwise the refusal.
std::optional<std::string> read_bounded(const std::string& option, const std::string& text,
                                        const Bounds& bounds, double& value) {
    // Parsed into a local first, so the caller's `value` is unchanged when the text is refused.
    double v = 0.0;
    // The finite test also keeps NaN out, which would pass the range test below because every
    // comparison with it is false.
    if (!NumberFormat::parse_double(text, v) || !std::isfinite(v))
        return option + ": not a number: '" + text + "'";
    // Both limits are accepted. With the limits of --f1, 1e5 passes and 99999 gives "--f1: must be
    // from 1e5 to 1e9: '99999'".
    if (v < bounds.min || v > bounds.max)
        return option + ": must be from " + bounds.range + ": '" + text + "'";
    value = v;
    return std::nullopt;
}

}  // namespace

// The order of the blocks decides which refusal is told when several texts are wrong: a bad --zq
// hides a bad --f1.
PhysicsChoice::Outcome PhysicsChoice::read(const Texts& texts) {
    Outcome out;
    // Returns a copy of the outcome, including the values accepted before the refusal.
    const auto refuse = [&out](std::string why) {
        out.refusal = std::move(why);
        return out;
    };
    double v = 0.0;
    if (texts.quartz_impedance) {
        if (auto why = read_bounded("--zq", *texts.quartz_impedance,
                                    PhysicsSettings::quartz_impedance_bounds, v))
            return refuse(*why);
        out.physics.quartz.acoustic_impedance = v;
    }
    if (texts.film_density) {
        if (auto why = read_bounded("--film-density", *texts.film_density,
                                    PhysicsSettings::film_density_bounds, v))
            return refuse(*why);
        out.physics.film.density_g_per_cm3 = v;
    }
    if (texts.electrode_area) {
        if (auto why = read_bounded("--electrode-area", *texts.electrode_area,
                                    PhysicsSettings::electrode_area_bounds, v))
            return refuse(*why);
        out.physics.film.electrode_area_cm2 = v;
    }
    // Neither a missing text nor "none" enters a branch that sets the liquid, so both keep the
    // default.
    if (texts.liquid && *texts.liquid == "water") {
        out.physics.liquid = NewtonianLiquid::water_20c();
    } else if (texts.liquid && *texts.liquid != "none") {
        const std::string& text = *texts.liquid;
        const std::size_t comma = text.find(',');
        if (comma == std::string::npos)
            return refuse("--liquid: expected water, none or DENSITY,VISCOSITY (kg/m³, mPa·s): '" +
                          text + "'");
        double density = 0.0, viscosity = 0.0;
        if (auto why = read_bounded("--liquid density (kg/m³)", text.substr(0, comma),
                                    PhysicsSettings::liquid_density_bounds, density))
            return refuse(*why);
        if (auto why = read_bounded("--liquid viscosity (mPa·s)", text.substr(comma + 1),
                                    PhysicsSettings::liquid_viscosity_bounds, viscosity))
            return refuse(*why);
        // The viscosity is checked in mPa·s and stored in Pa·s: "998,1.0" gives a density of 998
        // and a viscosity of 0.001.
        out.physics.liquid = NewtonianLiquid{density, viscosity * 1e-3};
    }
    if (texts.solution) {
        const auto solution = SolutionHarmonics::parse(*texts.solution);
        if (!solution)
            return refuse(
                "--solution: expected a.b_c, Δf at harmonics a and b and ΔΓ at c, "
                "such as 3.5_3: '" +
                *texts.solution + "'");
        out.solution = *solution;
    }
    // Shared by both model options. "sauerbrey" is accepted only where it is offered and changes
    // nothing, so on its own it leaves `viscoelastic` false.
    const auto model_of = [&](const std::string& option, const std::string& text,
                              bool sauerbrey_offered) -> std::optional<std::string> {
        if (text == "sla") {
            out.model = ModulusModel::power_law;
            out.viscoelastic = true;
        } else if (text == "voigt") {
            out.model = ModulusModel::voigt;
            out.viscoelastic = true;
        } else if (!(sauerbrey_offered && text == "sauerbrey")) {
            return option + ": expected " + (sauerbrey_offered ? "sauerbrey, " : "") +
                   "sla or voigt: '" + text + "'";
        }
        return std::nullopt;
    };
    if (texts.model)
        if (auto why = model_of("--model", *texts.model, false)) return refuse(*why);
    // Read after --model, so sla or voigt given here replaces the model set there.
    if (texts.film_model)
        if (auto why = model_of("--film-model", *texts.film_model, true)) return refuse(*why);
    if (texts.fundamental) {
        // A crystal's fundamental: from a few hundred kHz to a few hundred MHz.
        if (auto why = read_bounded("--f1", *texts.fundamental, {1e5, 1e9, "1e5 to 1e9"}, v))
            return refuse(*why);
        out.fundamental_hz = v;
    }
    if (texts.reference) {
        // A failed parse leaves the field empty, just as a missing option does; only `refusal`
        // tells the two apart.
        out.reference = ReferenceChoice::parse(*texts.reference);
        if (!out.reference)
            return refuse("--reference: expected first, at:SECONDS or mean:FROM-TO (FROM < TO): '" +
                          *texts.reference + "'");
    }
    return out;
}

// The flag decides, not the model: `model` holds power_law by default even when no analysis was
// asked for.
std::optional<FilmAnalysis> PhysicsChoice::film_analysis(const Outcome& outcome) {
    if (!outcome.viscoelastic) return std::nullopt;
    return FilmAnalysis{outcome.solution, outcome.model};
}
