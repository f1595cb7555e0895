// The plot panels of a run that tracks several overtones: Δf/n and ΔD of every harmonic in
// the history plot, the sweep of one harmonic at a time in the sweep plot.
#include "core/worker.h"
#include "ui/plotPanels.h"
#include "ui/plotPoints.h"
#include "ui/plotTexts.h"

#include <algorithm>
#include <cmath>

namespace {

const QColor foreground(150, 150, 150);
const QColor title_colour(200, 200, 200);
const QColor tab_background(14, 28, 32, 220);
const QColor legend_background(14, 28, 32, 200);

// Each harmonic keeps its colour whatever else is tracked; bright on the dark background
// and apart from one another.
QColor colour_of(int harmonic) {
    switch (harmonic) {
        case 1:
            return QColor("#ff5a5a");
        case 3:
            return QColor("#ffb020");
        case 5:
            return QColor("#4dd0ff");
        case 7:
            return QColor("#7ee070");
        default:
            return QColor("#d58cff");
    }
}

QString harmonic_name(int harmonic) {
    return QString("n = %1").arg(harmonic);
}

// A history as the graph's points: (value - reference) × scale, from the samples after
// `shown_after` only; nothing before the reference is known.
PlotPoints::Change set_shifts(QCPGraph* graph, const std::vector<double>& t,
                              const std::vector<double>& y, double reference, double scale,
                              double shown_after) {
    if (!std::isfinite(reference)) {
        const bool had = !graph->data()->isEmpty();
        graph->data()->clear();
        return had ? PlotPoints::Change::rebuilt : PlotPoints::Change::none;
    }
    return PlotPoints::show_history(graph, t, y, reference, scale, shown_after);
}

}  // namespace

QColor PlotPanels::overtone_colour(int harmonic) {
    return colour_of(harmonic);
}

OvertonePlotData OvertonePlotData::read(const Worker& worker) {
    OvertonePlotData data;
    const auto combined = worker.latest_combined();
    const std::vector<TrackedResonance>& tracked = worker.tracked();
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        Track track;
        track.harmonic = tracked[i].harmonic;
        track.time = worker.history(i, Worker::HistoryValue::time);
        // The resonance model's values, those of the combined log and its reference.
        track.frequency = worker.history(i, Worker::HistoryValue::series_frequency);
        track.dissipation = worker.history(i, Worker::HistoryValue::model_dissipation);
        const SweepArray amplitude = worker.amplitude_of(i);
        const SweepArray phase = worker.phase_of(i);
        track.amplitude.assign(amplitude.begin(), amplitude.end());
        track.phase.assign(phase.begin(), phase.end());
        // The band of the latest sweep: it follows the resonance.
        const SweepArray grid = worker.grid_of(i);
        track.grid.resize(track.amplitude.size());
        for (std::size_t k = 0; k < track.grid.size(); ++k)
            track.grid[k] =
                k < grid.size() ? grid[k] : tracked[i].start_hz + double(k) * tracked[i].step_hz;
        // The combined row holds each harmonic's value and its shift from the reference.
        if (combined)
            for (const OvertoneRowValues& v : combined->values)
                if (v.harmonic == track.harmonic) {
                    track.reference_frequency =
                        v.frequency_hz - v.normalised_shift_hz * double(v.harmonic);
                    track.reference_dissipation = v.dissipation - v.dissipation_shift;
                }
        data.tracks.push_back(std::move(track));
    }
    if (!tracked.empty()) {
        data.temperature_time = worker.history(0, Worker::HistoryValue::time);
        data.temperature = worker.history(0, Worker::HistoryValue::temperature);
    }
    return data;
}

void PlotPanels::start_overtone_run(const std::vector<int>& harmonics) {
    start_run();
    _harmonics = harmonics;
    _sweep_track = 0;
    _gained.assign(harmonics.size(), false);
    QCPAxis* time = _history_rect->axis(QCPAxis::atBottom);
    QCPAxis* right = _history_rect->axis(QCPAxis::atRight);
    _plt2->setVisible(false);
    _plt3->setVisible(false);

    // The legend takes a row of its own between the title and the plot, so that it never
    // hides a curve.
    _legend = new QCPLegend;
    _pltB->plotLayout()->insertRow(1);
    _pltB->plotLayout()->addElement(1, 0, _legend);
    _pltB->plotLayout()->setRowStretchFactor(1, 0.001);
    _legend->setLayer("legend");
    _legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    _legend->setWrap(int(harmonics.size()));
    _legend->setBrush(QBrush(legend_background));
    _legend->setBorderPen(Qt::NoPen);
    _legend->setTextColor(title_colour);
    _legend->setIconSize(20, 10);
    _legend->setColumnSpacing(12);
    _legend->setMargins(QMargins(6, 1, 6, 1));
    _legend->setMaximumSize(QWIDGETSIZE_MAX, 24);

    for (int n : harmonics) {
        QCPGraph* shift = _pltB->addGraph(time, _yaxis);
        shift->setPen(QPen(colour_of(n), 1.5));
        shift->setName(harmonic_name(n));
        shift->addToLegend(_legend);
        QCPGraph* loss = _pltB->addGraph(time, right);
        loss->setPen(QPen(colour_of(n), 1.2, Qt::DashLine));
        loss->setName(harmonic_name(n) + " ΔD");
        // The legend names each harmonic once, by its solid line.
        loss->removeFromLegend(_legend);
        _overtone_frequency.push_back(shift);
        _overtone_dissipation.push_back(loss);

        auto* tab = new QCPItemText(_plt);
        tab->setClipToAxisRect(false);
        tab->setText(harmonic_name(n));
        tab->setPadding(QMargins(6, 2, 6, 2));
        tab->setPen(QPen(foreground));
        tab->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Stacked in the top-left corner, where the sweep's skirts leave room.
        if (_sweep_tabs.empty()) {
            tab->position->setType(QCPItemPosition::ptAxisRectRatio);
            tab->position->setAxisRect(_sweep_rect);
            tab->position->setCoords(0.0, 0.0);
        } else {
            tab->position->setParentAnchor(_sweep_tabs.back()->bottomLeft);
            tab->position->setCoords(0, 1);
        }
        _sweep_tabs.push_back(tab);
    }
    QFont font = _yaxis->labelFont();
    font.setPointSize(PlotTexts::axis_label_pt);
    _yaxis->setLabel(QString::fromUtf8(PlotTexts::overtone_shift_axis));
    _yaxis->setLabelColor(title_colour);
    _yaxis->setLabelFont(font);
    right->setLabel(QString::fromUtf8(PlotTexts::overtone_dissipation_axis));
    right->setLabelColor(title_colour);
    right->setLabelFont(font);
    _history_title->setText(QString::fromUtf8(PlotTexts::title_overtones));
    // No band bounds the shifts; a flat history still spans a readable extent.
    const double none = std::numeric_limits<double>::quiet_NaN();
    _frequency_limits->set({none, none, 2.0, none});
    _dissipation_limits->set({none, none, 1e-07, none});
    _temperature_limits->set({-10.0, 50.0, 0.5, {}});
    _show_sweep_tabs();
    _replot();
}

void PlotPanels::_end_overtone_run() {
    if (_harmonics.empty() && !_legend) return;
    for (const auto* graphs : {&_overtone_frequency, &_overtone_dissipation})
        for (QCPGraph* graph : *graphs) _pltB->removeGraph(graph);
    _overtone_frequency.clear();
    _overtone_dissipation.clear();
    for (QCPItemText* tab : _sweep_tabs) _plt->removeItem(tab);
    _sweep_tabs.clear();
    if (_legend) {
        _pltB->plotLayout()->remove(_legend);
        _pltB->plotLayout()->simplify();
        _legend = nullptr;
    }
    _harmonics.clear();
    _plt2->setVisible(true);
    _plt3->setVisible(true);
    _history_title->setText(QString::fromUtf8(PlotTexts::title_history));
    // The single run's labels and colours come back with its first redraw.
}

void PlotPanels::show_sweep_of(std::size_t track) {
    if (track >= _sweep_tabs.size()) return;
    _sweep_track = track;
    _show_sweep_tabs();
    _replot();
}

void PlotPanels::_show_sweep_tabs() {
    for (std::size_t i = 0; i < _sweep_tabs.size(); ++i) {
        const QColor colour = colour_of(_harmonics[i]);
        const bool shown = i == _sweep_track;
        _sweep_tabs[i]->setBrush(QBrush(shown ? colour : tab_background));
        _sweep_tabs[i]->setColor(shown ? QColor(Qt::black) : colour);
    }
}

bool PlotPanels::_press_sweep_tab(QCustomPlot* plot, const QPointF& pos) {
    if (plot != _plt) return false;
    for (std::size_t i = 0; i < _sweep_tabs.size(); ++i) {
        const double distance = _sweep_tabs[i]->selectTest(pos, false);
        if (distance >= 0 && distance < plot->selectionTolerance()) {
            show_sweep_of(i);
            return true;
        }
    }
    return false;
}

// The history plot holds two wide antialiased curves per harmonic, and drawing them is
// most of a tick's cost. The harmonics are swept in turn, one new sample each per round,
// and on a history of thousands of samples a single one moves the curves by a fraction
// of a pixel: the plot is drawn again once every harmonic has a new sample (or a second
// after the first that is not drawn yet), at once for anything else that changed it.
// What it shows then is what drawing at every tick would show at that moment.
void PlotPanels::redraw_overtones(const OvertonePlotData& data) {
    using PlotPoints::Change;
    const Views before = _views();
    bool upper = welcome_shown(), lower = welcome_shown();
    _remove_welcome_texts();
    _gained.resize(_overtone_frequency.size(), false);
    const bool waiting = std::find(_gained.begin(), _gained.end(), true) != _gained.end();
    for (std::size_t i = 0; i < data.tracks.size() && i < _overtone_frequency.size(); ++i) {
        const OvertonePlotData::Track& t = data.tracks[i];
        const Change shift =
            set_shifts(_overtone_frequency[i], t.time, t.frequency, t.reference_frequency,
                       1.0 / double(t.harmonic), data.shown_after);
        const Change loss = set_shifts(_overtone_dissipation[i], t.time, t.dissipation,
                                       t.reference_dissipation, 1.0, data.shown_after);
        if (shift == Change::rebuilt || loss == Change::rebuilt)
            lower = true;
        else if (shift == Change::appended || loss == Change::appended)
            _gained[i] = true;
    }
    if (_sweep_track < data.tracks.size()) {
        const OvertonePlotData::Track& shown = data.tracks[_sweep_track];
        upper |= PlotPoints::show_curve(_plt0, shown.grid, shown.amplitude);
        upper |= PlotPoints::show_curve(_plt1, shown.grid, shown.phase);
    }
    upper |= set_shifts(_plt4, data.temperature_time, data.temperature, 0.0, 1.0,
                        data.shown_after) != Change::none;
    _follow_data();

    const Views after = _views();
    for (std::size_t r = 0; r < after.size(); ++r)
        if (rects()[r]->parentPlot() == _plt && after[r] != before[r]) upper = true;
    const bool gained = std::find(_gained.begin(), _gained.end(), true) != _gained.end();
    if (gained && !waiting) _waiting_since.start();
    const bool round = std::find(_gained.begin(), _gained.end(), false) == _gained.end();
    if (gained && (round || _waiting_since.elapsed() >= 1000)) lower = true;
    if (upper) _plt->replot();
    if (lower) {
        _pltB->replot();
        std::fill(_gained.begin(), _gained.end(), false);
    }
}
