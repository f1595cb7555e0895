#pragma once
#include "core/finishedRun.h"

#include <memory>
#include <string>
#include <vector>

class QCustomPlot;

// The figures of a finished measurement, drawn from its combined log without any window:
// the frequency shifts Δf_n/n, the bandwidth shifts ΔΓ_n/n (Hz, both from the table
// CombinedExport reads) and the temperature against the log's relative time, each with
// the run's event markers as labelled vertical lines. Each figure is saved as PNG (at
// `dpi`), SVG and PDF in `directory` (created when missing), named after the log:
// "<log stem>_frequency.png", "_bandwidth", "_temperature". Needs a QApplication (the
// offscreen platform will do). std::runtime_error naming the file when one cannot be
// written; CombinedExportError when the log cannot be read. The harmonics' legend stands in
// a row above the curves, so that it hides neither a curve nor a marker's label.
class RunFigures {
  public:
    // 1366 x 768 screens: a figure as wide as a plot window beside the others.
    static constexpr int width = 1000, height = 560;

    enum class Figure { frequency, bandwidth, temperature };

    // The files written.
    static std::vector<std::string> save(const FinishedRun& run, const std::string& directory,
                                         int dpi);
    // One figure, drawn at the figures' size, as save() writes it.
    static std::unique_ptr<QCustomPlot> draw(const FinishedRun& run, Figure figure);
};
