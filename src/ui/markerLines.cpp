#include "ui/markerLines.h"

#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <algorithm>

namespace {

constexpr int label_rows = 3;  // labels of close markers step down in turn

// The label of a marker: its first line, cut with an ellipsis when long.
QString marker_label(const QString& text) {
    QString first = text.section('\n', 0, 0);
    if (first.size() > PlotTexts::marker_label_chars)
        first = first.left(PlotTexts::marker_label_chars - 1) + QChar(0x2026);
    return first;
}

}  // namespace

MarkerLines::MarkerLines(std::vector<QCPAxisRect*> rects) : _rects(std::move(rects)) {}

void MarkerLines::add(double time_us, const QString& text) {
    const int row = _added++ % label_rows;
    for (QCPAxisRect* rect : _rects) {
        QCustomPlot* plot = rect->parentPlot();
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        auto* line = new QCPItemStraightLine(plot);
        line->setClipAxisRect(rect);
        for (QCPItemPosition* end : {line->point1, line->point2}) {
            end->setAxes(x, rect->axis(QCPAxis::atLeft));
            end->setAxisRect(rect);
            end->setTypeX(QCPItemPosition::ptPlotCoords);
            end->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        line->point1->setCoords(time_us, 0.0);
        line->point2->setCoords(time_us, 1.0);
        line->setPen(QPen(PlotStyle::marker, 1, Qt::DashLine));

        auto* label = new QCPItemText(plot);
        label->setClipAxisRect(rect);
        // Beside the line's top, a row lower for each of the last markers before it
        // (place_labels sets the row the plot's height allows).
        label->position->setType(QCPItemPosition::ptAbsolute);
        label->position->setParentAnchor(line->point1);
        label->position->setCoords(3, 2);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(marker_label(text));
        label->setColor(PlotStyle::marker);
        label->setBrush(QBrush(PlotStyle::mark_background));
        label->setPadding(QMargins(3, 1, 3, 1));
        _placed.push_back({rect, {line, label}, row});
    }
}

void MarkerLines::keep_newest_in_view(QCPAxisRect* rect) const {
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    if (!x->tickLabels()) return;  // no data: nothing to follow
    const QCPRange range = x->range();
    double newest = range.upper;
    for (const Placed& m : _placed)
        if (m.rect == rect && m.items.line->point1->key() > range.lower)
            newest = std::max(newest, m.items.line->point1->key());
    if (newest > range.upper) x->setRange(range.lower, newest + 0.02 * (newest - range.lower));
}

void MarkerLines::place_labels(QCustomPlot* plot) const {
    for (const Placed& m : _placed) {
        if (m.rect->parentPlot() != plot) continue;
        QCPAxis* x = m.rect->axis(QCPAxis::atBottom);
        const double at = m.items.line->point1->key();
        const bool in_view = x->range().contains(at);
        m.items.label->setVisible(in_view);
        if (!in_view) continue;
        const QMargins padding = m.items.label->padding();
        const int width =
            QFontMetrics(m.items.label->font()).horizontalAdvance(m.items.label->text()) +
            padding.left() + padding.right() + 3;
        const bool left = x->coordToPixel(at) + width > m.rect->right();
        // A short plot (several overtones' legend above it, a small screen) holds fewer rows:
        // a label below its bottom would be cut off, so the rows start again sooner.
        const int row_height = QFontMetrics(m.items.label->font()).height() + 4;
        const int rows = std::clamp((m.rect->height() - 2) / row_height, 1, label_rows);
        m.items.label->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        m.items.label->position->setCoords(left ? -3 : 3, 2 + (m.row % rows) * row_height);
    }
}

std::vector<MarkerLines::Line> MarkerLines::lines(QCPAxisRect* rect) const {
    std::vector<Line> found;
    for (const Placed& m : _placed)
        if (m.rect == rect) found.push_back(m.items);
    return found;
}

void MarkerLines::remove_all() {
    for (const Placed& m : _placed) {
        QCustomPlot* plot = m.rect->parentPlot();
        plot->removeItem(m.items.label);
        plot->removeItem(m.items.line);
    }
    _placed.clear();
    _added = 0;
}
