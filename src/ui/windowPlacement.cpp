#include "ui/windowPlacement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace {

const QPoint controls_place(530, 568);
const QPoint plots_place(530, 10);
const QPoint side_place(1242, 10);

using Window = WindowPlacement::Window;

bool apart(const std::vector<QRect>& frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            if (frames[i].intersects(frames[j])) return false;
    return true;
}

bool inside(const QRect& available, const std::vector<QRect>& frames) {
    return std::all_of(frames.begin(), frames.end(),
                       [&](const QRect& f) { return available.contains(f); });
}

QSize wanted_size(const WindowPlacement::Wanted& w) {
    return w.size.expandedTo(w.minimum);
}

// The side column's windows top to bottom from `top`, `height` high together: each at its
// minimum height and the rest shared out (a negative rest takes from each alike).
void stack(std::vector<QRect>& frames, const std::vector<std::size_t>& side,
           const std::vector<Window>& windows, int x, int top, int height,
           const std::vector<int>& widths, int frame_height) {
    const int n = int(side.size());
    int needed = (n - 1) * WindowPlacement::gap;
    for (std::size_t i : side) needed += windows[i].wanted.minimum.height() + frame_height;
    const int rest = height - needed;
    int y = top;
    for (int k = 0; k < n; ++k) {
        const std::size_t i = side[std::size_t(k)];
        const int h = windows[i].wanted.minimum.height() + frame_height + rest / n +
                      (k == n - 1 ? rest % n : 0);
        frames[i] = QRect(x, y, widths[std::size_t(k)], h);
        y += h + WindowPlacement::gap;
    }
}

}  // namespace

std::vector<QRect> WindowPlacement::place(const QRect& available,
                                          const std::vector<Window>& windows,
                                          const QMargins& frame) {
    const auto role_of = [&](Role role) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i].role == role) found.push_back(i);
        return found;
    };
    const std::vector<std::size_t> controls_of = role_of(Role::controls);
    const std::vector<std::size_t> plots_of = role_of(Role::plots);
    const std::vector<std::size_t> side = role_of(Role::side);
    if (controls_of.size() != 1 || plots_of.size() != 1 || side.empty())
        throw std::invalid_argument(
            "the windows' places need one control window, one plot window and a side window");
    const Wanted& controls = windows[controls_of.front()].wanted;
    const Wanted& plots = windows[plots_of.front()].wanted;
    const int frame_width = frame.left() + frame.right();
    const int frame_height = frame.top() + frame.bottom();
    std::vector<QRect> frames(windows.size());
    QRect& controls_frame = frames[controls_of.front()];
    QRect& plots_frame = frames[plots_of.front()];
    std::vector<int> widths;

    // The usual places; the upper windows end above the control window.
    const int upper_height = controls_place.y() - gap - plots_place.y();
    controls_frame = frame_rect(controls_place, wanted_size(controls), frame);
    const int plots_width = std::max(
        plots.minimum.width(),
        std::min(plots.size.width(), side_place.x() - gap - plots_place.x() - frame_width));
    plots_frame =
        QRect(plots_place, QSize(plots_width + frame_width,
                                 std::max(plots.minimum.height() + frame_height, upper_height)));
    for (std::size_t i : side)
        widths.push_back(wanted_size(windows[i].wanted).width() + frame_width);
    int least_column = (int(side.size()) - 1) * gap;
    for (std::size_t i : side) least_column += windows[i].wanted.minimum.height() + frame_height;
    stack(frames, side, windows, side_place.x(), side_place.y(),
          std::max(least_column, upper_height), widths, frame_height);
    if (inside(available, frames) && apart(frames)) return frames;

    // Inside the free area: the side column along the right edge, as tall as the area; on
    // the left the plot window above the control window.
    const int controls_least = controls.minimum.width() + frame_width;
    int column_width = 0;
    for (std::size_t i : side)
        column_width = std::max(
            column_width, std::max(windows[i].wanted.minimum.width() + frame_width,
                                   std::min(wanted_size(windows[i].wanted).width() + frame_width,
                                            available.width() - gap - controls_least)));
    const int left_width = available.width() - gap - column_width;
    const int control_height = wanted_size(controls).height() + frame_height;
    widths.assign(side.size(), column_width);
    stack(frames, side, windows, available.right() + 1 - column_width, available.top(),
          available.height(), widths, frame_height);
    controls_frame = QRect(
        available.left(), available.bottom() + 1 - control_height,
        std::max(controls_least, std::min(wanted_size(controls).width() + frame_width, left_width)),
        control_height);
    plots_frame = QRect(available.left(), available.top(), left_width,
                        controls_frame.top() - gap - available.top());
    // A screen too short for the plot window's minimum height beside the control window
    // (720 pixels) gives it what is left, down to the least height its plots still read in.
    bool side_fits =
        left_width >= std::max(controls.minimum.width(), plots.minimum.width()) + frame_width &&
        plots_frame.height() - frame_height >=
            std::min(plots.minimum.height(), int(least_plot_height));
    for (std::size_t i : side)
        side_fits &= frames[i].height() - frame_height >= windows[i].wanted.minimum.height();
    if (side_fits) return frames;

    // A screen too small for that: the control window along the bottom, the plot window and
    // the side column side by side above it, each at least at its minimum size.
    controls_frame = QRect(available.left(), available.bottom() + 1 - control_height,
                           controls_least, control_height);
    const int height = std::max(controls_frame.top() - gap - available.top(),
                                std::max(plots.minimum.height() + frame_height, least_column));
    column_width = 0;
    for (std::size_t i : side)
        column_width = std::max(column_width, windows[i].wanted.minimum.width() + frame_width);
    widths.assign(side.size(), column_width);
    const int column_left = available.right() + 1 - column_width;
    stack(frames, side, windows, column_left, available.top(), height, widths, frame_height);
    const int plots_frame_width =
        std::max(plots.minimum.width() + frame_width, column_left - gap - available.left());
    plots_frame = QRect(available.left(), available.top(), plots_frame_width, height);
    return frames;
}

WindowPlacement::Places WindowPlacement::place(const QRect& available, const Wanted& controls,
                                               const Wanted& plots, const Wanted& info,
                                               const QMargins& frame) {
    const std::vector<QRect> frames = place(
        available, {{Role::controls, controls}, {Role::plots, plots}, {Role::side, info}}, frame);
    return {frames[0], frames[1], frames[2]};
}

void WindowPlacement::open_at_places(const std::vector<std::pair<QWidget*, Role>>& windows) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    std::vector<Window> asked;
    for (const auto& [window, role] : windows)
        asked.push_back(
            {role, {window->size(), window->minimumSize().expandedTo(window->minimumSizeHint())}});
    const std::vector<QRect> frames = place(available, asked);
    // A window's position is its frame's; its size is that of its content.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QWidget* window = windows[i].first;
        const QSize content = content_size(frames[i]);
        // A screen too short for the plot window's minimum height beside the control window
        // gives it less: the window may then be as short as it was placed.
        if (content.height() < window->minimumHeight()) window->setMinimumHeight(content.height());
        window->move(frames[i].topLeft());
        window->resize(content);
    }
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
