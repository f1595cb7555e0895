#pragma once
#include "analysis/quartzConstants.h"

#include <optional>

// What the user tells about a rigid film beyond its frequency shift.
struct FilmProperties {
    double density_g_per_cm3 = 1.0;
    // The electrode area the film covers. Without it only the areal mass is known: a total
    // mass computed as if the area were 1 cm² would be wrong by the ratio of the areas.
    std::optional<double> electrode_area_cm2;
};

// A rigid film as the Sauerbrey relation sees it.
struct FilmEstimate {
    double areal_mass_ng_per_cm2 = 0.0;
    double thickness_nm = 0.0;
    std::optional<double> total_mass_ng;  // only with an electrode area
};

// Sauerbrey's relation between a thin rigid film and the shift of the resonance it loads
// (G. Sauerbrey, Z. Phys. 155 (1959) 206-222): the film moves with the crystal surface and
// adds to the plate's mass, so every odd harmonic n shifts by
//     Δf_n = -n · Δm_A / C,   C = Z_q / (2 f0²),
// with f0 the fundamental of the unloaded crystal. Δf_n / n is the same on every harmonic;
// that is the mark of a Sauerbrey film. C is 17.7 ng cm⁻² Hz⁻¹ at 5 MHz. SI inside, the
// *_ng_per_cm2 and *_nm operations convert at the edge.
class SauerbreyRelation {
  public:
    explicit SauerbreyRelation(double fundamental_hz, QuartzConstants quartz = {});

    double fundamental_hz() const { return fundamental_hz_; }
    const QuartzConstants& quartz() const { return quartz_; }

    // C, kg m⁻² Hz⁻¹, and the same in ng cm⁻² Hz⁻¹.
    double mass_sensitivity() const;
    double mass_sensitivity_ng_per_cm2_per_hz() const;

    // Δm_A from the shift of harmonic n, kg/m² and ng/cm² (positive for a mass gain); a
    // shift already divided by n is the shift of harmonic 1.
    double areal_mass(double frequency_shift_hz, int harmonic) const;
    double areal_mass_ng_per_cm2(double frequency_shift_hz, int harmonic) const;

    // The shift of harmonic n that an areal mass gives, Hz.
    double frequency_shift(double areal_mass_kg_per_m2, int harmonic) const;
    double frequency_shift_of_ng_per_cm2(double areal_mass_ng_per_cm2, int harmonic) const;

    // Areal mass, thickness Δm_A / rho_film and, with an electrode area, the total mass of
    // the film behind a normalised shift Δf_n / n.
    FilmEstimate film(double normalised_shift_hz, const FilmProperties& properties) const;

  private:
    double fundamental_hz_;
    QuartzConstants quartz_;
};
