#pragma once
#include <string>
#include <vector>

// The reference of the history plots and of the current values, and the rule of the
// Set/Reset Reference press, which switches between absolute values and values relative
// to the newest sample. While the reference is on, the history views are bounded by the
// sweep band shifted by the reference. The controller keeps these fields as its own
// members of the same meaning (`_reference_flag`, `_reference_value_frequency`, ...).
struct PlotReference {
    enum class Outcome { unchanged, set, reset };

    bool on = false;
    double frequency = 0;
    double dissipation = 0;
    // Shown after the captions of the information window's reference labels.
    std::string frequency_text = "not set";
    std::string dissipation_text = "not set";
    // The y bounds of the frequency and dissipation views while on: first and last
    // entries (empty when the run has no grid).
    std::vector<double> frequency_bounds;
    std::vector<double> dissipation_bounds;

    // The press. Histories are newest first. Nothing happens while the newest frequency
    // is NaN (warm-up, right after Clear) or when the dissipation history holds no number
    // at all. Writes the press's console line.
    Outcome press(const std::vector<double>& frequencies, const std::vector<double>& dissipations,
                  const std::vector<double>& grid);

    // Set/Reset Reference and Clear Plots share this rule: a history whose newest place is
    // NaN has nothing to refer to or to clear yet.
    static bool has_newest(const std::vector<double>& history);
};
