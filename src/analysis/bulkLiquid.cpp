/*
 * Turns one harmonic's complex shift into a load impedance and reads modulus, phase and viscosity
 * from it.
 */
#include "analysis/bulkLiquid.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

BulkLiquidLoad BulkLiquid::from_shift(double fundamental_hz, double quartz_impedance, int harmonic,
                                      double frequency_shift_hz, double half_bandwidth_shift_hz) {
    const std::complex<double> shift{frequency_shift_hz, half_bandwidth_shift_hz};
    // With Δf = -10 and ΔΓ = 10 Hz, dividing by i gives 10 + 10i: argument 45°, doubled below to
    // 90°.
    const std::complex<double> impedance =
        pi * quartz_impedance * shift / (std::complex<double>(0.0, 1.0) * fundamental_hz);
    const double modulus_density = std::norm(impedance);
    return {modulus_density, 2 * std::arg(impedance),
            modulus_density / (2 * pi * harmonic * fundamental_hz)};
}
