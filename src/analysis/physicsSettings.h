#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"
#include "analysis/sauerbreyRelation.h"

#include <optional>

// Everything the user states about the crystal and its load for the conversion of shifts
// into mass and thickness and for the check of that conversion: one value for the whole
// program, held by the settings dialog, used by the information window and written into the
// combined overtone file's description.
struct PhysicsSettings {
    // What a stated value may be, both ends inclusive, in the units users state them in:
    // Z_q in kg m⁻² s⁻¹, film density in g/cm³, electrode area in cm², a liquid's density
    // in kg/m³ and its viscosity in mPa·s.
    struct Bounds {
        double min, max;
        const char* range;  // as a refusal names them
    };
    static constexpr Bounds quartz_impedance_bounds{8.0e6, 9.5e6, "8.0e6 to 9.5e6"};
    static constexpr Bounds film_density_bounds{0.001, 30.0, "0.001 to 30"};
    static constexpr Bounds electrode_area_bounds{0.001, 100.0, "0.001 to 100"};
    static constexpr Bounds liquid_density_bounds{100.0, 5000.0, "100 to 5000"};
    static constexpr Bounds liquid_viscosity_bounds{0.01, 100000.0, "0.01 to 100000"};

    QuartzConstants quartz;
    FilmProperties film;
    // The liquid on the crystal, when there is one: the measured shifts are then also set
    // against the Kanazawa-Gordon values of that liquid.
    std::optional<NewtonianLiquid> liquid;
};
