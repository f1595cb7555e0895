#pragma once
#include "analysis/combinedRow.h"
#include "analysis/filmValidity.h"
#include "analysis/physicsSettings.h"

#include <optional>
#include <string>
#include <vector>

// The information window's part of a run that tracks several overtones, over plain values
// so that the texts hold without a window or a run: a compact table with one row per
// tracked harmonic (F, D, Δf/n, ΔD and the Sauerbrey mass against the reference), then the
// film of the run (Δm_A and thickness from the mean Δf/n of the harmonics) and the verdict
// of the validity check.
class OvertoneInformation {
  public:
    static constexpr const char* unknown = "-";

    // The table and the film lines as one rich text. `values` is the latest combined row
    // (none before every harmonic has finished its warm-up: the rows then show "-").
    static std::string text(const std::vector<int>& harmonics,
                            const std::vector<OvertoneRowValues>* values,
                            const ValidityReport* validity, double fundamental_hz,
                            const PhysicsSettings& physics);

    // The film of the mean Δf/n: "Δm_A 123.4 ng/cm²" and "Thickness 1.23 nm".
    struct Film {
        std::string areal_mass;
        std::string thickness;
    };
    static Film film(const std::vector<OvertoneRowValues>& values, double fundamental_hz,
                     const PhysicsSettings& physics);
    // "Sauerbrey: applies" or "Sauerbrey: does not apply (overtones disagree)".
    static std::string verdict(const ValidityReport& report);

    // The reference line of the information window: the run's first combined row until the
    // user sets one.
    static std::string reference_text(bool set_by_user);
};
