#pragma once
#include "analysis/kanazawaGordon.h"

#include <optional>
#include <string>
#include <vector>

// The change of one harmonic against the reference: Δf_n (Hz, not yet divided by n) and ΔD_n.
struct OvertoneShift {
    int harmonic = 1;
    double frequency_shift_hz = 0.0;
    double dissipation_shift = 0.0;
    double half_bandwidth_shift_hz = 0.0;  // ΔΓ_n, Hz
};

// Where the Sauerbrey relation stops describing the load. A film is thin and rigid when it
// adds mass but hardly any loss: its half bandwidth grows by far less than its frequency
// falls, ΔΓ_n ≪ -Δf_n, where a Newtonian liquid gives ΔΓ_n = -Δf_n on any crystal and
// harmonic (I. Reviakine, D. Johannsmann, R. P. Richter, Anal. Chem. 83 (2011) 8838-8848).
// "≪" is taken as a tenth. The relation is also linear only while the film is light next
// to the plate (|Δf/n| up to about 2 % of f0), and a rigid film shifts every harmonic by
// the same Δf_n / n.
struct ValidityLimits {
    double bandwidth_ratio = 0.1;        // ΔΓ_n / -Δf_n, a tenth of a liquid's
    double overtone_spread = 0.10;       // of the mean of Δf_n / n
    double shift_of_fundamental = 0.02;  // |Δf_n / n| against f0
    // Below this |Δf_n / n| (Hz) on every harmonic a ratio of two shifts is noise: the
    // verdict waits.
    double smallest_judged_shift_hz = 10.0;
};

// Each criterion with the value it judged, so the display can show how close a run is.
struct ValidityReport {
    // Largest |ΔΓ_n| / |Δf_n| of the harmonics: infinite when a harmonic lost energy without
    // moving, 0 when nothing changed, NaN when a value is NaN.
    double bandwidth_ratio = 0.0;
    bool bandwidth_ratio_exceeded = false;
    // (max - min) of Δf_n / n over the harmonics, as a fraction of |mean|; 0 for a single
    // harmonic, infinite when the harmonics disagree about a mean of zero.
    double overtone_spread = 0.0;
    bool overtones_disagree = false;
    // Largest |Δf_n / n| / f0.
    double shift_of_fundamental = 0.0;
    bool shift_too_large = false;
    // Largest |Δf_n / n|, Hz.
    double largest_shift_hz = 0.0;

    bool sauerbrey_applies() const {
        return !bandwidth_ratio_exceeded && !overtones_disagree && !shift_too_large;
    }
    // One line: "shift too small to judge" while every |Δf_n / n| is below the limits'
    // smallest judged shift, then "Sauerbrey applies", or "Sauerbrey does not apply: " and
    // each criterion exceeded with its value and limit, joined by "; ".
    std::string verdict(const ValidityLimits& limits) const;
};

// A harmonic's measured shifts set against what the liquid alone would give.
struct LiquidDeviation {
    int harmonic = 1;
    double frequency_shift_hz = 0.0;  // measured minus Kanazawa-Gordon, Hz
    double frequency_ratio = 0.0;     // measured / Kanazawa-Gordon
    double dissipation_shift = 0.0;   // measured minus Kanazawa-Gordon
    double dissipation_ratio = 0.0;
};

class FilmValidity {
  public:
    // Judges the shifts of the tracked harmonics of a crystal with fundamental f0. A NaN
    // value makes its criterion NaN and unflagged: nothing is claimed about a missing
    // measurement. No harmonics: nothing flagged.
    static ValidityReport assess(double fundamental_hz, const std::vector<OvertoneShift>& shifts,
                                 const ValidityLimits& limits = {});

    // How far each harmonic's shifts lie from the Kanazawa-Gordon values of the liquid.
    static std::vector<LiquidDeviation> against_liquid(const std::vector<OvertoneShift>& shifts,
                                                       const KanazawaGordon& liquid);
};
