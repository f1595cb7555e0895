#pragma once
#include "analysis/filmValidity.h"

#include <vector>

// A film in air thin against its shear wavelength, from the first correction to
// Sauerbrey's relation. With tan D ≈ D + D³/3 the small-load shift becomes
//     Δf*_n / n = -(2 f1² / Z_q) dρ [1 + (4π² f1² dρ² / (3ρ)) n² (J' - iJ'')],
// J* = 1/G* = J' - iJ'' the film's shear compliance and ρ its density: Δf_n / n is a
// straight line in n² whose intercept is the Sauerbrey mass and whose slope gives J', and
// ΔΓ_n / n is a line through the origin in n² whose slope gives J''. Both lines are
// fitted by least squares over the harmonics given.
struct ThinFilmLoad {
    double areal_mass;          // dρ, kg/m²
    double storage_compliance;  // J', 1/Pa
    double loss_compliance;     // J'', 1/Pa
};

class ThinFilmInAir {
  public:
    // From the shifts of at least two distinct harmonics (Δf_n not divided by n), the
    // fundamental f1 (Hz), Z_q and the film's density (kg/m³). Fewer usable harmonics (NaN
    // values are left out): NaN.
    static ThinFilmLoad from_shifts(double fundamental_hz, double quartz_impedance,
                                    const std::vector<OvertoneShift>& shifts, double density);
};
