#pragma once
#include "core/combinedReading.h"

#include <optional>
#include <string>

class QLabel;

// The information window's rows of the baseline's stability: per harmonic a green (stable),
// amber (settling: not yet a whole window) or red (unstable) verdict with its figures, the
// drift of f_n / n with its standard error, the noise, and the same of D_n in millionths;
// above them the window and the limits. Over plain values (`text`), so that the text holds
// without a window or a run; `show` fills the window's label.
class StabilityPanel {
  public:
    static constexpr const char* unknown = "-";
    static constexpr const char* green = "#008000";
    static constexpr const char* amber = "#d08000";
    static constexpr const char* red = "#c00000";
    // An invisible break (zero-width space) between a drift and its ± error: where the
    // window is too narrow for the whole figure, the error goes below it in its cell rather
    // than the table past the window's edge.
    static constexpr const char* error_break = "&#8203;";

    static std::string text(const CombinedReading& reading);
    // The label shows the reading's stability, or is hidden while there is none (before a
    // run's first combined row).
    static void show(QLabel* label, const std::optional<CombinedReading>& reading);
};
