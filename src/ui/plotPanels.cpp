#include "ui/plotPanels.h"

#include "ui/fittingTicker.h"
#include "ui/plotPoints.h"
#include "ui/plotReference.h"
#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <QHelpEvent>
#include <QToolTip>

PlotPanels::PlotPanels(QCustomPlot* plt, QCustomPlot* pltB, QObject* parent)
    : QObject(parent),
      _plt(_styled(plt)),
      _pltB(_styled(pltB)),
      _sweep(_plt, 0),
      _history(_pltB),
      _welcome(_history.rect()),
      _temperature(_plt, 1),
      _follows{AxisFollow(_sweep.rect()), AxisFollow(_history.rect()),
               AxisFollow(_temperature.rect())},
      _markers({_history.rect(), _temperature.rect()}) {
    for (QCustomPlot* plot : {_plt, _pltB}) {
        _watch_user(plot);
        plot->installEventFilter(this);
        connect(plot, &QCustomPlot::afterReplot, this, [this, plot] { _refit_ticks(plot); });
        connect(plot, &QCustomPlot::beforeReplot, this,
                [this, plot] { _markers.place_labels(plot); });
    }
    // Nothing to number yet: the welcome texts stand alone.
    for (QCPAxisRect* rect : rects())
        for (QCPAxis* axis : rect->axes()) axis->setTickLabels(false);
    _replot();
}

PlotPanels::~PlotPanels() = default;

QCustomPlot* PlotPanels::_styled(QCustomPlot* plot) {
    PlotStyle::style_widget(plot);
    return plot;
}

QColor PlotPanels::overtone_colour(int harmonic) {
    return PlotStyle::overtone_colour(harmonic);
}

void PlotPanels::start_run() {
    _sweep.remove_tabs();
    _sweep.clear();
    _history.start_single();
    _temperature.clear();
    _markers.remove_all();
    for (AxisFollow& follow : _follows) follow.hand_back();
    for (QCPAxisRect* rect : rects())
        for (QCPAxis* axis : rect->axes()) {
            axis->setTickLabels(false);
            axis->setRange(0, 1);
        }
    _replot();
}

void PlotPanels::start_overtone_run(const std::vector<int>& harmonics) {
    start_run();
    _history.start_overtones(harmonics);
    _temperature.bound(false);
    _sweep.add_tabs(harmonics);
    _replot();
}

void PlotPanels::redraw(const PlotData& data, const std::vector<double>& grid,
                        const PlotReference& reference) {
    const Views before = _views();
    const bool welcome = _welcome.shown();
    _welcome.remove();
    const bool calibration = data.source == SourceType::calibration;
    bool upper = calibration ? _sweep.show_calibration(data.amplitude, data.phase)
                             : _sweep.show(grid, data.amplitude, data.phase);
    const bool lower = _history.show(data, reference) || welcome;
    if (data.source == SourceType::serial) {
        _history.bound(grid, reference);
        _temperature.bound(reference.on);
    }
    // A calibration's outcome pair travels where temperatures do, but is none.
    if (calibration)
        upper |= _temperature.show_none();
    else
        upper |= _temperature.show(data.t3, data.d3) != PlotPoints::Change::none;
    _follow_data();
    // A tick draws again only the widgets whose points or views it changed: the picture of
    // one whose points all stayed would be the one it shows. Drawing the histories'
    // thousands of antialiased points is most of a tick's cost.
    const Views after = _views();
    if (upper || _moved(before, after, _plt)) _plt->replot();
    if (lower || _moved(before, after, _pltB)) _pltB->replot();
}

void PlotPanels::redraw_overtones(const OvertonePlotData& data) {
    const Views before = _views();
    bool upper = _welcome.shown();
    bool lower = upper;
    _welcome.remove();
    lower |= _history.show_overtones(data);
    const std::size_t shown = _sweep.chosen();
    if (shown < data.tracks.size())
        upper |= _sweep.show(data.tracks[shown].grid, data.tracks[shown].amplitude,
                             data.tracks[shown].phase);
    upper |= _temperature.show(data.temperature_time, data.temperature, data.shown_after) !=
             PlotPoints::Change::none;
    _follow(_sweep.rect());
    _follow(_temperature.rect());
    if (upper || _moved(before, _views(), _plt)) _plt->replot();
    // The history plot waits for its round even when its view moved on with a sample, and
    // its axes follow its ten curves' hundred thousand points only for the drawing.
    if (lower) {
        _follow(_history.rect());
        _pltB->replot();
        _history.drawn();
    }
}

void PlotPanels::show_sweep_of(std::size_t track) {
    if (_sweep.choose(track)) _replot();
}

void PlotPanels::clear_histories() {
    _history.clear_points();
    _temperature.clear();
    _markers.remove_all();
    _replot();
}

void PlotPanels::add_marker(double time_us, const QString& text) {
    _markers.add(time_us, text);
}

AxisFollow* PlotPanels::_follow_of(QCPAxisRect* rect) {
    for (AxisFollow& follow : _follows)
        if (follow.rect() == rect) return &follow;
    return nullptr;
}

const AxisFollow* PlotPanels::_follow_of(QCPAxisRect* rect) const {
    for (const AxisFollow& follow : _follows)
        if (follow.rect() == rect) return &follow;
    return nullptr;
}

bool PlotPanels::following(QCPAxisRect* rect) const {
    const AxisFollow* follow = _follow_of(rect);
    return !follow || follow->following();
}

QCPItemText* PlotPanels::follow_mark(QCPAxisRect* rect) const {
    const AxisFollow* follow = _follow_of(rect);
    return follow ? follow->mark() : nullptr;
}

void PlotPanels::follow_again(QCPAxisRect* rect) {
    if (AxisFollow* follow = _follow_of(rect)) follow->hand_back();
    _follow_data();
    _replot();
}

void PlotPanels::_follow_data() {
    for (AxisFollow& follow : _follows) follow.follow_data(_markers);
}

void PlotPanels::_follow(QCPAxisRect* rect) {
    if (AxisFollow* follow = _follow_of(rect)) follow->follow_data(_markers);
}

void PlotPanels::_watch_user(QCustomPlot* plot) {
    // Dragging or wheeling in a plot takes its range over from the data; a click on the
    // plot's follow mark or a double click in it gives it back. A click on a sweep tab
    // shows that harmonic's sweep and starts no drag.
    connect(plot, &QCustomPlot::mousePress, this, [this, plot](QMouseEvent* event) {
        _pressed_rect = plot->axisRectAt(event->pos());
        if (plot == _plt) {
            if (const auto tab = _sweep.tab_at(event->pos())) {
                _pressed_rect = nullptr;
                show_sweep_of(*tab);
                return;
            }
        }
        for (AxisFollow& follow : _follows) {
            if (follow.rect()->parentPlot() != plot || !follow.on_mark(event->pos())) continue;
            _pressed_rect = nullptr;  // a click, not the start of a drag
            follow_again(follow.rect());
            return;
        }
    });
    connect(plot, &QCustomPlot::mouseRelease, this,
            [this](QMouseEvent*) { _pressed_rect = nullptr; });
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (!_pressed_rect || !(event->buttons() & Qt::LeftButton)) return;
        if (AxisFollow* follow = _follow_of(_pressed_rect)) follow->take_over();
    });
    connect(plot, &QCustomPlot::mouseWheel, this, [this, plot](QWheelEvent* event) {
        if (AxisFollow* follow = _follow_of(plot->axisRectAt(event->position())))
            follow->take_over();
    });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this, plot](QMouseEvent* event) {
        if (QCPAxisRect* rect = plot->axisRectAt(event->pos())) follow_again(rect);
    });
}

bool PlotPanels::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    for (const AxisFollow& follow : _follows) {
        QCustomPlot* plot = follow.rect()->parentPlot();
        if (plot == watched && follow.on_mark(help->pos())) {
            QToolTip::showText(help->globalPos(), QString::fromUtf8(PlotTexts::follow_tip), plot);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// Ticks are chosen before the layout of the replot that draws them; when that layout
// changed an axis's length (a resize, wider tick labels), they are chosen again.
void PlotPanels::_refit_ticks(QCustomPlot* plot) {
    _welcome.lay_out();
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

PlotPanels::Views PlotPanels::_views() const {
    Views views;
    for (std::size_t r = 0; r < views.size(); ++r) {
        const QList<QCPAxis*> axes = rects()[r]->axes();
        for (int a = 0; a < axes.size() && a < int(views[r].size()); ++a)
            views[r][std::size_t(a)] = axes[a]->range();
    }
    return views;
}

bool PlotPanels::_moved(const Views& before, const Views& after, const QCustomPlot* plot) const {
    for (std::size_t r = 0; r < after.size(); ++r)
        if (rects()[r]->parentPlot() == plot && after[r] != before[r]) return true;
    return false;
}
