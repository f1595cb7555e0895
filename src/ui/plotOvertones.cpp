// The plot panels of a run that tracks several overtones: Δf/n and ΔD of every harmonic in
// the history plot, the sweep of one harmonic at a time in the sweep plot.
#include "core/worker.h"
#include "ui/plotPanels.h"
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

// A history, newest first, as the graph's points oldest first: (value - reference) ×
// scale, from the samples after `shown_after` only; nothing before the reference is known.
void set_shifts(QCPGraph* graph, const std::vector<double>& t, const std::vector<double>& y,
                double reference, double scale, double shown_after) {
    QVector<QCPGraphData> points;
    if (std::isfinite(reference)) {
        const std::size_t n = std::min(t.size(), y.size());
        points.reserve(int(n));
        for (std::size_t i = n; i-- > 0;)
            if (std::isfinite(t[i]) && t[i] > shown_after)
                points.append(QCPGraphData(t[i], (y[i] - reference) * scale));
    }
    const bool sorted =
        std::is_sorted(points.begin(), points.end(), qcpLessThanSortKey<QCPGraphData>);
    graph->data()->set(points, sorted);
}

void set_sweep(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) {
        graph->data()->clear();
        return;
    }
    QVector<QCPGraphData> points(int(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) points[int(i)] = QCPGraphData(x[i], y[i]);
    graph->data()->set(points, true);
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
        track.grid.resize(track.amplitude.size());
        for (std::size_t k = 0; k < track.grid.size(); ++k)
            track.grid[k] = tracked[i].start_hz + double(k) * tracked[i].step_hz;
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

void PlotPanels::redraw_overtones(const OvertonePlotData& data) {
    _remove_welcome_texts();
    for (std::size_t i = 0; i < data.tracks.size() && i < _overtone_frequency.size(); ++i) {
        const OvertonePlotData::Track& t = data.tracks[i];
        set_shifts(_overtone_frequency[i], t.time, t.frequency, t.reference_frequency,
                   1.0 / double(t.harmonic), data.shown_after);
        set_shifts(_overtone_dissipation[i], t.time, t.dissipation, t.reference_dissipation, 1.0,
                   data.shown_after);
    }
    if (_sweep_track < data.tracks.size()) {
        const OvertonePlotData::Track& shown = data.tracks[_sweep_track];
        set_sweep(_plt0, shown.grid, shown.amplitude);
        set_sweep(_plt1, shown.grid, shown.phase);
    }
    set_shifts(_plt4, data.temperature_time, data.temperature, 0.0, 1.0, data.shown_after);
    _follow_data();
    _replot();
}
