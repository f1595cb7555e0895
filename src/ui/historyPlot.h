#pragma once
#include "ui/plotData.h"
#include "ui/plotPoints.h"
#include "ui/viewLimits.h"

#include <qcustomplot.h>
#include <QElapsedTimer>
#include <memory>
#include <vector>

struct PlotReference;

// The history plot against the clock. A single resonance: its frequency on the left axis
// and its dissipation on the right one, absolute or (reference on) relative to the
// reference, each in its colour, the views bounded by the sweep's band. Several overtones:
// Δf/n of each harmonic (solid, left axis) and its ΔD (dashed, same colour, right axis)
// against the reference, with a legend naming "n = 1", "n = 3", ... in a row of its own
// between the title and the plot, so that it never hides a curve.
class HistoryPlot {
  public:
    // Builds the plot into the first column of the widget's (empty) layout.
    explicit HistoryPlot(QCustomPlot* plot);
    ~HistoryPlot();

    QCPAxisRect* rect() const { return _rect; }
    QCPTextElement* title() const { return _title; }
    QCPGraph* frequency() const { return _frequency; }
    QCPGraph* dissipation() const { return _dissipation; }
    const ViewLimits& frequency_limits() const { return *_frequency_limits; }
    const ViewLimits& dissipation_limits() const { return *_dissipation_limits; }

    // A single resonance's run: every curve emptied, the overtones' curves gone.
    void start_single();
    // A single resonance's histories, relative to the reference when it is on; whether the
    // picture changed (points, or absolute against relative).
    bool show(const PlotData& data, const PlotReference& reference);
    // The views' bounds of a measurement: the sweep band `grid`, shifted by the reference
    // while it is on.
    void bound(const std::vector<double>& grid, const PlotReference& reference);

    // A run of several overtones (ascending harmonics).
    void start_overtones(const std::vector<int>& harmonics);
    bool overtone_run() const { return !_shifts.empty(); }
    // The overtones' histories; whether the plot is due to be drawn: at once for a rebuilt
    // curve, else once a round (every harmonic has a new sample) or a second after the
    // first sample not drawn yet.
    bool show_overtones(const OvertonePlotData& data);
    // The plot was drawn: the round starts again.
    void drawn();
    const std::vector<QCPGraph*>& overtone_frequencies() const { return _shifts; }
    const std::vector<QCPGraph*>& overtone_dissipations() const { return _losses; }
    QCPLegend* legend() const { return _legend; }

    // Clear Plots: every history curve empty.
    void clear_points();

  private:
    void _end_overtones();
    void _label(bool relative);

    QCustomPlot* _plot;
    QCPAxisRect* _rect = nullptr;
    QCPTextElement* _title = nullptr;
    QCPGraph* _frequency = nullptr;
    QCPGraph* _dissipation = nullptr;  // right axis
    std::unique_ptr<ViewLimits> _frequency_limits, _dissipation_limits;
    bool _drawn_relative = false;             // the last picture was of relative values
    std::vector<QCPGraph*> _shifts, _losses;  // per harmonic: Δf/n and ΔD
    QCPLegend* _legend = nullptr;
    // Overtones whose history gained samples since the plot was last drawn.
    std::vector<bool> _gained;
    QElapsedTimer _waiting_since;  // the first of them
};
