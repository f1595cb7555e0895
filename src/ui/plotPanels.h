#pragma once
#include "ui/axisFollow.h"
#include "ui/dateAxis.h"  // the time axes' ticker
#include "ui/historyPlot.h"
#include "ui/markerLines.h"
#include "ui/plotData.h"
#include "ui/sweepPlot.h"
#include "ui/temperaturePlot.h"
#include "ui/viewLimits.h"
#include "ui/welcomeTexts.h"

#include <qcustomplot.h>
#include <QObject>
#include <array>
#include <memory>
#include <vector>

struct PlotReference;

// The three plots of the plot window. `plt` (upper) holds the sweep plot, amplitude with
// the phase on its right axis, beside the temperature plot; `pltB` (lower) holds the
// resonance-frequency plot with the dissipation on its right axis. A second quantity
// shares its plot's x axis and has its own right-hand scale following its own data.
//
// Every redraw brings the curves to the complete arrays (plotPoints.h) and draws again the
// widgets whose curves or views changed. While the user has not
// dragged or zoomed a plot, its axes follow the data; once the user has, the plot shows a
// "Follow data" mark, and a click on it or a double click in the plot hands the axes back
// to the data. The y views of the history plots are bounded by their ViewLimits. Axes
// without data show no tick texts; tick labels are placed by FittingTicker so that they
// never overlap.
class PlotPanels : public QObject {
  public:
    // Builds the plots into the two (empty) widgets, with the welcome texts shown.
    PlotPanels(QCustomPlot* plt, QCustomPlot* pltB, QObject* parent = nullptr);
    ~PlotPanels() override;

    // A new run: the previous run's curves and axes go, and every plot follows the data.
    void start_run();
    // The plotting half of the tick. `grid` is the run's frequency grid (measurement mode).
    // The first call removes the welcome texts for good.
    void redraw(const PlotData& data, const std::vector<double>& grid,
                const PlotReference& reference);
    // Clear Plots: the three history plots become empty until new samples arrive, and
    // lose their marker lines with their points.
    void clear_histories();

    // An event marker: a labelled vertical line at `time_us` (the histories' time stamps)
    // on the frequency and the temperature history plots. Added once per marker, drawn
    // by the next replot; start_run and clear_histories remove the lines.
    void add_marker(double time_us, const QString& text);
    // Draws the markers added since: plots that follow their data reach to the newest.
    void replot() {
        _follow_data();
        _replot();
    }
    using MarkerLine = MarkerLines::Line;
    // The marker lines of one history plot, oldest first.
    std::vector<MarkerLine> marker_lines(QCPAxisRect* rect) const { return _markers.lines(rect); }
    // A run that tracks several overtones: the history plot shows Δf/n of each harmonic
    // (solid, left axis) and its ΔD (dashed, same colour, right axis) against the
    // reference, with a legend naming "n = 1", "n = 3", ...; the sweep plot shows the
    // latest sweep of one harmonic, chosen by the tabs in its top-left corner. start_run()
    // goes back to the single-resonance plots.
    void start_overtone_run(const std::vector<int>& harmonics);
    // The tick of such a run: the history plot is drawn again once a round, when every
    // harmonic has a new sample (or a second after a sample not yet drawn), and at once
    // for any other change of its curves.
    void redraw_overtones(const OvertonePlotData& data);
    bool overtone_run() const { return _history.overtone_run(); }
    // The position (in ascending harmonic order) of the harmonic whose sweep is shown.
    void show_sweep_of(std::size_t track);
    std::size_t sweep_track() const { return _sweep.chosen(); }
    const std::vector<QCPGraph*>& overtone_frequencies() const {
        return _history.overtone_frequencies();
    }
    const std::vector<QCPGraph*>& overtone_dissipations() const {
        return _history.overtone_dissipations();
    }
    const std::vector<QCPItemText*>& sweep_tabs() const { return _sweep.tabs(); }
    QCPLegend* overtone_legend() const { return _history.legend(); }
    // The colour of harmonic n in every plot of a run of several overtones.
    static QColor overtone_colour(int harmonic);

    bool welcome_shown() const { return _welcome.shown(); }
    // Whether the plot's axes follow its data (the user has not taken them over).
    bool following(QCPAxisRect* rect) const;
    // The mark shown while the plot does not follow; a click on it follows again.
    QCPItemText* follow_mark(QCPAxisRect* rect) const;
    // Hands the plot's axes back to its data, as the mark's click does.
    void follow_again(QCPAxisRect* rect);

    // The parts, for the controller and its tests.
    const SweepPlot& sweep_plot() const { return _sweep; }
    const HistoryPlot& history_plot() const { return _history; }
    const TemperaturePlot& temperature_plot() const { return _temperature; }
    QCPAxisRect* sweep_rect() const { return _sweep.rect(); }
    QCPAxisRect* history_rect() const { return _history.rect(); }
    QCPAxisRect* temperature_rect() const { return _temperature.rect(); }
    std::array<QCPAxisRect*, 3> rects() const {
        return {sweep_rect(), history_rect(), temperature_rect()};
    }
    QCPTextElement* sweep_title() const { return _sweep.title(); }
    QCPTextElement* history_title() const { return _history.title(); }
    QCPTextElement* temperature_title() const { return _temperature.title(); }
    QCPGraph* amplitude() const { return _sweep.amplitude(); }
    QCPGraph* phase() const { return _sweep.phase(); }
    QCPGraph* frequency() const { return _history.frequency(); }
    QCPGraph* dissipation() const { return _history.dissipation(); }
    QCPGraph* temperature() const { return _temperature.temperature(); }
    std::array<QCPItemText*, 4> welcome_texts() const { return _welcome.items(); }
    const ViewLimits& frequency_limits() const { return _history.frequency_limits(); }
    const ViewLimits& dissipation_limits() const { return _history.dissipation_limits(); }
    const ViewLimits& temperature_limits() const { return _temperature.limits(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The widgets first: the plots below are built into them.
    static QCustomPlot* _styled(QCustomPlot* plot);
    void _watch_user(QCustomPlot* plot);
    AxisFollow* _follow_of(QCPAxisRect* rect);
    const AxisFollow* _follow_of(QCPAxisRect* rect) const;
    void _follow_data();
    void _follow(QCPAxisRect* rect);
    void _refit_ticks(QCustomPlot* plot);
    void _replot();
    // The ranges of the four axes of each plot, in the order of rects().
    using Views = std::array<std::array<QCPRange, 4>, 3>;
    Views _views() const;
    // Whether a plot of the widget changed its view between the two.
    bool _moved(const Views& before, const Views& after, const QCustomPlot* plot) const;

    QCustomPlot* _plt;
    QCustomPlot* _pltB;
    SweepPlot _sweep;
    HistoryPlot _history;
    WelcomeTexts _welcome;
    TemperaturePlot _temperature;
    std::array<AxisFollow, 3> _follows;  // in the order of rects()
    MarkerLines _markers;
    QCPAxisRect* _pressed_rect = nullptr;
};
