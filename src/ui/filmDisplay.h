#pragma once
#include "analysis/filmValidity.h"
#include "analysis/physicsSettings.h"

#include <optional>
#include <string>
#include <vector>

// What the information window shows about the load on the crystal while values are relative
// to a reference: the rich texts of its labels, captions included, and the style of the
// validity label. The rows of the total mass and of the liquid exist only when the user gave
// an electrode area or a liquid, so that they never show a number computed from a guess.
struct FilmView {
    std::string areal_mass;
    std::string thickness;
    std::optional<std::string> total_mass;
    std::string validity;
    std::string validity_style;
    std::optional<std::string> liquid_frequency;
    std::optional<std::string> liquid_dissipation;
};

// Turns the shifts against the reference into the film rows of the information window, over
// plain values so that the texts hold without a window or a run. `shifts` holds one entry per
// tracked harmonic (Δf_n in Hz, not yet divided by n, and ΔD_n); a run of one resonance
// gives one. With several harmonics the film is the one of the mean Δf_n / n and the liquid
// rows compare the lowest harmonic.
class FilmDisplay {
  public:
    // Shown for a value that is not known: no reference, or a current value that is NaN.
    static constexpr const char* unknown = "-";
    // Below this |Δf_n / n| the verdict waits: right after Set Reference the shifts are the
    // noise of the averages, and their ratio says nothing about the film.
    static constexpr double smallest_judged_shift_hz = 10.0;
    static constexpr const char* too_small = "shift too small to judge";

    static FilmView view(double fundamental_hz, const std::vector<OvertoneShift>& shifts,
                         const PhysicsSettings& physics);
    // Without a reference (or before the run knows its resonance): every value unknown, the
    // same rows as `view` would show; `harmonic` names the liquid rows' harmonic.
    static FilmView without_reference(const PhysicsSettings& physics, int harmonic = 1);

    // "does not apply (dissipation too high, overtones disagree)", or "applies".
    static std::string verdict(const ValidityReport& report);
    // The liquid rows' caption: "Water" for NewtonianLiquid::water_20c(), "Liquid" for any
    // other (short: the rows must fit the information window's width).
    static std::string liquid_name(const NewtonianLiquid& liquid);
};
