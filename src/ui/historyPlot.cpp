#include "ui/historyPlot.h"

#include "ui/plotReference.h"
#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <algorithm>
#include <cmath>

namespace {

QString harmonic_name(int harmonic) {
    return QString("n = %1").arg(harmonic);
}

void set_limits(ViewLimits& limits, const std::vector<double>& bounds,
                ViewLimits::Setting setting) {
    if (!bounds.empty()) {
        const auto [lo, hi] = std::minmax(bounds.front(), bounds.back());
        setting.y_min = lo;
        setting.y_max = hi;
    }
    limits.set(setting);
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

HistoryPlot::HistoryPlot(QCustomPlot* plot) : _plot(plot) {
    _rect = PlotStyle::add_plot(plot, 0, PlotTexts::title_history, PlotTexts::title_history_pt,
                                &_title);
    QCPAxis* time = _rect->axis(QCPAxis::atBottom);
    PlotStyle::date_ticks(time);
    PlotStyle::label_axis(time, PlotTexts::time_axis, std::nullopt);
    PlotStyle::number_ticks(_rect->axis(QCPAxis::atRight), PlotTexts::dissipation_axis_scale);
    _label(false);
    _frequency = PlotStyle::add_curve(time, _rect->axis(QCPAxis::atLeft), PlotStyle::frequency_c);
    _dissipation =
        PlotStyle::add_curve(time, _rect->axis(QCPAxis::atRight), PlotStyle::dissipation_c);
    _frequency_limits = std::make_unique<ViewLimits>(_frequency->valueAxis());
    _dissipation_limits = std::make_unique<ViewLimits>(_dissipation->valueAxis());
}

HistoryPlot::~HistoryPlot() = default;

void HistoryPlot::_label(bool relative) {
    const int frequency = relative ? PlotStyle::relative_frequency_c : PlotStyle::frequency_c;
    const int dissipation = relative ? PlotStyle::relative_dissipation_c : PlotStyle::dissipation_c;
    PlotStyle::label_axis(_rect->axis(QCPAxis::atLeft), PlotTexts::resonance_axis, frequency);
    PlotStyle::label_axis(_rect->axis(QCPAxis::atRight), PlotTexts::dissipation_axis, dissipation);
    if (_frequency) _frequency->setPen(QPen(PlotStyle::colour(frequency)));
    if (_dissipation) _dissipation->setPen(QPen(PlotStyle::colour(dissipation)));
}

void HistoryPlot::start_single() {
    _end_overtones();
    _frequency->data()->clear();
    _dissipation->data()->clear();
}

bool HistoryPlot::show(const PlotData& data, const PlotReference& reference) {
    const bool relative = reference.on;
    _label(relative);
    const auto changed = [](PlotPoints::Change c) { return c != PlotPoints::Change::none; };
    const bool frequency = changed(PlotPoints::show_history(_frequency, data.t1, data.d1,
                                                            relative ? reference.frequency : 0.0));
    const bool dissipation = changed(PlotPoints::show_history(
        _dissipation, data.t2, data.d2, relative ? reference.dissipation : 0.0));
    const bool redrawn = frequency || dissipation || relative != _drawn_relative;
    _drawn_relative = relative;
    return redrawn;
}

void HistoryPlot::bound(const std::vector<double>& grid, const PlotReference& reference) {
    // Each setting names only what it changes: the relative views keep the maximum
    // frequency extent of the absolute ones.
    if (reference.on) {
        set_limits(*_frequency_limits, reference.frequency_bounds, {{}, {}, 5.0, {}});
        set_limits(*_dissipation_limits, reference.dissipation_bounds, {{}, {}, 1e-07, {}});
        return;
    }
    set_limits(*_frequency_limits, grid, {{}, {}, 10.0, 10000.0});
    ViewLimits::Setting dissipation{{}, {}, 1e-06, {}};
    if (!grid.empty()) {
        dissipation.y_min = 0.0;
        dissipation.y_max = (grid.back() - grid.front()) / grid.front();
    }
    _dissipation_limits->set(dissipation);
}

void HistoryPlot::start_overtones(const std::vector<int>& harmonics) {
    start_single();
    _gained.assign(harmonics.size(), false);
    QCPAxis* time = _rect->axis(QCPAxis::atBottom);
    QCPAxis* left = _rect->axis(QCPAxis::atLeft);
    QCPAxis* right = _rect->axis(QCPAxis::atRight);
    _frequency->setVisible(false);
    _dissipation->setVisible(false);

    _legend = new QCPLegend;
    _plot->plotLayout()->insertRow(1);
    _plot->plotLayout()->addElement(1, 0, _legend);
    _plot->plotLayout()->setRowStretchFactor(1, 0.001);
    _legend->setLayer("legend");
    _legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    _legend->setWrap(int(harmonics.size()));
    _legend->setBrush(QBrush(PlotStyle::legend_background));
    _legend->setBorderPen(Qt::NoPen);
    _legend->setTextColor(PlotStyle::title);
    _legend->setIconSize(20, 10);
    _legend->setColumnSpacing(12);
    _legend->setMargins(QMargins(6, 1, 6, 1));
    _legend->setMaximumSize(QWIDGETSIZE_MAX, 24);

    for (int n : harmonics) {
        QCPGraph* shift = _plot->addGraph(time, left);
        shift->setPen(QPen(PlotStyle::overtone_colour(n), 1.5));
        shift->setName(harmonic_name(n));
        shift->addToLegend(_legend);
        QCPGraph* loss = _plot->addGraph(time, right);
        loss->setPen(QPen(PlotStyle::overtone_colour(n), 1.2, Qt::DashLine));
        loss->setName(harmonic_name(n) + " ΔD");
        // The legend names each harmonic once, by its solid line.
        loss->removeFromLegend(_legend);
        _shifts.push_back(shift);
        _losses.push_back(loss);
    }
    PlotStyle::caption_axis(left, PlotTexts::overtone_shift_axis);
    PlotStyle::caption_axis(right, PlotTexts::overtone_dissipation_axis);
    _title->setText(QString::fromUtf8(PlotTexts::title_overtones));
    // No band bounds the shifts; a flat history still spans a readable extent.
    const double none = std::numeric_limits<double>::quiet_NaN();
    _frequency_limits->set({none, none, 2.0, none});
    _dissipation_limits->set({none, none, 1e-07, none});
}

void HistoryPlot::_end_overtones() {
    if (_shifts.empty() && !_legend) return;
    for (const auto* graphs : {&_shifts, &_losses})
        for (QCPGraph* graph : *graphs) _plot->removeGraph(graph);
    _shifts.clear();
    _losses.clear();
    if (_legend) {
        _plot->plotLayout()->remove(_legend);
        _plot->plotLayout()->simplify();
        _legend = nullptr;
    }
    _frequency->setVisible(true);
    _dissipation->setVisible(true);
    _title->setText(QString::fromUtf8(PlotTexts::title_history));
    // The single run's labels and colours come back with its first show().
}

// Two wide antialiased curves per harmonic, and drawing them is most of a tick's cost. The
// harmonics are swept in turn, one new sample each per round, and on a history of
// thousands of samples a single one moves the curves by a fraction of a pixel: the plot is
// due once every harmonic has a new sample (or a second after the first that is not drawn
// yet), at once for anything else that changed it. What it shows then is what drawing at
// every tick would show at that moment.
bool HistoryPlot::show_overtones(const OvertonePlotData& data) {
    using PlotPoints::Change;
    bool due = false;
    _gained.resize(_shifts.size(), false);
    const bool waiting = std::find(_gained.begin(), _gained.end(), true) != _gained.end();
    for (std::size_t i = 0; i < data.tracks.size() && i < _shifts.size(); ++i) {
        const OvertonePlotData::Track& t = data.tracks[i];
        const Change shift = set_shifts(_shifts[i], t.time, t.frequency, t.reference_frequency,
                                        1.0 / double(t.harmonic), data.shown_after);
        const Change loss = set_shifts(_losses[i], t.time, t.dissipation, t.reference_dissipation,
                                       1.0, data.shown_after);
        if (shift == Change::rebuilt || loss == Change::rebuilt)
            due = true;
        else if (shift == Change::appended || loss == Change::appended)
            _gained[i] = true;
    }
    const bool gained = std::find(_gained.begin(), _gained.end(), true) != _gained.end();
    if (gained && !waiting) _waiting_since.start();
    const bool round = std::find(_gained.begin(), _gained.end(), false) == _gained.end();
    return due || (gained && (round || _waiting_since.elapsed() >= 1000));
}

void HistoryPlot::drawn() {
    std::fill(_gained.begin(), _gained.end(), false);
}

void HistoryPlot::clear_points() {
    _frequency->data()->clear();
    _dissipation->data()->clear();
    for (const auto* graphs : {&_shifts, &_losses})
        for (QCPGraph* graph : *graphs) graph->data()->clear();
}
