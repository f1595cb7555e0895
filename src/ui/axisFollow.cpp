#include "ui/axisFollow.h"

#include "ui/markerLines.h"
#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <cmath>
#include <optional>

namespace {

constexpr double y_padding = 1.05;  // a curve never runs along the frame

// The range of the finite values of every curve drawn against `axis`; none when there
// are none. An infinite sample (a division by zero upstream) must not freeze the scale
// for as long as it stays in the history, so it is left out like a NaN.
std::optional<QCPRange> data_range(QCPAxis* axis) {
    const bool keys = axis->orientation() == Qt::Horizontal;
    std::optional<QCPRange> range;
    for (QCPAbstractPlottable* plottable : axis->plottables()) {
        auto* curve = qobject_cast<QCPGraph*>(plottable);
        if (!curve) continue;
        for (const QCPGraphData& point : *curve->data()) {
            const double v = keys ? point.key : point.value;
            if (!std::isfinite(v)) continue;
            if (!range)
                range = QCPRange(v, v);
            else if (v < range->lower)
                range->lower = v;
            else if (v > range->upper)
                range->upper = v;
        }
    }
    return range;
}

void follow(QCPAxis* axis, double padding) {
    const std::optional<QCPRange> range = data_range(axis);
    // An axis without data has nothing to number: no texts rather than stale ones.
    axis->setTickLabels(range.has_value());
    if (!range) return;
    const double centre = range->center();
    // A single value keeps the current extent, centred on it.
    const double half =
        range->size() > 0 ? 0.5 * range->size() * padding : 0.5 * axis->range().size();
    axis->setRange(centre - half, centre + half);
}

}  // namespace

AxisFollow::AxisFollow(QCPAxisRect* rect)
    : _rect(rect),
      _mark(PlotStyle::add_box(rect->parentPlot(), QString::fromUtf8(PlotTexts::follow_mark),
                               QMargins(6, 3, 6, 3))) {
    _mark->position->setType(QCPItemPosition::ptAxisRectRatio);
    _mark->position->setAxisRect(rect);
    _mark->position->setCoords(1.0, 0.0);
    _mark->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    _mark->setColor(PlotStyle::title);
    _mark->setBrush(QBrush(PlotStyle::mark_background));
    _mark->setVisible(false);
}

void AxisFollow::follow_data(const MarkerLines& markers) {
    if (!_following) return;
    follow(_rect->axis(QCPAxis::atBottom), 1.0);
    markers.keep_newest_in_view(_rect);
    follow(_rect->axis(QCPAxis::atLeft), y_padding);
    if (_rect->axis(QCPAxis::atRight)->visible()) follow(_rect->axis(QCPAxis::atRight), y_padding);
}

void AxisFollow::take_over() {
    _following = false;
    _show_mark();
}

void AxisFollow::hand_back() {
    _following = true;
    _show_mark();
}

// The item reports a point inside its box as just below the plot's selection tolerance.
bool AxisFollow::on_mark(const QPointF& pos) const {
    if (!_mark->visible()) return false;
    const double distance = _mark->selectTest(pos, false);
    return distance >= 0 && distance < _mark->parentPlot()->selectionTolerance();
}
