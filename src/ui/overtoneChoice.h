#pragma once
#include "analysis/baselineStability.h"
#include "common/constants.h"

#include <string>
#include <vector>

// Which resonances START measures: the one of the resonance list (the default), or several
// overtones of the calibration at once, each averaged over its own last `average` sweeps.
struct OvertoneChoice {
    bool several = false;
    std::vector<int> harmonics;  // odd n, ascending; kept while the single resonance is used
    int average = Constants::environment;
    // The stability window, the reference set by itself and the drift correction, and
    // whether the temperature is taken out (StabilityChoice).
    StabilitySettings stability;
    bool temperature_compensation = false;

    // One calibrated resonance as the choice offers it.
    struct Resonance {
        int row = 0;       // row of the peak-frequency file (0 = fundamental)
        int harmonic = 1;  // n = 2 row + 1
        std::string peak;  // the resonance list's text of its peak frequency, Hz
    };
    // The resonance list (highest first, as the control window shows it) in ascending rows.
    static std::vector<Resonance> resonances(const std::vector<std::string>& highest_first);

    // The peak-file rows of the chosen harmonics that the calibration offers, ascending;
    // empty unless several are chosen and at least two of them are offered.
    std::vector<int> rows(const std::vector<Resonance>& offered) const;

    // "Overtones n = 1, 3, 5 (N = 50)" while several are chosen, the button's invitation
    // otherwise.
    std::string button_text(const std::vector<Resonance>& offered) const;
    static constexpr const char* invitation = "Overtones\u2026";
    // "n = 1, 3, 5"
    static std::string harmonics_text(const std::vector<int>& harmonics);
};
