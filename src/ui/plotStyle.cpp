/*
 * Gives the plot widgets a common look and builds the pieces that the plots are made of.
 * style_widget comes first, because it empties the widget's layout; add_plot then fills one column
 * of it with a title above an axis rect. The axes made there start with number ticks and plain
 * colours, which date_ticks, label_axis and caption_axis replace where needed. From then on
 * fit_side_captions runs after each layout and keeps its state on the axes themselves.
 */
#include "ui/plotStyle.h"

#include "common/constants.h"
#include "ui/dateAxis.h"
#include "ui/fittingTicker.h"

#include <algorithm>

// The index must lie within the colour table, as nothing here checks it.
QColor PlotStyle::colour(int index) {
    return QColor(Constants::plot_colors[std::size_t(index)]);
}

// Each harmonic keeps its colour whatever else is tracked; bright on the dark background
// and apart from one another.
QColor PlotStyle::overtone_colour(int harmonic) {
    switch (harmonic) {
        case 1:
            return QColor("#ff5a5a");
        case 3:
            return QColor("#ffb020");
        case 5:
            return QColor("#4dd0ff");
        case 7:
            return QColor("#7ee070");
        // Other harmonics share this one colour, so 9 and 11 would look the same.
        default:
            return QColor("#d58cff");
    }
}

void PlotStyle::style_widget(QCustomPlot* plot) {
    plot->setBackground(background);
    plot->setAntialiasedElements(QCP::aeAll);
    // Deletes the axis rect a new QCustomPlot comes with, so its default axes such as xAxis must
    // not be used afterwards.
    plot->plotLayout()->clear();
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    QObject::connect(plot, &QCustomPlot::afterLayout, plot, [plot] { fit_side_captions(plot); });
}

// The size a caption was given and the size it is shown at, kept on its axis: a caption
// set anew (another size) is the one to fit from then on.
namespace {
constexpr const char* given_pt = "lunaro_caption_given_pt";
constexpr const char* shown_pt = "lunaro_caption_shown_pt";
}  // namespace

// Starts from the given size at each layout, not from the size shown, so a caption shrunk in a
// small window grows back in a larger one.
void PlotStyle::fit_side_captions(QCustomPlot* plot) {
    for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)}) {
            if (!axis || axis->label().isEmpty()) continue;
            QFont font = axis->labelFont();
            const QVariant shown = axis->property(shown_pt);
            // With 14 given and 10 shown, a font still at 10 leaves 14 as the size to fit; a font
            // found at 12 was set from outside, and 12 takes over.
            if (!shown.isValid() || shown.toInt() != font.pointSize())
                axis->setProperty(given_pt, font.pointSize());
            const int given = axis->property(given_pt).toInt();
            // The caption is centred on the axis and cut where the plot's outer rect ends.
            const QRect outer = rect->outerRect();
            const int centre = rect->rect().center().y();
            // The nearer edge decides: with the outer rect from 0 to 300 and the centre at 140,
            // the room is 2 * min(140, 160) = 280 pixels.
            const int room = 2 * std::min(centre - outer.top(), outer.bottom() - centre);
            if (given <= 0 || room <= 0) continue;
            int pt = given;
            // The smallest size is taken without measuring, so a very long caption can still be
            // cut there.
            for (; pt > least_caption_pt; --pt) {
                font.setPointSize(pt);
                if (QFontMetrics(font).horizontalAdvance(axis->label()) <= room) break;
            }
            font.setPointSize(pt);
            axis->setProperty(shown_pt, pt);
            if (axis->labelFont() != font) axis->setLabelFont(font);
        }
}

void PlotStyle::style_axis(QCPAxis* axis) {
    const QPen pen(foreground);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(foreground);
    axis->setLabelColor(foreground);
    // Width 0 makes a cosmetic pen, one pixel wide at any scale.
    const QPen dotted(grid, 0, Qt::DotLine);
    axis->grid()->setPen(dotted);
    // Zero is a grid line like any other: a brighter line there would read as data.
    axis->grid()->setZeroLinePen(dotted);
    axis->grid()->setVisible(true);
    axis->setSubTicks(false);
}

// A ticker is tied to one axis through set_axis, so each axis needs its own instance.
QSharedPointer<NumberTicker> PlotStyle::number_ticks(QCPAxis* axis, double scale) {
    QSharedPointer<NumberTicker> ticker(new NumberTicker(scale));
    ticker->set_axis(axis);
    axis->setTicker(ticker);
    return ticker;
}

void PlotStyle::date_ticks(QCPAxis* axis) {
    QSharedPointer<DateAxis> ticker(new DateAxis);
    ticker->set_axis(axis);
    axis->setTicker(ticker);
}

// The column's cells in rows 0 and 1 must be free. The plot's layout owns both elements; a
// title_pt of 0 or less keeps the default title font.
QCPAxisRect* PlotStyle::add_plot(QCustomPlot* plot, int column, const char* title_text,
                                 int title_pt, QCPTextElement** title_element) {
    auto* rect = new QCPAxisRect(plot);
    plot->plotLayout()->addElement(1, column, rect);
    *title_element =
        title_pt > 0 ? new QCPTextElement(plot, title_text, QFont(plot->font().family(), title_pt))
                     : new QCPTextElement(plot, title_text);
    (*title_element)->setTextColor(title);
    plot->plotLayout()->addElement(0, column, *title_element);

    for (QCPAxis* axis : rect->axes()) {
        style_axis(axis);
        number_ticks(axis);
    }
    rect->axis(QCPAxis::atRight)->setVisible(true);
    rect->axis(QCPAxis::atRight)->grid()->setVisible(false);  // the left axis draws the y grid
    rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    // By default only the bottom and left axes react; naming the right one too makes both curves
    // move together.
    rect->setRangeDragAxes({rect->axis(QCPAxis::atBottom)},
                           {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)});
    rect->setRangeZoomAxes({rect->axis(QCPAxis::atBottom)},
                           {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)});
    return rect;
}

// Without a colour index the axis keeps its present colour and font size.
void PlotStyle::label_axis(QCPAxis* axis, const PlotTexts::Label& label,
                           std::optional<int> colour_index) {
    axis->setLabel(PlotTexts::label(label));
    if (!colour_index) return;
    axis->setLabelColor(colour(*colour_index));
    QFont font = axis->labelFont();
    font.setPointSize(PlotTexts::axis_label_pt);
    axis->setLabelFont(font);
}

void PlotStyle::caption_axis(QCPAxis* axis, const char* text) {
    QFont font = axis->labelFont();
    font.setPointSize(PlotTexts::axis_label_pt);
    axis->setLabel(QString::fromUtf8(text));
    axis->setLabelColor(title);
    axis->setLabelFont(font);
}

// Both axes must belong to the same plot, or addGraph returns null. The plot owns the graph.
QCPGraph* PlotStyle::add_curve(QCPAxis* key, QCPAxis* value, int colour_index) {
    QCPGraph* graph = key->parentPlot()->addGraph(key, value);
    graph->setPen(QPen(colour(colour_index)));
    return graph;
}

// The plot owns the box; placing it is left to the caller. Without clipping it may reach beyond
// the axis rect.
QCPItemText* PlotStyle::add_box(QCustomPlot* plot, const QString& text, const QMargins& padding) {
    auto* box = new QCPItemText(plot);
    box->setClipToAxisRect(false);
    box->setText(text);
    box->setPadding(padding);
    box->setPen(QPen(foreground));
    return box;
}
