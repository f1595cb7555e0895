#pragma once
#include "analysis/combinedRow.h"

#include <string>
#include <vector>

// The information window's table of a run that tracks several overtones, over plain values
// so that the text holds without a window or a run: one row per tracked harmonic with F, D,
// Δf/n, ΔD and the Sauerbrey mass against the reference. The film of the run (Δm_A,
// thickness and the verdict of the validity check) goes into the film rows (FilmDisplay).
class OvertoneInformation {
  public:
    static constexpr const char* unknown = "-";

    // `values` is the latest combined row (none before every harmonic has finished its
    // warm-up: the rows then show "-").
    static std::string text(const std::vector<int>& harmonics,
                            const std::vector<OvertoneRowValues>* values);

    // The reference line of the information window: the run's first combined row until the
    // user sets one.
    static std::string reference_text(bool set_by_user);
};
