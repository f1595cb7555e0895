#pragma once
#include "analysis/baselineStability.h"

#include <string>
#include <vector>

// The baseline's stability as the markers and the console say it, in one place.
class StabilityText {
  public:
    // A harmonic's new verdict: "baseline stable: n = 3 drift 0.4 Hz/h, noise 0.07 Hz"
    // (two decimals at most).
    static std::string marker(const HarmonicStability& stability);
    // The marker of the reference the stable baseline set: "Set Reference by itself: every
    // harmonic stable for 2 min".
    static std::string automatic_reference(double held_s);
    // The marker of a drift correction over a window chosen after the fact: "Drift
    // correction over 60.0 s to 660.0 s: n = 3 drift 1.0 Hz/h; n = 5 drift 0.98 Hz/h".
    static std::string drift_window(double from_s, double to_s,
                                    const std::vector<DriftCorrection>& lines);
    // Every harmonic on one line, after "Baseline at <m> min: ": "n=3 stable, drift 0.4 ±
    // 0.1 Hz/h, noise 0.07 Hz, D drift 0.012e-6/h, noise 0.031e-6; n=5 ..." (NaN figures
    // "nan": too few rows yet).
    static std::string status_line(long minutes, const std::vector<HarmonicStability>& all);
};
