#pragma once
#include "ui/plotData.h"

#include <qcustomplot.h>
#include <vector>

// The QCM-D "fingerprint" of a run of several overtones: ΔD_n (in 1e-06) against −Δf_n/n
// (Hz) of every sample since the reference, one curve per harmonic in its colour, as the
// history plot draws them. A rigid film runs along the x axis; a soft or viscous one rises
// off it, the more the softer, and harmonics that part from each other show a film
// Sauerbrey's relation does not describe.
class FingerprintPlot {
  public:
    static constexpr const char* title = "\u0394D against \u2212\u0394f/n";
    static constexpr const char* x_caption = "\u2212\u0394f/n (Hz)";
    static constexpr const char* y_caption = "\u0394D (e-06)";

    // Builds the plot into the (empty) layout of the widget.
    explicit FingerprintPlot(QCustomPlot* plot);

    // A new run of several overtones (ascending harmonics): a curve each, no points.
    void start(const std::vector<int>& harmonics);
    // The histories against each harmonic's reference; nothing before the reference, or
    // before `shown_after` (Clear Plots). The axes follow the points. Drawn by the caller.
    void show(const OvertonePlotData& data);

    QCPAxisRect* rect() const { return _rect; }
    const std::vector<QCPCurve*>& curves() const { return _curves; }

  private:
    QCustomPlot* _plot;
    QCPAxisRect* _rect = nullptr;
    QCPTextElement* _title = nullptr;
    std::vector<QCPCurve*> _curves;  // ascending harmonic
};
