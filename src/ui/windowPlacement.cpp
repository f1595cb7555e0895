#include "ui/windowPlacement.h"

#include <algorithm>

namespace {

const QPoint controls_place(530, 568);
const QPoint plots_place(530, 10);
const QPoint info_place(1242, 10);

QRect frame(const QPoint& place, int width, int content_height) {
    return QRect(place, QSize(width, content_height + WindowPlacement::title_bar));
}

bool apart(const WindowPlacement::Places& p) {
    return !p.controls.intersects(p.plots) && !p.controls.intersects(p.info) &&
           !p.plots.intersects(p.info);
}

}  // namespace

WindowPlacement::Places WindowPlacement::place(const QRect& available, const Wanted& controls,
                                               const Wanted& plots, const Wanted& info) {
    // The usual places; the upper two windows end above the control window.
    const int upper_height = controls_place.y() - gap - plots_place.y() - title_bar;
    Places usual;
    usual.controls = frame(controls_place, controls.size.width(),
                           std::max(controls.size.height(), controls.minimum.height()));
    usual.plots =
        frame(plots_place,
              std::max(plots.minimum.width(),
                       std::min(plots.size.width(), info_place.x() - gap - plots_place.x())),
              std::max(plots.minimum.height(), upper_height));
    usual.info = frame(info_place, std::max(info.size.width(), info.minimum.width()),
                       std::max(info.minimum.height(), upper_height));
    if (available.contains(usual.controls) && available.contains(usual.plots) &&
        available.contains(usual.info) && apart(usual))
        return usual;

    // Inside the free area: the information window along the right edge, as tall as the
    // area; on the left the plot window above the control window.
    const int title = title_bar;
    const int info_width = std::max(info.minimum.width(),
                                    std::min(std::max(info.size.width(), info.minimum.width()),
                                             available.width() - gap - controls.minimum.width()));
    const int left_width = available.width() - gap - info_width;
    const int control_height = std::max(controls.minimum.height(), controls.size.height()) + title;
    Places side;
    side.info =
        QRect(available.right() + 1 - info_width, available.top(), info_width, available.height());
    side.controls =
        QRect(available.left(), available.bottom() + 1 - control_height,
              std::max(controls.minimum.width(), std::min(controls.size.width(), left_width)),
              control_height);
    side.plots = QRect(available.left(), available.top(), left_width,
                       side.controls.top() - gap - available.top());
    const bool side_fits =
        left_width >= std::max(controls.minimum.width(), plots.minimum.width()) &&
        side.plots.height() >= plots.minimum.height() + title &&
        side.info.height() >= info.minimum.height() + title;
    if (side_fits) return side;

    // A screen too small for that: the control window along the bottom, the other two
    // side by side above it, each at least at its minimum size.
    Places p;
    p.controls = QRect(available.left(), available.bottom() + 1 - control_height,
                       controls.minimum.width(), control_height);
    const int height = std::max(p.controls.top() - gap - available.top(),
                                std::max(plots.minimum.height(), info.minimum.height()) + title);
    p.info = QRect(available.right() + 1 - info.minimum.width(), available.top(),
                   info.minimum.width(), height);
    const int plots_width = std::max(plots.minimum.width(), p.info.left() - gap - available.left());
    p.plots = QRect(available.left(), available.top(), plots_width, height);
    return p;
}
