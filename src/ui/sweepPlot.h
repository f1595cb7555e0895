#pragma once
#include <qcustomplot.h>
#include <optional>
#include <vector>

// The sweep plot: the latest sweep's amplitude (left axis, dB) with its phase (right axis,
// degrees) against the frequency in MHz. In a run of several overtones it shows one
// harmonic at a time, chosen by tabs stacked in its top-left corner ("n = 1", "n = 3", ...),
// the chosen one filled in its harmonic's colour.
class SweepPlot {
  public:
    // Builds the plot into `column` of the widget's (empty) layout.
    SweepPlot(QCustomPlot* plot, int column);

    QCPAxisRect* rect() const { return _rect; }
    QCPTextElement* title() const { return _title; }
    QCPGraph* amplitude() const { return _amplitude; }
    QCPGraph* phase() const { return _phase; }

    void clear();
    // The sweep against its frequency grid; whether the curves changed.
    bool show(const std::vector<double>& grid, const std::vector<double>& amplitude,
              const std::vector<double>& phase);
    // A calibration's sweep, which grows section by section from the scan's start.
    bool show_calibration(const std::vector<double>& amplitude, const std::vector<double>& phase);

    // A tab per harmonic (ascending), the first chosen; remove_tabs goes back to none.
    void add_tabs(const std::vector<int>& harmonics);
    void remove_tabs();
    // The position of the harmonic whose sweep is shown; a position without a tab is
    // ignored (false).
    bool choose(std::size_t track);
    std::size_t chosen() const { return _chosen; }
    // The tab under a point of the plot widget.
    std::optional<std::size_t> tab_at(const QPointF& pos) const;
    const std::vector<QCPItemText*>& tabs() const { return _tabs; }

  private:
    void _show_tabs();

    QCustomPlot* _plot;
    QCPAxisRect* _rect = nullptr;
    QCPTextElement* _title = nullptr;
    QCPGraph* _amplitude = nullptr;
    QCPGraph* _phase = nullptr;
    std::vector<int> _harmonics;
    std::vector<QCPItemText*> _tabs;
    std::size_t _chosen = 0;
};
