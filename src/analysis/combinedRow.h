#pragma once
#include "analysis/filmValidity.h"
#include "analysis/sauerbreyRelation.h"

#include <vector>

// The averaged values of one tracked harmonic in one cycle (or at the reference).
struct OvertoneReading {
    int harmonic = 1;
    double frequency_hz = 0.0;
    double dissipation = 0.0;
    double half_bandwidth_hz = 0.0;  // Γ, where the values come from a resonance model
};

// The values of one harmonic's columns in a row of the combined overtone log.
struct OvertoneRowValues {
    int harmonic = 1;
    double frequency_hz = 0.0;             // F<n>
    double dissipation = 0.0;              // D<n>
    double normalised_shift_hz = 0.0;      // DeltaF<n>_n = (F<n> - F<n>ref) / n
    double dissipation_shift = 0.0;        // DeltaD<n> = D<n> - D<n>ref
    double areal_mass_ng_per_cm2 = 0.0;    // Mass<n>, Sauerbrey, from the unrounded DeltaF<n>_n
    double half_bandwidth_hz = 0.0;        // Gamma<n>
    double half_bandwidth_shift_hz = 0.0;  // DeltaGamma<n> = Gamma<n> - Gamma<n>ref
};

// The arithmetic of one row of the combined overtone log, apart from its text: every
// harmonic of the cycle against the same harmonic of the reference. The results come in
// ascending harmonic order, the order of the columns, whatever the order of the input.
class CombinedRow {
  public:
    // Throws std::invalid_argument when a harmonic appears twice in the cycle or the
    // reference, or has no reference.
    static std::vector<OvertoneRowValues> values(const std::vector<OvertoneReading>& cycle,
                                                 const std::vector<OvertoneReading>& reference,
                                                 const SauerbreyRelation& sauerbrey);

    // The same cycle as shifts for FilmValidity; same order and failures.
    static std::vector<OvertoneShift> shifts(const std::vector<OvertoneReading>& cycle,
                                             const std::vector<OvertoneReading>& reference);
};
