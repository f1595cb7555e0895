#pragma once
#include "analysis/filmAnalysis.h"
#include "core/combinedReading.h"

#include <optional>
#include <string>

class QLabel;

// The information window's rows of the viscoelastic film of the latest combined row, under
// the Sauerbrey rows: the areal mass (ng/cm²) and the thickness at the film's density (nm),
// |G*_3|ρ, G′_3 and G″_3 at that density and the loss angle φ, each with its 1σ where the
// noise of the shifts is known; or the row's "not solved: " and why. Over plain values
// (`text`), so that the text holds without a window or a run; `show` fills the label.
class FilmSolutionPanel {
  public:
    static constexpr const char* unknown = "-";

    // "Viscoelastic film (power law, 3.5_3)", the rows' caption.
    static std::string caption(const FilmAnalysis& analysis);
    static std::string text(const CombinedReading& reading, const FilmAnalysis& analysis);
    // Hidden without an analysis or before the run's first combined row.
    static void show(QLabel* label, const std::optional<CombinedReading>& reading,
                     const std::optional<FilmAnalysis>& analysis);
};
