/*
 * Turns the shifts of one or more overtones into the texts and colours of the film rows: mass,
 * thickness, the Sauerbrey verdict and, when a liquid is set, measured against expected shifts.
 * view() falls back to without_reference() when the input cannot be evaluated, so the captions
 * stay and only the values become unknown. Mass and thickness rest on the mean over all overtones,
 * the liquid rows on the lowest harmonic alone. No state is kept between calls.
 */
#include "ui/filmDisplay.h"

#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"
#include "common/numberFormat.h"
#include "ui/mainWindow_ui.h"
#include "ui/statusDisplay.h"

#include <algorithm>
#include <cmath>

namespace {

std::string caption(const std::string& text) {
    return "<font color=#0000ff > " + text + " </font>";
}

std::string verdict_caption() {
    return "<font color=#000000 > Sauerbrey: </font>";
}

std::string harmonic_subscript(int harmonic) {
    return "<sub>" + std::to_string(harmonic) + "</sub>";
}

std::string liquid_caption(const NewtonianLiquid& liquid, const char* symbol, int harmonic) {
    return caption(FilmDisplay::liquid_name(liquid) + ": " + symbol + harmonic_subscript(harmonic));
}

std::string hz(double value) {
    return NumberFormat::fixed_round_trip(value, 1) + " Hz";
}

// The exponent is fixed, so that measured and expected values compare by their digits: 0.00015 is
// scaled to 150 and shown before "e-06".
std::string dissipation(double value) {
    return NumberFormat::fixed_round_trip(value * 1e6, 2) + "e-06";
}

// One NaN or infinite shift is enough to make view() show every value as unknown, since it would
// spoil the mean.
bool all_finite(const std::vector<OvertoneShift>& shifts) {
    return std::all_of(shifts.begin(), shifts.end(), [](const OvertoneShift& s) {
        return std::isfinite(s.frequency_shift_hz) && std::isfinite(s.dissipation_shift);
    });
}

// The liquid rows show the harmonic with the lowest number: the one a single run tracks,
// and of several the one whose Kanazawa-Gordon shift is largest against its overtone.
const OvertoneShift& lowest(const std::vector<OvertoneShift>& shifts) {
    // Needs a non-empty list, as there is no element to dereference otherwise; view() returns
    // earlier for an empty one. The reference points into `shifts` and is valid only as long as
    // that is.
    return *std::min_element(
        shifts.begin(), shifts.end(),
        [](const OvertoneShift& a, const OvertoneShift& b) { return a.harmonic < b.harmonic; });
}

}  // namespace

// The comparison is exact on purpose of naming: any change to density or viscosity, however small,
// makes the name "Liquid".
std::string FilmDisplay::liquid_name(const NewtonianLiquid& liquid) {
    const NewtonianLiquid water = NewtonianLiquid::water_20c();
    return liquid.density_kg_per_m3 == water.density_kg_per_m3 &&
                   liquid.viscosity_pa_s == water.viscosity_pa_s
               ? "Water"
               : "Liquid";
}

// Lists each flagged reason, separated by commas: a high bandwidth ratio and a large shift give
// "does not apply (dissipation too high, shift too large)".
std::string FilmDisplay::verdict(const ValidityReport& report) {
    if (report.sauerbrey_applies()) return "applies";
    std::string why;
    const auto add = [&why](bool flagged, const char* text) {
        if (flagged) why += (why.empty() ? "" : ", ") + std::string(text);
    };
    add(report.bandwidth_ratio_exceeded, "dissipation too high");
    add(report.overtones_disagree, "overtones disagree");
    add(report.shift_too_large, "shift too large");
    return "does not apply (" + why + ")";
}

// Fills the same rows as view(), under the same conditions: total mass only with an electrode
// area, liquid rows only with a liquid. `harmonic` serves only as the subscript in the liquid
// captions.
FilmView FilmDisplay::without_reference(const PhysicsSettings& physics, int harmonic) {
    FilmView v;
    v.areal_mass = caption("Areal Mass") + unknown;
    v.thickness = caption("Thickness") + unknown;
    if (physics.film.electrode_area_cm2) v.total_mass = caption("Total Mass") + unknown;
    v.validity = verdict_caption() + unknown;
    v.validity_style = UiTexts::field_style;
    if (physics.liquid) {
        v.liquid_frequency = liquid_caption(*physics.liquid, "Δf", harmonic) + unknown;
        v.liquid_dissipation = liquid_caption(*physics.liquid, "ΔD", harmonic) + unknown;
    }
    return v;
}

FilmView FilmDisplay::view(double fundamental_hz, const std::vector<OvertoneShift>& shifts,
                           const PhysicsSettings& physics) {
    if (shifts.empty()) return without_reference(physics);
    // Written as !(x > 0) so that a NaN fundamental is caught too; x <= 0 would let it through.
    if (!(fundamental_hz > 0) || !all_finite(shifts))
        return without_reference(physics, lowest(shifts).harmonic);

    // Each shift is divided by its harmonic before averaging, which makes overtones comparable:
    // -30 Hz at 3 and -55 Hz at 5 give -10 and -11, so the film is computed from -10.5 Hz.
    double normalised = 0.0;
    for (const OvertoneShift& s : shifts) normalised += s.frequency_shift_hz / s.harmonic;
    normalised /= double(shifts.size());
    const SauerbreyRelation sauerbrey(fundamental_hz, physics.quartz);
    FilmEstimate film = sauerbrey.film(normalised, physics.film);

    // A mass that rounds to zero (no shift, or a hair above the reference) reads "0.0",
    // not the "-0.0" of -C times a shift of nothing.
    const auto shown = [](double value, int decimals) {
        return NumberFormat::round_trip(NumberFormat::round_to_unsigned_zero(value, decimals));
    };
    FilmView v;
    v.areal_mass = caption("Areal Mass") + shown(film.areal_mass_ng_per_cm2, 1) + " ng/cm²";
    v.thickness = caption("Thickness") + shown(film.thickness_nm, 2) + " nm";
    if (film.total_mass_ng)
        v.total_mass = caption("Total Mass") + shown(*film.total_mass_ng, 2) + " ng";

    // Takes the largest size rather than the mean, in which opposite signs cancel: +10 and -10 Hz
    // average to 0, yet 10 is what counts here.
    double largest = 0.0;
    for (const OvertoneShift& s : shifts)
        largest = std::max(largest, std::fabs(s.frequency_shift_hz / s.harmonic));
    const ValidityReport report = FilmValidity::assess(fundamental_hz, shifts);
    // Below the threshold the report is not shown, and the row keeps the neutral field style
    // instead of green or red.
    if (largest < smallest_judged_shift_hz) {
        v.validity = verdict_caption() + too_small;
        v.validity_style = UiTexts::field_style;
    } else {
        v.validity = verdict_caption() + verdict(report);
        v.validity_style =
            report.sauerbrey_applies() ? StatusDisplay::style_green : StatusDisplay::style_red;
    }

    if (physics.liquid) {
        const KanazawaGordon liquid(fundamental_hz, *physics.liquid, physics.quartz);
        // The measured shift is shown as it is, not divided by the harmonic, because the expected
        // one is asked for that same harmonic.
        const OvertoneShift& s = lowest(shifts);
        v.liquid_frequency = liquid_caption(*physics.liquid, "Δf", s.harmonic) +
                             hz(s.frequency_shift_hz) + " of " +
                             hz(liquid.frequency_shift(s.harmonic)) + " expected";
        v.liquid_dissipation = liquid_caption(*physics.liquid, "ΔD", s.harmonic) +
                               dissipation(s.dissipation_shift) + " of " +
                               dissipation(liquid.dissipation_shift(s.harmonic)) + " expected";
    }
    return v;
}
