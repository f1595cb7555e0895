#pragma once
#include "analysis/physicsSettings.h"

#include <optional>
#include <string>

// The physical constants as the settings dialog shows them: one text per field, in the units
// users think in, and the rules that decide which texts make a usable PhysicsSettings. The
// same bounds check the values read back from the settings file, so that a value the dialog
// refuses can never come in through the file either.
class PhysicsForm {
  public:
    enum class Liquid { none, water, other };
    static constexpr const char* liquid_choices[] = {"none", "water", "other"};

    struct Fields {
        std::string quartz_impedance;  // Z_q, kg m⁻² s⁻¹
        std::string film_density;      // g/cm³
        std::string electrode_area;    // cm²; empty: not given
        Liquid liquid = Liquid::none;
        std::string liquid_density;    // kg/m³ (other liquid)
        std::string liquid_viscosity;  // mPa·s (other liquid)
    };
    // Why a field was refused, empty when it was taken.
    struct Refusals {
        std::string quartz_impedance, film_density, electrode_area, liquid_density,
            liquid_viscosity;
        bool any() const;
    };
    struct Outcome {
        std::optional<PhysicsSettings> settings;  // only when nothing was refused
        Refusals refusals;
    };

    // Bounds, both inclusive, in the fields' units: those of every other way in (the
    // command line too).
    using Bounds = PhysicsSettings::Bounds;
    static constexpr Bounds quartz_impedance = PhysicsSettings::quartz_impedance_bounds;
    static constexpr Bounds film_density = PhysicsSettings::film_density_bounds;
    static constexpr Bounds electrode_area = PhysicsSettings::electrode_area_bounds;
    static constexpr Bounds liquid_density = PhysicsSettings::liquid_density_bounds;
    static constexpr Bounds liquid_viscosity = PhysicsSettings::liquid_viscosity_bounds;
    static constexpr double pa_s_per_mpa_s = 1e-3;

    // The texts of a value: six significant digits, so that 8833836.6 reads "8.83384e+06".
    static Fields fields(const PhysicsSettings& settings);
    // The value of the texts. A field whose text is still the one `fields(shown)` gave keeps
    // the value of `shown` exactly, so that confirming the dialog never rounds a constant.
    static Outcome read(const Fields& fields, const PhysicsSettings& shown = {});

    static Liquid liquid_of(const std::optional<NewtonianLiquid>& liquid);
    static std::string text(double value);
};
