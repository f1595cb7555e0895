/*
 * Fits two straight lines in n² to the shifts of a thin film in air and turns their coefficients
 * into its areal mass and shear compliances. One pass gathers the sums both lines need, so no
 * harmonic is stored.
 */
#include "analysis/thinFilmInAir.h"

#include <cmath>
#include <limits>

namespace {
constexpr double pi = 3.14159265358979323846;
}

ThinFilmLoad ThinFilmInAir::from_shifts(double fundamental_hz, double quartz_impedance,
                                        const std::vector<OvertoneShift>& shifts, double density) {
    double count = 0, sx = 0, sxx = 0, sy = 0, sxy = 0, sxg = 0;
    for (const OvertoneShift& s : shifts) {
        if (!std::isfinite(s.frequency_shift_hz) || !std::isfinite(s.half_bandwidth_shift_hz))
            continue;
        const double n = s.harmonic;
        const double x = n * n;
        count += 1;
        sx += x;
        sxx += x * x;
        sy += s.frequency_shift_hz / n;
        sxy += x * s.frequency_shift_hz / n;
        sxg += x * s.half_bandwidth_shift_hz / n;
    }
    // Zero when all rows share one harmonic, as no slope exists then. Harmonics 3 and 5 give 2·(81
    // + 625) - 34² = 256.
    const double spread = count * sxx - sx * sx;
    if (count < 2 || !(spread > 0)) {
        constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
        return {not_a_number, not_a_number, not_a_number};
    }
    const double slope = (count * sxy - sx * sy) / spread;
    const double intercept = (sy - slope * sx) / count;
    // This line has no intercept, so its slope is Σxy / Σx² alone.
    const double loss_slope = sxg / sxx;
    const double sensitivity = 2 * fundamental_hz * fundamental_hz / quartz_impedance;
    const double areal_mass = -intercept / sensitivity;
    // The factor of n² (J' - iJ'') inside the brackets.
    const double k =
        4 * pi * pi * fundamental_hz * fundamental_hz * areal_mass * areal_mass / (3 * density);
    return {areal_mass, slope / (intercept * k), loss_slope / (sensitivity * areal_mass * k)};
}
