#pragma once
#include "analysis/baselineStability.h"
#include "analysis/combinedRow.h"
#include "analysis/filmValidity.h"
#include "analysis/viscoelasticSolver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The latest combined row: every tracked harmonic against the reference, and what the
// film-validity check makes of the shifts.
struct CombinedReading {
    std::int64_t timestamp = 0;             // of the cycle's last sample
    double relative_time = 0.0;             // s, the measurement logs' clock
    double temperature = 0.0;               // mean of the cycle's overtones
    std::vector<OvertoneRowValues> values;  // ascending harmonic; those swept in the cycle
    ValidityReport validity;
    // The validity as one line ("Sauerbrey applies", or why not), as the file writes it.
    std::string validity_verdict;
    // With a liquid stated in the physics settings: each harmonic's shifts set against the
    // Kanazawa-Gordon values of that liquid; empty otherwise.
    std::vector<LiquidDeviation> liquid;
    // With a viscoelastic analysis asked for: the film of the row's shifts in the units
    // users read (the values NaN when it is not solved) and the row's film status
    // ("solved", or "not solved: " and why). Nothing otherwise.
    std::optional<FilmFigures> film;
    std::string film_status;
    // Why a harmonic has no values in this row ("n=3: sweep failed"; several joined by
    // "; "); empty when every harmonic has them.
    std::string status;
    // Each harmonic's baseline over the stability window that ends with this row (every
    // harmonic seen so far, ascending), and the markers of the verdicts this row changed
    // ("baseline stable: n = 3 drift 0.4 Hz/h, noise 0.07 Hz").
    std::vector<HarmonicStability> stability;
    std::vector<std::string> stability_changes;
    // Who chose the reference the shifts are against: "first row", "user" or "stable
    // baseline" (OvertoneLog).
    std::string reference_chosen_by;
    // What they were judged with: the window (s) and the limits of the medium.
    double stability_window_s = 0.0;
    StabilityLimits stability_limits;
};
