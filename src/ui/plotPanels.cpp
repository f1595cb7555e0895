#include "ui/plotPanels.h"

#include "core/worker.h"
#include "ui/fittingTicker.h"
#include "ui/plotReference.h"
#include "ui/plotTexts.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Look of the plots on their dark background.
const QColor background("#0e1c20");
const QColor foreground(150, 150, 150);  // axes, tick texts, unlabelled axis captions
const QColor title_colour(200, 200, 200);
const QColor grid_colour(150, 150, 150, 77);
const QColor mark_background(14, 28, 32, 220);
const QColor marker_colour(240, 200, 90);  // event markers: apart from every curve colour
constexpr int marker_label_rows = 3;       // labels of close markers step down in turn
constexpr double y_padding = 1.05;         // a curve never runs along the frame

enum Colour {
    amplitude_c = 0,
    phase_c = 1,
    frequency_c = 2,
    dissipation_c = 3,
    temperature_c = 4,
    relative_frequency_c = 6,
    relative_dissipation_c = 7
};

QColor plot_colour(int index) {
    return QColor(Constants::plot_colors[std::size_t(index)]);
}

void style_axis(QCPAxis* axis) {
    const QPen pen(foreground);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(foreground);
    axis->setLabelColor(foreground);
    const QPen grid(grid_colour, 0, Qt::DotLine);
    axis->grid()->setPen(grid);
    // Zero is a grid line like any other: a brighter line there would read as data.
    axis->grid()->setZeroLinePen(grid);
    axis->grid()->setVisible(true);
    axis->setSubTicks(false);
}

template <class Ticker>
QSharedPointer<Ticker> fit_ticks(QCPAxis* axis, QSharedPointer<Ticker> ticker) {
    ticker->set_axis(axis);
    axis->setTicker(ticker);
    return ticker;
}

QSharedPointer<NumberTicker> number_ticks(QCPAxis* axis, double scale = 1.0) {
    return fit_ticks(axis, QSharedPointer<NumberTicker>(new NumberTicker(scale)));
}

void label_axis(QCPAxis* axis, const PlotTexts::Label& label, std::optional<int> colour) {
    axis->setLabel(PlotTexts::label(label));
    if (!colour) return;
    axis->setLabelColor(plot_colour(*colour));
    QFont font = axis->labelFont();
    font.setPointSize(PlotTexts::axis_label_pt);
    axis->setLabelFont(font);
}

QCPGraph* add_curve(QCPAxis* key, QCPAxis* value, int colour) {
    QCPGraph* graph = key->parentPlot()->addGraph(key, value);
    graph->setPen(QPen(plot_colour(colour)));
    return graph;
}

// A curve is drawn only against a grid of its own length; anything else (the zero arrays
// of Clear Plots sized by the spin box, say) leaves it empty until a fitting sweep comes.
void set_curve(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) {
        graph->data()->clear();
        return;
    }
    QVector<QCPGraphData> points(int(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) points[int(i)] = QCPGraphData(x[i], y[i]);
    graph->data()->set(points, std::is_sorted(x.begin(), x.end()));
}

// Histories come newest first; the graph wants them oldest first. Places never filled
// have no time stamp and are left out; a NaN value with a time stamp stays in as NaN, which
// the graph draws as a gap.
void set_history(QCPGraph* graph, const std::vector<double>& t, const std::vector<double>& y,
                 double offset) {
    const std::size_t n = std::min(t.size(), y.size());
    QVector<QCPGraphData> points;
    points.reserve(int(n));
    for (std::size_t i = n; i-- > 0;)
        if (std::isfinite(t[i])) points.append(QCPGraphData(t[i], y[i] - offset));
    // The wall clock can step back (daylight saving); the graph then orders by time.
    const bool sorted =
        std::is_sorted(points.begin(), points.end(), qcpLessThanSortKey<QCPGraphData>);
    graph->data()->set(points, sorted);
}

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

struct WelcomeText {
    QString text;
    double point_size;
};

// Whether a point of the plot lies on the (visible) text item's box: the item reports a
// point inside its box as just below the plot's selection tolerance.
bool on_mark(QCPItemText* mark, const QPointF& pos) {
    const double distance = mark->selectTest(pos, false);
    return distance >= 0 && distance < mark->parentPlot()->selectionTolerance();
}

// The text broken into lines no wider than `width` pixels in the font, at blanks.
QString wrapped(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join('\n');
}

// The plot's text items show plain text in one font: read the span's text and point size
// from its rich text.
WelcomeText read_welcome(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    double size = doc.defaultFont().pointSizeF();
    const QTextBlock block = doc.begin();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const double s = it.fragment().charFormat().fontPointSize();
        if (s > 0) {
            size = s;
            break;
        }
    }
    return {doc.toPlainText().trimmed(), size};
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

}  // namespace

PlotData PlotData::read(const Worker& worker) {
    PlotData data;
    data.source = worker.source();
    data.amplitude = worker.get_value1_buffer();
    data.phase = worker.get_value2_buffer();
    data.t1 = worker.get_t1_buffer();
    data.d1 = worker.get_d1_buffer();
    data.t2 = worker.get_t2_buffer();
    data.d2 = worker.get_d2_buffer();
    data.t3 = worker.get_t3_buffer();
    data.d3 = worker.get_d3_buffer();
    return data;
}

double PlotData::newest(const std::vector<double>& history) {
    return history.empty() ? std::numeric_limits<double>::quiet_NaN() : history.front();
}

PlotPanels::PlotPanels(QCustomPlot* plt, QCustomPlot* pltB, QObject* parent)
    : QObject(parent), _plt(plt), _pltB(pltB) {
    _configure_plot();
}

PlotPanels::~PlotPanels() = default;

void PlotPanels::_configure_plot() {
    for (QCustomPlot* plot : {_plt, _pltB}) {
        plot->setBackground(background);
        plot->setAntialiasedElements(QCP::aeAll);
        plot->plotLayout()->clear();
        plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        _watch_user(plot);
        plot->installEventFilter(this);
        connect(plot, &QCustomPlot::afterReplot, this, [this, plot] { _refit_ticks(plot); });
        connect(plot, &QCustomPlot::beforeReplot, this,
                [this, plot] { _place_marker_labels(plot); });
    }

    _sweep_rect =
        _add_plot(_plt, 0, PlotTexts::title_sweep, PlotTexts::title_sweep_pt, &_sweep_title);
    QCPAxis* frequency_x = _sweep_rect->axis(QCPAxis::atBottom);
    label_axis(frequency_x, PlotTexts::frequency_axis, std::nullopt);
    number_ticks(frequency_x, PlotTexts::frequency_axis_scale);
    label_axis(_sweep_rect->axis(QCPAxis::atLeft), PlotTexts::amplitude_axis, amplitude_c);
    label_axis(_sweep_rect->axis(QCPAxis::atRight), PlotTexts::phase_axis, phase_c);
    _plt0 = add_curve(frequency_x, _sweep_rect->axis(QCPAxis::atLeft), amplitude_c);
    _plt1 = add_curve(frequency_x, _sweep_rect->axis(QCPAxis::atRight), phase_c);

    _history_rect =
        _add_plot(_pltB, 0, PlotTexts::title_history, PlotTexts::title_history_pt, &_history_title);
    QCPAxis* history_x = _history_rect->axis(QCPAxis::atBottom);
    _xaxis = fit_ticks(history_x, QSharedPointer<DateAxis>(new DateAxis));
    label_axis(history_x, PlotTexts::time_axis, std::nullopt);
    _yaxis = _history_rect->axis(QCPAxis::atLeft);
    number_ticks(_history_rect->axis(QCPAxis::atRight), PlotTexts::dissipation_axis_scale);
    _set_history_labels(false);
    _plt2 = add_curve(history_x, _yaxis, frequency_c);
    _plt3 = add_curve(history_x, _history_rect->axis(QCPAxis::atRight), dissipation_c);
    _add_welcome_texts();

    _temperature_rect = _add_plot(_plt, 1, PlotTexts::title_temperature, 0, &_temperature_title);
    _temperature_rect->axis(QCPAxis::atRight)->setVisible(false);
    QCPAxis* temperature_x = _temperature_rect->axis(QCPAxis::atBottom);
    fit_ticks(temperature_x, QSharedPointer<DateAxis>(new DateAxis));
    label_axis(temperature_x, PlotTexts::time_axis, std::nullopt);
    label_axis(_temperature_rect->axis(QCPAxis::atLeft), PlotTexts::temperature_axis,
               temperature_c);
    _plt4 = add_curve(temperature_x, _temperature_rect->axis(QCPAxis::atLeft), temperature_c);

    for (QCPAxisRect* rect : rects()) _add_follow_mark(rect);
    _frequency_limits = std::make_unique<ViewLimits>(_yaxis);
    _dissipation_limits = std::make_unique<ViewLimits>(_plt3->valueAxis());
    _temperature_limits = std::make_unique<ViewLimits>(_plt4->valueAxis());
    // Nothing to number yet: the welcome texts stand alone.
    for (QCPAxisRect* rect : rects())
        for (QCPAxis* axis : rect->axes()) axis->setTickLabels(false);
    _replot();
}

QCPAxisRect* PlotPanels::_add_plot(QCustomPlot* plot, int column, const char* title, int title_pt,
                                   QCPTextElement** title_element) {
    auto* rect = new QCPAxisRect(plot);
    plot->plotLayout()->addElement(1, column, rect);
    *title_element = title_pt > 0
                         ? new QCPTextElement(plot, title, QFont(plot->font().family(), title_pt))
                         : new QCPTextElement(plot, title);
    (*title_element)->setTextColor(title_colour);
    plot->plotLayout()->addElement(0, column, *title_element);

    for (QCPAxis* axis : rect->axes()) {
        style_axis(axis);
        if (!qSharedPointerDynamicCast<FittingTicker>(axis->ticker())) number_ticks(axis);
    }
    rect->axis(QCPAxis::atRight)->setVisible(true);
    rect->axis(QCPAxis::atRight)->grid()->setVisible(false);  // the left axis draws the y grid
    rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    rect->setRangeDragAxes({rect->axis(QCPAxis::atBottom)},
                           {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)});
    rect->setRangeZoomAxes({rect->axis(QCPAxis::atBottom)},
                           {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight)});
    return rect;
}

void PlotPanels::_add_follow_mark(QCPAxisRect* rect) {
    auto* mark = new QCPItemText(rect->parentPlot());
    mark->setClipToAxisRect(false);
    mark->position->setType(QCPItemPosition::ptAxisRectRatio);
    mark->position->setAxisRect(rect);
    mark->position->setCoords(1.0, 0.0);
    mark->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    mark->setText(QString::fromUtf8(PlotTexts::follow_mark));
    mark->setColor(title_colour);
    mark->setPen(QPen(foreground));
    mark->setBrush(QBrush(mark_background));
    mark->setPadding(QMargins(6, 3, 6, 3));
    mark->setVisible(false);
    _follow_marks.insert(rect, mark);
}

void PlotPanels::_add_welcome_texts() {
    // The texts sit in data coordinates of the still empty plot, which spans 0 to 1.
    for (QCPAxis* axis : _history_rect->axes()) axis->setRange(0, 1);
    struct Place {
        QCPItemText** item;
        QColor colour;
        QString html;
    };
    const Place places[] = {
        {&_text1, QColor(255, 255, 255), PlotTexts::welcome1},
        {&_text2, QColor(250, 250, 250), PlotTexts::welcome2},
        {&_text3, QColor(250, 250, 250), PlotTexts::welcome3},
        {&_text4, QColor(250, 250, 250), PlotTexts::welcome4()},
    };
    for (const Place& place : places) {
        const WelcomeText welcome = read_welcome(place.html);
        auto* item = new QCPItemText(_pltB);
        item->setClipAxisRect(_history_rect);
        item->position->setType(QCPItemPosition::ptAxisRectRatio);
        item->position->setAxisRect(_history_rect);
        item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        item->setTextAlignment(Qt::AlignHCenter);
        item->setProperty("full_text", welcome.text);
        item->setText(welcome.text);
        QFont font = item->font();
        font.setPointSizeF(welcome.point_size);
        item->setFont(font);
        item->setColor(place.colour);
        *place.item = item;
    }
    _layout_welcome_texts();
}

// The welcome texts wrapped to the plot's width and stacked from the top third down, the
// greeting first, with half a line between them, so that none is cut or touches another
// at any window size.
void PlotPanels::_layout_welcome_texts() {
    if (!welcome_shown()) return;
    const QRect area = _history_rect->rect();
    const int width = std::max(area.width(), 100);
    const int height = std::max(area.height(), 1);
    const int line_width = int(0.92 * width);
    std::array<int, 4> heights{};
    int total = 0;
    const auto items = welcome_texts();
    for (std::size_t i = 0; i < items.size(); ++i) {
        QCPItemText* item = items[i];
        item->setText(wrapped(item->property("full_text").toString(), item->font(), line_width));
        const QFontMetrics metrics(item->font());
        heights[i] = metrics.boundingRect(QRect(), Qt::AlignHCenter, item->text()).height();
        total += heights[i];
    }
    const int gap = QFontMetrics(items[1]->font()).height() / 2;
    // The greeting stands apart from the three notes below it.
    const int spacing[] = {0, 2 * gap, gap, gap};
    for (int s : spacing) total += s;
    int top = std::max(0, std::min(height / 3 - heights[0] / 2, height - total));
    for (std::size_t i = 0; i < items.size(); ++i) {
        top += spacing[i];
        items[i]->position->setCoords(0.5, (top + 0.5 * heights[i]) / double(height));
        top += heights[i];
    }
}

void PlotPanels::_remove_welcome_texts() {
    for (QCPItemText** item : {&_text1, &_text2, &_text3, &_text4}) {
        if (!*item) continue;
        _pltB->removeItem(*item);
        *item = nullptr;
    }
}

void PlotPanels::_set_history_labels(bool relative) {
    label_axis(_yaxis, PlotTexts::resonance_axis, relative ? relative_frequency_c : frequency_c);
    label_axis(_history_rect->axis(QCPAxis::atRight), PlotTexts::dissipation_axis,
               relative ? relative_dissipation_c : dissipation_c);
    if (_plt2) _plt2->setPen(QPen(plot_colour(relative ? relative_frequency_c : frequency_c)));
    if (_plt3) _plt3->setPen(QPen(plot_colour(relative ? relative_dissipation_c : dissipation_c)));
}

void PlotPanels::start_run() {
    _end_overtone_run();
    for (QCPGraph* graph : {_plt0, _plt1, _plt2, _plt3, _plt4}) graph->data()->clear();
    _remove_markers();
    _user_ranged.clear();
    for (QCPAxisRect* rect : rects())
        for (QCPAxis* axis : rect->axes()) {
            axis->setTickLabels(false);
            axis->setRange(0, 1);
        }
    _show_follow_state();
    _replot();
}

void PlotPanels::redraw(const PlotData& data, const std::vector<double>& grid,
                        const PlotReference& reference) {
    _remove_welcome_texts();
    const bool relative = reference.on;
    _set_history_labels(relative);
    _draw_sweep(data, grid);
    set_history(_plt2, data.t1, data.d1, relative ? reference.frequency : 0.0);
    if (data.source == SourceType::serial) _set_view_limits(grid, reference);
    set_history(_plt3, data.t2, data.d2, relative ? reference.dissipation : 0.0);
    // A calibration's outcome pair travels where temperatures do, but is none.
    if (data.source == SourceType::calibration)
        _plt4->data()->clear();
    else
        set_history(_plt4, data.t3, data.d3, 0.0);
    _follow_data();
    _replot();
}

void PlotPanels::_draw_sweep(const PlotData& data, const std::vector<double>& grid) {
    if (data.source != SourceType::calibration) {
        set_curve(_plt0, grid, data.amplitude);
        set_curve(_plt1, grid, data.phase);
        return;
    }
    // The calibration sweep grows section by section: its grid is as long as it is.
    std::vector<double> calibration_grid(data.amplitude.size());
    for (std::size_t i = 0; i < calibration_grid.size(); ++i)
        calibration_grid[i] = double(Constants::calibration_frequency_start) +
                              double(i) * double(Constants::calib_fStep);
    set_curve(_plt0, calibration_grid, data.amplitude);
    set_curve(_plt1, calibration_grid, data.phase);
}

void PlotPanels::_set_view_limits(const std::vector<double>& grid, const PlotReference& reference) {
    // Each setting names only what it changes: the relative views keep the maximum
    // frequency extent and the minimum temperature extent of the absolute ones.
    if (reference.on) {
        set_limits(*_frequency_limits, reference.frequency_bounds, {{}, {}, 5.0, {}});
        set_limits(*_dissipation_limits, reference.dissipation_bounds, {{}, {}, 1e-07, {}});
        _temperature_limits->set({-10.0, 50.0, {}, {}});
        return;
    }
    set_limits(*_frequency_limits, grid, {{}, {}, 10.0, 10000.0});
    ViewLimits::Setting dissipation{{}, {}, 1e-06, {}};
    if (!grid.empty()) {
        dissipation.y_min = 0.0;
        dissipation.y_max = (grid.back() - grid.front()) / grid.front();
    }
    _dissipation_limits->set(dissipation);
    _temperature_limits->set({-10.0, 50.0, 0.5, {}});
}

void PlotPanels::clear_histories() {
    for (QCPGraph* graph : {_plt2, _plt3, _plt4}) graph->data()->clear();
    _remove_markers();
    for (const auto* graphs : {&_overtone_frequency, &_overtone_dissipation})
        for (QCPGraph* graph : *graphs) graph->data()->clear();
    _replot();
}

namespace {

// The label of a marker: its first line, cut with an ellipsis when long.
QString marker_label(const QString& text) {
    QString first = text.section('\n', 0, 0);
    if (first.size() > PlotTexts::marker_label_chars)
        first = first.left(PlotTexts::marker_label_chars - 1) + QChar(0x2026);
    return first;
}

}  // namespace

void PlotPanels::add_marker(double time_us, const QString& text) {
    const int row = _markers_added++ % marker_label_rows;
    for (QCPAxisRect* rect : {_history_rect, _temperature_rect}) {
        QCustomPlot* plot = rect->parentPlot();
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        auto* line = new QCPItemStraightLine(plot);
        line->setClipAxisRect(rect);
        // At the marker's time across the whole height of the plot, whatever its y range.
        for (QCPItemPosition* end : {line->point1, line->point2}) {
            end->setAxes(x, rect->axis(QCPAxis::atLeft));
            end->setAxisRect(rect);
            end->setTypeX(QCPItemPosition::ptPlotCoords);
            end->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        line->point1->setCoords(time_us, 0.0);
        line->point2->setCoords(time_us, 1.0);
        line->setPen(QPen(marker_colour, 1, Qt::DashLine));

        auto* label = new QCPItemText(plot);
        label->setClipAxisRect(rect);
        // Beside the line's top, a row lower for each of the last markers before it.
        label->position->setType(QCPItemPosition::ptAbsolute);
        label->position->setParentAnchor(line->point1);
        const int row_height = QFontMetrics(label->font()).height() + 4;
        label->position->setCoords(3, 2 + row * row_height);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setText(marker_label(text));
        label->setColor(marker_colour);
        label->setBrush(QBrush(mark_background));
        label->setPadding(QMargins(3, 1, 3, 1));
        _markers.push_back({rect, {line, label}});
    }
}

// A marker just after the newest point (STOP, written as the run ends) is drawn: the time
// axis that follows the data reaches as far as that marker.
void PlotPanels::_keep_newest_marker_in_view(QCPAxisRect* rect) {
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    if (!x->tickLabels()) return;  // no data: nothing to follow
    const QCPRange range = x->range();
    double newest = range.upper;
    for (const PlacedMarker& m : _markers)
        if (m.rect == rect && m.items.line->point1->key() > range.lower)
            newest = std::max(newest, m.items.line->point1->key());
    if (newest > range.upper) x->setRange(range.lower, newest + 0.02 * (newest - range.lower));
}

// Before each drawing: a label whose line is out of view is hidden rather than left as a
// fragment at the plot's edge; a label that would run past the right edge is drawn on the
// left of its line.
void PlotPanels::_place_marker_labels(QCustomPlot* plot) {
    for (const PlacedMarker& m : _markers) {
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
        const QPointF offset = m.items.label->position->coords();
        m.items.label->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        m.items.label->position->setCoords(left ? -3 : 3, offset.y());
    }
}

std::vector<PlotPanels::MarkerLine> PlotPanels::marker_lines(QCPAxisRect* rect) const {
    std::vector<MarkerLine> lines;
    for (const PlacedMarker& m : _markers)
        if (m.rect == rect) lines.push_back(m.items);
    return lines;
}

void PlotPanels::_remove_markers() {
    for (const PlacedMarker& m : _markers) {
        QCustomPlot* plot = m.rect->parentPlot();
        plot->removeItem(m.items.label);
        plot->removeItem(m.items.line);
    }
    _markers.clear();
    _markers_added = 0;
}

void PlotPanels::_follow_data() {
    for (QCPAxisRect* rect : rects()) {
        if (_user_ranged.contains(rect)) continue;
        follow(rect->axis(QCPAxis::atBottom), 1.0);
        _keep_newest_marker_in_view(rect);
        follow(rect->axis(QCPAxis::atLeft), y_padding);
        if (rect->axis(QCPAxis::atRight)->visible())
            follow(rect->axis(QCPAxis::atRight), y_padding);
    }
}

void PlotPanels::_show_follow_state() {
    for (QCPAxisRect* rect : rects()) _follow_marks.value(rect)->setVisible(!following(rect));
}

void PlotPanels::_take_over(QCPAxisRect* rect) {
    if (!rect || _user_ranged.contains(rect)) return;
    _user_ranged.insert(rect);
    _show_follow_state();
}

void PlotPanels::follow_again(QCPAxisRect* rect) {
    _user_ranged.remove(rect);
    _show_follow_state();
    _follow_data();
    _replot();
}

void PlotPanels::_watch_user(QCustomPlot* plot) {
    // Dragging or wheeling in a plot takes its range over from the data; a click on the
    // plot's follow mark or a double click in it gives it back.
    connect(plot, &QCustomPlot::mousePress, this, [this, plot](QMouseEvent* event) {
        _pressed_rect = plot->axisRectAt(event->pos());
        if (_press_sweep_tab(plot, event->pos())) {
            _pressed_rect = nullptr;
            return;
        }
        for (QCPAxisRect* rect : rects()) {
            QCPItemText* mark = _follow_marks.value(rect);
            if (rect->parentPlot() != plot || !mark->visible()) continue;
            if (on_mark(mark, event->pos())) {
                _pressed_rect = nullptr;  // a click, not the start of a drag
                follow_again(rect);
                return;
            }
        }
    });
    connect(plot, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent*) { _pressed_rect = nullptr; });
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (_pressed_rect && (event->buttons() & Qt::LeftButton)) _take_over(_pressed_rect);
    });
    connect(plot, &QCustomPlot::mouseWheel, this,
            [this, plot](QWheelEvent* event) { _take_over(plot->axisRectAt(event->position())); });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this, plot](QMouseEvent* event) {
        if (QCPAxisRect* rect = plot->axisRectAt(event->pos())) follow_again(rect);
    });
}

bool PlotPanels::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    for (QCPAxisRect* rect : rects()) {
        QCPItemText* mark = _follow_marks.value(rect);
        if (rect->parentPlot() == watched && mark->visible() && on_mark(mark, help->pos())) {
            QToolTip::showText(help->globalPos(), QString::fromUtf8(PlotTexts::follow_tip),
                               rect->parentPlot());
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// Ticks are chosen before the layout of the replot that draws them; when that layout
// changed an axis's length (a resize, wider tick labels), they are chosen again.
void PlotPanels::_refit_ticks(QCustomPlot* plot) {
    _layout_welcome_texts();
    for (QCPAxisRect* rect : plot->axisRects())
        for (QCPAxis* axis : rect->axes()) {
            auto ticker = qSharedPointerDynamicCast<FittingTicker>(axis->ticker());
            if (ticker && axis->visible() && ticker->fitted_length() != ticker->axis_length()) {
                plot->replot(QCustomPlot::rpQueuedReplot);
                return;
            }
        }
}

void PlotPanels::_replot() {
    _plt->replot();
    _pltB->replot();
}
