/*
 * Calculates how far a liquid lowers and broadens each harmonic; bandwidth and dissipation are
 * both derived from frequency_shift(), so the three stay consistent.
 */
#include "analysis/kanazawaGordon.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

KanazawaGordon::KanazawaGordon(double fundamental_hz, NewtonianLiquid liquid,
                               QuartzConstants quartz)
    : fundamental_hz_(fundamental_hz), liquid_(liquid), quartz_(quartz) {}

double KanazawaGordon::frequency_shift(int harmonic) const {
    const double z = quartz_.acoustic_impedance;
    return -std::sqrt(double(harmonic)) * std::pow(fundamental_hz_, 1.5) *
           std::sqrt(liquid_.density_kg_per_m3 * liquid_.viscosity_pa_s / (pi * z * z));
}

double KanazawaGordon::half_bandwidth_shift(int harmonic) const {
    return -frequency_shift(harmonic);
}

double KanazawaGordon::dissipation_shift(int harmonic) const {
    // At 5 MHz, 714 Hz on harmonic 1 gives 2 * 714 / 5e6, about 286e-6.
    return 2 * half_bandwidth_shift(harmonic) / (harmonic * fundamental_hz_);
}
