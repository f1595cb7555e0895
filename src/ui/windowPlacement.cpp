#include "ui/windowPlacement.h"

#include <QRegion>

#include <algorithm>

namespace {

const QPoint controls_place(530, 568);
const QPoint plots_place(530, 10);
const QPoint info_place(1242, 10);

bool apart(const WindowPlacement::Places& p) {
    return !p.controls.intersects(p.plots) && !p.controls.intersects(p.info) &&
           !p.plots.intersects(p.info);
}

QSize wanted_size(const WindowPlacement::Wanted& w) {
    return w.size.expandedTo(w.minimum);
}

}  // namespace

WindowPlacement::Places WindowPlacement::place(const QRect& available, const Wanted& controls,
                                               const Wanted& plots, const Wanted& info,
                                               const QMargins& frame) {
    const int frame_width = frame.left() + frame.right();
    const int frame_height = frame.top() + frame.bottom();

    // The usual places; the upper two windows end above the control window.
    const int upper_height = controls_place.y() - gap - plots_place.y();
    Places usual;
    usual.controls = frame_rect(controls_place, wanted_size(controls), frame);
    const int plots_width = std::max(
        plots.minimum.width(),
        std::min(plots.size.width(), info_place.x() - gap - plots_place.x() - frame_width));
    usual.plots =
        QRect(plots_place, QSize(plots_width + frame_width,
                                 std::max(plots.minimum.height() + frame_height, upper_height)));
    usual.info =
        QRect(info_place, QSize(wanted_size(info).width() + frame_width,
                                std::max(info.minimum.height() + frame_height, upper_height)));
    if (available.contains(usual.controls) && available.contains(usual.plots) &&
        available.contains(usual.info) && apart(usual))
        return usual;

    // Inside the free area: the information window along the right edge, as tall as the
    // area; on the left the plot window above the control window.
    const int controls_least = controls.minimum.width() + frame_width;
    const int info_width = std::max(info.minimum.width() + frame_width,
                                    std::min(wanted_size(info).width() + frame_width,
                                             available.width() - gap - controls_least));
    const int left_width = available.width() - gap - info_width;
    const int control_height = wanted_size(controls).height() + frame_height;
    Places side;
    side.info =
        QRect(available.right() + 1 - info_width, available.top(), info_width, available.height());
    side.controls = QRect(
        available.left(), available.bottom() + 1 - control_height,
        std::max(controls_least, std::min(wanted_size(controls).width() + frame_width, left_width)),
        control_height);
    side.plots = QRect(available.left(), available.top(), left_width,
                       side.controls.top() - gap - available.top());
    // A screen too short for the plot window's minimum height beside the control window
    // (720 pixels) gives it what is left, down to the least height its plots still read in.
    const bool side_fits =
        left_width >= std::max(controls.minimum.width(), plots.minimum.width()) + frame_width &&
        side.plots.height() - frame_height >=
            std::min(plots.minimum.height(), int(least_plot_height)) &&
        side.info.height() - frame_height >= info.minimum.height();
    if (side_fits) return side;

    // A screen too small for that: the control window along the bottom, the other two
    // side by side above it, each at least at its minimum size.
    Places p;
    p.controls = QRect(available.left(), available.bottom() + 1 - control_height, controls_least,
                       control_height);
    const int height =
        std::max(p.controls.top() - gap - available.top(),
                 std::max(plots.minimum.height(), info.minimum.height()) + frame_height);
    p.info = QRect(available.right() + 1 - info.minimum.width() - frame_width, available.top(),
                   info.minimum.width() + frame_width, height);
    const int plots_frame_width =
        std::max(plots.minimum.width() + frame_width, p.info.left() - gap - available.left());
    p.plots = QRect(available.left(), available.top(), plots_frame_width, height);
    return p;
}

QRect WindowPlacement::pulled_onto(const QRect& saved, const QSize& minimum,
                                   const std::vector<QRect>& screens, const QMargins& frame) {
    if (screens.empty() || saved.size().isEmpty()) return {};
    const QRect whole = frame_rect(saved.topLeft(), saved.size(), frame);
    // Wholly on today's screens (one, or several side by side): the place stands.
    QRegion area;
    for (const QRect& screen : screens) area += screen;
    if ((QRegion(whole) - area).isEmpty()) return saved;

    // The screen the frame covers most, or, off every screen, the one nearest to it.
    const QRect* onto = nullptr;
    long long best = 0;
    for (const QRect& screen : screens) {
        const QRect common = whole.intersected(screen);
        const long long covered = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        if (covered > best) {
            best = covered;
            onto = &screen;
        }
    }
    if (!onto) {
        long long nearest = 0;
        for (const QRect& screen : screens) {
            const QPoint d = screen.center() - whole.center();
            const long long distance = 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
            if (!onto || distance < nearest) {
                nearest = distance;
                onto = &screen;
            }
        }
    }
    const QRect& s = *onto;
    const QSize content =
        saved.size().boundedTo(s.marginsRemoved(frame).size()).expandedTo(minimum);
    const QSize outer = content.grownBy(frame);
    return QRect(kept_inside(QRect(whole.topLeft(), outer), s).topLeft(), content);
}

QRect WindowPlacement::kept_inside(const QRect& frame, const QRect& area) {
    // The title bar is what the user moves a window by: where a window is larger than the
    // area, its top-left stays on it.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return QRect(QPoint(x, y), frame.size());
}
