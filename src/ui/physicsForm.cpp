/*
 * Turns physical constants into form texts and back. Reading renders the shown value again through
 * fields() and compares text by text: an equal text yields the stored number, any other is parsed
 * and checked against its bounds. A failure leaves a message in that field's refusal, and settings
 * are handed out only while all refusals are empty.
 */
#include "ui/physicsForm.h"

#include "common/numberFormat.h"

#include <QString>

#include <cmath>

namespace {

// Reads one field: the shown value while the text is unchanged, else a number within the
// bounds. Refusals name the range, since that is what the user has to change.
std::optional<double> field(const std::string& text, const std::string& shown_text, double shown,
                            const PhysicsForm::Bounds& bounds, std::string& refusal) {
    // Compared before parsing, so an untouched text is taken without a bounds check.
    if (text == shown_text) return shown;
    double value = 0.0;
    // NaN compares false with both bounds, so only the isfinite test stops it.
    if (!NumberFormat::parse_double(text, value) || !std::isfinite(value) || value < bounds.min ||
        value > bounds.max) {
        refusal = std::string("Enter a number from ") + bounds.range;
        return std::nullopt;
    }
    return value;
}

bool blank(const std::string& text) {
    return QString::fromStdString(text).trimmed().isEmpty();
}

}  // namespace

// A refusal missing from this list would let read() hand out settings despite it.
bool PhysicsForm::Refusals::any() const {
    return !quartz_impedance.empty() || !film_density.empty() || !electrode_area.empty() ||
           !liquid_density.empty() || !liquid_viscosity.empty();
}

std::string PhysicsForm::text(double value) {
    return QString::number(value, 'g', 6).toStdString();
}

PhysicsForm::Liquid PhysicsForm::liquid_of(const std::optional<NewtonianLiquid>& liquid) {
    if (!liquid) return Liquid::none;
    const NewtonianLiquid water = NewtonianLiquid::water_20c();
    // Exact comparison: a density or viscosity differing in the last bit already counts as other.
    return liquid->density_kg_per_m3 == water.density_kg_per_m3 &&
                   liquid->viscosity_pa_s == water.viscosity_pa_s
               ? Liquid::water
               : Liquid::other;
}

PhysicsForm::Fields PhysicsForm::fields(const PhysicsSettings& s) {
    Fields f;
    f.quartz_impedance = text(s.quartz.acoustic_impedance);
    f.film_density = text(s.film.density_g_per_cm3);
    f.electrode_area = s.film.electrode_area_cm2 ? text(*s.film.electrode_area_cm2) : "";
    f.liquid = liquid_of(s.liquid);
    // The other liquid's fields start from the liquid on the crystal, or from water.
    const NewtonianLiquid liquid = s.liquid.value_or(NewtonianLiquid::water_20c());
    f.liquid_density = text(liquid.density_kg_per_m3);
    f.liquid_viscosity = text(liquid.viscosity_pa_s / pa_s_per_mpa_s);
    return f;
}

PhysicsForm::Outcome PhysicsForm::read(const Fields& f, const PhysicsSettings& shown) {
    const Fields before = fields(shown);
    Outcome out;
    Refusals& r = out.refusals;
    PhysicsSettings s;
    const auto impedance =
        field(f.quartz_impedance, before.quartz_impedance, shown.quartz.acoustic_impedance,
              quartz_impedance, r.quartz_impedance);
    const auto density = field(f.film_density, before.film_density, shown.film.density_g_per_cm3,
                               film_density, r.film_density);
    std::optional<double> area;
    if (!blank(f.electrode_area)) {
        // The 0.0 is never returned: with no area shown the earlier text is empty, and an empty
        // text doesn't get here.
        area = field(f.electrode_area, before.electrode_area,
                     shown.film.electrode_area_cm2.value_or(0.0), electrode_area, r.electrode_area);
        if (!r.electrode_area.empty()) r.electrode_area += " or leave empty";
    }
    if (impedance) s.quartz.acoustic_impedance = *impedance;
    if (density) s.film.density_g_per_cm3 = *density;
    s.film.electrode_area_cm2 = area;

    if (f.liquid == Liquid::water) {
        s.liquid = NewtonianLiquid::water_20c();
    } else if (f.liquid == Liquid::other) {
        // Must be the same fallback as in fields(), or an untouched text would stand for a
        // different number.
        const NewtonianLiquid was = shown.liquid.value_or(NewtonianLiquid::water_20c());
        const auto rho = field(f.liquid_density, before.liquid_density, was.density_kg_per_m3,
                               liquid_density, r.liquid_density);
        const auto eta =
            field(f.liquid_viscosity, before.liquid_viscosity, was.viscosity_pa_s / pa_s_per_mpa_s,
                  liquid_viscosity, r.liquid_viscosity);
        // Dividing by 1e-3 and multiplying back can change the last bit, and liquid_of would then
        // no longer recognise water.
        if (rho && eta) {
            // An unchanged viscosity text keeps the Pa·s value as it was, unconverted.
            const bool same = f.liquid_viscosity == before.liquid_viscosity;
            s.liquid = NewtonianLiquid{*rho, same ? was.viscosity_pa_s : *eta * pa_s_per_mpa_s};
        }
    }
    // Checked only after every field was read, so one pass reports all refusals together. With
    // none or water chosen, the liquid texts are not read and cannot refuse.
    if (!r.any()) out.settings = s;
    return out;
}
