/*
 * Converts between frequency shifts and the mass of a rigid film, with mass_sensitivity() as the
 * one factor for both directions. The calculations run in SI units, and the ng/cm² variants only
 * add a unit conversion. film() derives thickness and total mass from the same areal mass.
 */
#include "analysis/sauerbreyRelation.h"

#include "analysis/physicalUnits.h"

using namespace PhysicalUnits;

SauerbreyRelation::SauerbreyRelation(double fundamental_hz, QuartzConstants quartz)
    : fundamental_hz_(fundamental_hz), quartz_(quartz) {}

double SauerbreyRelation::mass_sensitivity() const {
    return quartz_.acoustic_impedance / (2 * fundamental_hz_ * fundamental_hz_);
}

double SauerbreyRelation::mass_sensitivity_ng_per_cm2_per_hz() const {
    return mass_sensitivity() / kg_per_m2_per_ng_per_cm2;
}

double SauerbreyRelation::areal_mass(double frequency_shift_hz, int harmonic) const {
    // The minus sign turns a falling frequency into a mass gain: at 17.7 ng/cm² per Hz, -30 Hz on
    // harmonic 3 gives 177 ng/cm².
    return -mass_sensitivity() * frequency_shift_hz / harmonic;
}

double SauerbreyRelation::areal_mass_ng_per_cm2(double frequency_shift_hz, int harmonic) const {
    return areal_mass(frequency_shift_hz, harmonic) / kg_per_m2_per_ng_per_cm2;
}

double SauerbreyRelation::frequency_shift(double areal_mass_kg_per_m2, int harmonic) const {
    return -harmonic * areal_mass_kg_per_m2 / mass_sensitivity();
}

double SauerbreyRelation::frequency_shift_of_ng_per_cm2(double areal_mass_ng_per_cm2,
                                                        int harmonic) const {
    return frequency_shift(areal_mass_ng_per_cm2 * kg_per_m2_per_ng_per_cm2, harmonic);
}

FilmEstimate SauerbreyRelation::film(double normalised_shift_hz,
                                     const FilmProperties& properties) const {
    FilmEstimate estimate;
    // Harmonic 1, because the shift is already divided by n and a second division would shrink the
    // mass.
    const double mass = areal_mass(normalised_shift_hz, 1);
    estimate.areal_mass_ng_per_cm2 = mass / kg_per_m2_per_ng_per_cm2;
    const double density = properties.density_g_per_cm3 * kg_per_m3_per_g_per_cm3;
    // For 177 ng/cm² at 1 g/cm³ this is 1.77e-6 / 1000 m, or 1.77 nm.
    estimate.thickness_nm = mass / density / m_per_nm;
    if (properties.electrode_area_cm2)
        estimate.total_mass_ng = estimate.areal_mass_ng_per_cm2 * *properties.electrode_area_cm2;
    return estimate;
}
