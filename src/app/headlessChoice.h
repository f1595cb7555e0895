#pragma once
#include "common/constants.h"

#include <optional>
#include <string>
#include <vector>

// What a run without windows asks the Worker for, chosen the way the control window's
// lists would offer it. The windows only ever offer listed choices; a command line can
// hold anything, so a choice that is not listed is refused here rather than replaced by
// a default behind the user's back.
class HeadlessChoice {
  public:
    struct Outcome {
        std::optional<std::string> value;    // what to hand to the Worker (may be none)
        std::optional<std::string> refusal;  // why the run cannot start
    };

    // The port given, or else the first of the port list (the replay, then the simulated
    // device, then the ports found, as the list orders them). A given port that is not
    // listed goes to the Worker, which refuses it with its own lines.
    static Outcome port(const std::optional<std::string>& given,
                        const std::vector<std::string>& listed);

    // Measurement: a listed resonance (compared as a number, so "4995000" picks
    // 4995000.0), by default the fundamental, the last of the list. An unreadable list
    // (no calibration yet) leaves the choice to the Worker, which refuses the run with its
    // own lines. Calibration: one of the two crystal types, which has to be given.
    static Outcome speed(SourceType source, const std::optional<std::string>& given,
                         const std::optional<std::vector<std::string>>& listed);

    // The peak-file rows of the harmonics `given` ("1,3,5" or "all") on a crystal whose
    // calibration lists `calibrated` resonances (the odd harmonics from 1 up), ascending
    // and once each; a harmonic the crystal does not have is refused by name.
    struct Rows {
        std::vector<int> rows;
        std::optional<std::string> refusal;
    };
    static Rows overtones(const std::string& given, std::size_t calibrated);
    // The refusal of a mean length outside 1..50.
    static std::optional<std::string> average(int sweeps);
};
