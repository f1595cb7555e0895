#pragma once
#include "common/constants.h"
#include "ui/dateAxis.h"
#include "ui/viewLimits.h"

#include <qcustomplot.h>
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <array>
#include <limits>
#include <memory>
#include <vector>

struct PlotReference;
class Worker;

// What one tick draws, as the Worker holds it after draining its channels.
struct PlotData {
    SourceType source = SourceType::serial;
    std::vector<double> amplitude, phase;  // latest sweep, dB and degrees
    // Histories, newest first, NaN where unfilled: time stamps (microseconds of local
    // wall-clock time) with frequency, dissipation and temperature. In calibration mode
    // t3/d3 hold the outcome pair, which is no temperature.
    std::vector<double> t1, d1, t2, d2, t3, d3;

    // One copy of each of the Worker's arrays.
    static PlotData read(const Worker& worker);
    // The newest entry of a history, NaN when it has none.
    static double newest(const std::vector<double>& history);
};

// What one tick draws of a run that tracks several overtones (plotOvertones.cpp).
struct OvertonePlotData {
    struct Track {
        int harmonic = 1;
        // Histories, newest first as the Worker holds them.
        std::vector<double> time, frequency, dissipation;
        // The latest sweep and its frequency grid.
        std::vector<double> amplitude, phase, grid;
        // The reference of the harmonic (NaN until the run's first combined row).
        double reference_frequency = std::numeric_limits<double>::quiet_NaN();
        double reference_dissipation = std::numeric_limits<double>::quiet_NaN();
    };
    std::vector<Track> tracks;  // ascending harmonic
    // The temperature of the lowest harmonic's sweeps: every overtone reads the same sensor.
    std::vector<double> temperature_time, temperature;
    // Samples taken at or before this time stamp are not drawn (Clear Plots).
    double shown_after = -std::numeric_limits<double>::infinity();

    static OvertonePlotData read(const Worker& worker);
};

// The three plots of the plot window. `plt` (upper) holds the sweep plot, amplitude with
// the phase on its right axis, beside the temperature plot; `pltB` (lower) holds the
// resonance-frequency plot with the dissipation on its right axis. A second quantity
// shares its plot's x axis and has its own right-hand scale following its own data.
//
// Every redraw replaces the curves from the complete arrays. While the user has not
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
    struct MarkerLine {
        QCPItemStraightLine* line;
        QCPItemText* label;
    };
    // The marker lines of one history plot, oldest first.
    std::vector<MarkerLine> marker_lines(QCPAxisRect* rect) const;
    // A run that tracks several overtones (plotOvertones.cpp): the history plot shows Δf/n
    // of each harmonic (solid, left axis) and its ΔD (dashed, same colour, right axis)
    // against the reference, with a legend naming "n = 1", "n = 3", ...; the sweep plot
    // shows the latest sweep of one harmonic, chosen by the tabs in its top-left corner.
    // start_run() goes back to the single-resonance plots.
    void start_overtone_run(const std::vector<int>& harmonics);
    void redraw_overtones(const OvertonePlotData& data);
    bool overtone_run() const { return !_overtone_frequency.empty(); }
    // The position (in ascending harmonic order) of the harmonic whose sweep is shown.
    void show_sweep_of(std::size_t track);
    std::size_t sweep_track() const { return _sweep_track; }
    const std::vector<QCPGraph*>& overtone_frequencies() const { return _overtone_frequency; }
    const std::vector<QCPGraph*>& overtone_dissipations() const { return _overtone_dissipation; }
    const std::vector<QCPItemText*>& sweep_tabs() const { return _sweep_tabs; }
    QCPLegend* overtone_legend() const { return _legend; }
    // The colour of harmonic n in every plot of a run of several overtones.
    static QColor overtone_colour(int harmonic);

    bool welcome_shown() const { return _text1 != nullptr; }
    // Whether the plot's axes follow its data (the user has not taken them over).
    bool following(QCPAxisRect* rect) const { return !_user_ranged.contains(rect); }
    // The mark shown while the plot does not follow; a click on it follows again.
    QCPItemText* follow_mark(QCPAxisRect* rect) const { return _follow_marks.value(rect); }
    // Hands the plot's axes back to its data, as the mark's click does.
    void follow_again(QCPAxisRect* rect);

    // The parts, for the controller and its tests.
    QCPAxisRect* sweep_rect() const { return _sweep_rect; }
    QCPAxisRect* history_rect() const { return _history_rect; }
    QCPAxisRect* temperature_rect() const { return _temperature_rect; }
    std::array<QCPAxisRect*, 3> rects() const {
        return {_sweep_rect, _history_rect, _temperature_rect};
    }
    QCPTextElement* sweep_title() const { return _sweep_title; }
    QCPTextElement* history_title() const { return _history_title; }
    QCPTextElement* temperature_title() const { return _temperature_title; }
    QCPGraph* amplitude() const { return _plt0; }
    QCPGraph* phase() const { return _plt1; }
    QCPGraph* frequency() const { return _plt2; }
    QCPGraph* dissipation() const { return _plt3; }
    QCPGraph* temperature() const { return _plt4; }
    std::array<QCPItemText*, 4> welcome_texts() const { return {_text1, _text2, _text3, _text4}; }
    const ViewLimits& frequency_limits() const { return *_frequency_limits; }
    const ViewLimits& dissipation_limits() const { return *_dissipation_limits; }
    const ViewLimits& temperature_limits() const { return *_temperature_limits; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _configure_plot();
    QCPAxisRect* _add_plot(QCustomPlot* plot, int column, const char* title, int title_pt,
                           QCPTextElement** title_element);
    void _add_follow_mark(QCPAxisRect* rect);
    void _add_welcome_texts();
    void _layout_welcome_texts();
    void _remove_welcome_texts();
    void _set_history_labels(bool relative);
    void _draw_sweep(const PlotData& data, const std::vector<double>& grid);
    void _set_view_limits(const std::vector<double>& grid, const PlotReference& reference);
    void _follow_data();
    void _show_follow_state();
    void _watch_user(QCustomPlot* plot);
    void _take_over(QCPAxisRect* rect);
    void _refit_ticks(QCustomPlot* plot);
    void _replot();
    void _remove_markers();
    void _keep_newest_marker_in_view(QCPAxisRect* rect);
    void _place_marker_labels(QCustomPlot* plot);
    void _end_overtone_run();
    void _show_sweep_tabs();
    bool _press_sweep_tab(QCustomPlot* plot, const QPointF& pos);

    QCustomPlot* _plt;
    QCustomPlot* _pltB;
    QCPAxisRect* _sweep_rect = nullptr;
    QCPAxisRect* _history_rect = nullptr;
    QCPAxisRect* _temperature_rect = nullptr;
    QCPTextElement* _sweep_title = nullptr;
    QCPTextElement* _history_title = nullptr;
    QCPTextElement* _temperature_title = nullptr;
    QCPGraph* _plt0 = nullptr;        // amplitude
    QCPGraph* _plt1 = nullptr;        // phase, right axis of the sweep plot
    QCPGraph* _plt2 = nullptr;        // resonance frequency
    QCPGraph* _plt3 = nullptr;        // dissipation, right axis of the frequency plot
    QCPGraph* _plt4 = nullptr;        // temperature
    QSharedPointer<DateAxis> _xaxis;  // time axis of the frequency plot
    QCPAxis* _yaxis = nullptr;        // its left axis
    QCPItemText* _text1 = nullptr;
    QCPItemText* _text2 = nullptr;
    QCPItemText* _text3 = nullptr;
    QCPItemText* _text4 = nullptr;
    std::unique_ptr<ViewLimits> _frequency_limits, _dissipation_limits, _temperature_limits;
    QSet<QCPAxisRect*> _user_ranged;  // plots whose range the user has taken over
    QHash<QCPAxisRect*, QCPItemText*> _follow_marks;
    QCPAxisRect* _pressed_rect = nullptr;
    struct PlacedMarker {
        QCPAxisRect* rect;
        MarkerLine items;
    };
    std::vector<PlacedMarker> _markers;
    int _markers_added = 0;  // since the last removal: staggers the labels
    // A run of several overtones: two graphs per harmonic, the legend, the sweep tabs.
    std::vector<int> _harmonics;
    std::vector<QCPGraph*> _overtone_frequency, _overtone_dissipation;
    std::vector<QCPItemText*> _sweep_tabs;
    QCPLegend* _legend = nullptr;
    std::size_t _sweep_track = 0;
};
