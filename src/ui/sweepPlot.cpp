/*
 * Draws one sweep as two curves over a shared frequency axis and keeps the column of harmonic tabs
 * laid over it. Curve data and tabs are independent: choose() only records a position and
 * recolours the tabs, while the curves change through show(), show_calibration() and clear(). The
 * tabs rest on _harmonics and _tabs running in parallel, with _chosen an index into both.
 */
#include "ui/sweepPlot.h"

#include "common/constants.h"
#include "ui/plotPoints.h"
#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

SweepPlot::SweepPlot(QCustomPlot* plot, int column) : _plot(plot) {
    _rect = PlotStyle::add_plot(plot, column, PlotTexts::title_sweep, PlotTexts::title_sweep_pt,
                                &_title);
    QCPAxis* frequency = _rect->axis(QCPAxis::atBottom);
    PlotStyle::label_axis(frequency, PlotTexts::frequency_axis, std::nullopt);
    PlotStyle::number_ticks(frequency, PlotTexts::frequency_axis_scale);
    PlotStyle::label_axis(_rect->axis(QCPAxis::atLeft), PlotTexts::amplitude_axis,
                          PlotStyle::amplitude_c);
    PlotStyle::label_axis(_rect->axis(QCPAxis::atRight), PlotTexts::phase_axis, PlotStyle::phase_c);
    _amplitude =
        PlotStyle::add_curve(frequency, _rect->axis(QCPAxis::atLeft), PlotStyle::amplitude_c);
    _phase = PlotStyle::add_curve(frequency, _rect->axis(QCPAxis::atRight), PlotStyle::phase_c);
}

void SweepPlot::clear() {
    _amplitude->data()->clear();
    _phase->data()->clear();
}

bool SweepPlot::show(const std::vector<double>& grid, const std::vector<double>& amplitude,
                     const std::vector<double>& phase) {
    // Both curves must be updated, so the amplitude's result is kept first: with
    // "amplitude_changed ||" in front, a changed amplitude would skip the phase curve.
    const bool amplitude_changed = PlotPoints::show_curve(_amplitude, grid, amplitude);
    return PlotPoints::show_curve(_phase, grid, phase) || amplitude_changed;
}

bool SweepPlot::show_calibration(const std::vector<double>& amplitude,
                                 const std::vector<double>& phase) {
    // The calibration brings no grid, so point i lies at the scan's start plus i steps. The grid
    // is as long as the amplitude, and so covers only the sections measured so far.
    std::vector<double> grid(amplitude.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = double(Constants::calibration_frequency_start) +
                  double(i) * double(Constants::calib_fStep);
    return show(grid, amplitude, phase);
}

// Needs the earlier tabs gone (remove_tabs): _harmonics is replaced while _tabs is appended to,
// and _show_tabs pairs them by index.
void SweepPlot::add_tabs(const std::vector<int>& harmonics) {
    _harmonics = harmonics;
    _chosen = 0;
    for (int n : harmonics) {
        QCPItemText* tab =
            PlotStyle::add_box(_plot, QString("n = %1").arg(n), QMargins(6, 2, 6, 2));
        tab->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Stacked in the top-left corner, where the sweep's skirts leave room.
        if (_tabs.empty()) {
            tab->position->setType(QCPItemPosition::ptAxisRectRatio);
            tab->position->setAxisRect(_rect);
            tab->position->setCoords(0.0, 0.0);
        } else {
            // Each further tab hangs from the one before, so only the first is tied to the axis
            // rect and the whole stack moves with it.
            tab->position->setParentAnchor(_tabs.back()->bottomLeft);
            tab->position->setCoords(0, 1);
        }
        _tabs.push_back(tab);
    }
    _show_tabs();
}

void SweepPlot::remove_tabs() {
    // The plot owns the items and removeItem deletes them, so the pointers are dropped straight
    // after.
    for (QCPItemText* tab : _tabs) _plot->removeItem(tab);
    _tabs.clear();
    _harmonics.clear();
}

// `track` is a position, not an overtone number: with tabs for 1, 3 and 5, track 2 is n = 5 and
// track 3 is refused.
bool SweepPlot::choose(std::size_t track) {
    if (track >= _tabs.size()) return false;
    _chosen = track;
    _show_tabs();
    return true;
}

// Sets colours only; they appear at the plot's next replot, which is left to the caller.
void SweepPlot::_show_tabs() {
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        const QColor colour = PlotStyle::overtone_colour(_harmonics[i]);
        const bool shown = i == _chosen;
        _tabs[i]->setBrush(QBrush(shown ? colour : PlotStyle::mark_background));
        _tabs[i]->setColor(shown ? QColor(Qt::black) : colour);
    }
}

std::optional<std::size_t> SweepPlot::tab_at(const QPointF& pos) const {
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        // selectTest gives a negative distance for no hit; false lets it test tabs that aren't
        // selectable. A point within reach of two tabs goes to the upper one.
        const double distance = _tabs[i]->selectTest(pos, false);
        if (distance >= 0 && distance < _plot->selectionTolerance()) return i;
    }
    return std::nullopt;
}
