/*
 * Draws each harmonic's dissipation shift against its negated, normalised frequency shift. `start`
 * makes one curve per harmonic, and `show` refills them all from the histories and then fits the
 * axes. Tracks and curves are paired by index, so the data must list harmonics in the order given
 * to `start`.
 */
#include "ui/fingerprintPlot.h"

#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <cmath>

FingerprintPlot::FingerprintPlot(QCustomPlot* plot) : _plot(plot) {
    PlotStyle::style_widget(plot);
    _rect = PlotStyle::add_plot(plot, 0, title, PlotTexts::title_history_pt, &_title);
    PlotStyle::number_ticks(_rect->axis(QCPAxis::atBottom));
    PlotStyle::number_ticks(_rect->axis(QCPAxis::atLeft), PlotTexts::dissipation_axis_scale);
    PlotStyle::caption_axis(_rect->axis(QCPAxis::atBottom), x_caption);
    PlotStyle::caption_axis(_rect->axis(QCPAxis::atLeft), y_caption);
    _rect->axis(QCPAxis::atRight)->setVisible(false);
}

void FingerprintPlot::start(const std::vector<int>& harmonics) {
    // Removing a plottable also deletes it, so the stored pointers dangle until the list is
    // cleared.
    for (QCPCurve* c : _curves) _plot->removePlottable(c);
    _curves.clear();
    for (int n : harmonics) {
        auto* curve = new QCPCurve(_rect->axis(QCPAxis::atBottom), _rect->axis(QCPAxis::atLeft));
        curve->setPen(QPen(PlotStyle::overtone_colour(n), 1.2));
        curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
        curve->setName(QString("n = %1").arg(n));
        _curves.push_back(curve);
    }
}

void FingerprintPlot::show(const OvertonePlotData& data) {
    bool any = false;
    for (std::size_t i = 0; i < data.tracks.size() && i < _curves.size(); ++i) {
        const OvertonePlotData::Track& t = data.tracks[i];
        QVector<QCPCurveData> points;
        // Without a finite reference the points stay empty, which also wipes what the curve showed
        // before.
        if (std::isfinite(t.reference_frequency) && std::isfinite(t.reference_dissipation)) {
            const std::size_t count =
                std::min({t.time.size(), t.frequency.size(), t.dissipation.size()});
            // The histories are newest first; the curve runs from the oldest point on.
            for (std::size_t k = count; k-- > 0;) {
                // Written as a negation so that a NaN time is skipped too.
                if (!(t.time[k] > data.shown_after)) continue;
                // A shift of -30 Hz at n = 3 gives x = 10, so added mass runs to the right.
                const double x = -(t.frequency[k] - t.reference_frequency) / t.harmonic;
                const double y = t.dissipation[k] - t.reference_dissipation;
                if (!std::isfinite(x) || !std::isfinite(y)) continue;
                // The running count is the curve's sort key; it ascends, which lets `set` below
                // skip sorting.
                points.append(QCPCurveData(points.size(), x, y));
            }
        }
        any = any || !points.isEmpty();
        _curves[i]->data()->set(points, true);
    }
    // With nothing to fit, the axes keep their last range.
    if (!any) return;
    _rect->axis(QCPAxis::atBottom)->rescale();
    _rect->axis(QCPAxis::atLeft)->rescale();
    // A single point, or a flat run, still spans a readable extent.
    for (auto [axis, least] :
         {std::pair{_rect->axis(QCPAxis::atBottom), 1.0}, {_rect->axis(QCPAxis::atLeft), 1e-7}}) {
        // An x range of 9.8 to 10.2 is widened to 9.5 to 10.5, then the 5% margin makes it 9.45 to
        // 10.55.
        QCPRange r = axis->range();
        if (r.size() < least) r = QCPRange(r.center() - least / 2, r.center() + least / 2);
        axis->setRange(r.lower - r.size() * 0.05, r.upper + r.size() * 0.05);
    }
}
