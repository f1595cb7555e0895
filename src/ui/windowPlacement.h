#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

class QWidget;

// Where the windows open, each by its role: the control window, the plot window and the
// windows of the side column (the information window, and any other beside it). Their
// usual places are fixed: control window at (530, 568), plot window at (530, 10), the side
// column at (1242, 10), the plot window and the side column only as tall as the room above
// the control window (side windows share it, top to bottom in the order given). Where these
// do not fit inside the screen's free area (a smaller screen, a panel at the top, rows that
// need more height in a larger font), the windows are laid out inside that area instead:
// the side column along the right edge, the plot window above the control window on the
// left. Either way no window covers another.
//
// Places are frames: the window's content plus what a desktop draws around it (title bar
// above, borders). Before a window is shown its frame is not known, so room is kept for a
// frame as large as usual desktops draw; a smaller real frame only leaves a few pixels free.
class WindowPlacement {
  public:
    struct Wanted {
        QSize size;     // the content size the window would open at
        QSize minimum;  // the least its content can be shown in
    };
    struct Places {
        QRect controls, plots, info;
    };
    enum class Role { controls, plots, side };
    struct Window {
        Role role;
        Wanted wanted;
    };

    static constexpr int gap = 6;  // between two windows
    // The plot window's content may be made shorter than its minimum down to this height
    // on a screen too short for the three windows at their minimum sizes (1280 x 720): two
    // plots of this height still read, a window under another one does not.
    static constexpr int least_plot_height = 360;

    static QMargins usual_frame() { return QMargins(2, 28, 2, 6); }

    // The frame of each window, in the order given. `windows` holds one control window,
    // one plot window and at least one side window; std::invalid_argument otherwise.
    static std::vector<QRect> place(const QRect& available, const std::vector<Window>& windows,
                                    const QMargins& frame = usual_frame());
    // The three windows of the program: the information window alone in the side column.
    static Places place(const QRect& available, const Wanted& controls, const Wanted& plots,
                        const Wanted& info, const QMargins& frame = usual_frame());

    // Moves and sizes the windows (not yet shown) to their places on the primary screen,
    // each asking for its size and at least the room its rows take in the font it has.
    static void open_at_places(const std::vector<std::pair<QWidget*, Role>>& windows);

    // The content size of a window that takes `frame_rect` on screen, and back.
    static QSize content_size(const QRect& frame_rect, const QMargins& frame = usual_frame()) {
        return frame_rect.marginsRemoved(frame).size();
    }
    static QRect frame_rect(const QPoint& top_left, const QSize& content,
                            const QMargins& frame = usual_frame()) {
        return QRect(top_left, content.grownBy(frame));
    }

    // A saved place (the frame's top-left corner and the content size) as it can be used on
    // the screens of today: moved onto the screen it lies on most (or the nearest one) so
    // that the whole frame is on it, and made smaller where the screen is smaller, never
    // below `minimum`. Empty when there is no screen or the saved size is empty.
    static QRect pulled_onto(const QRect& saved, const QSize& minimum,
                             const std::vector<QRect>& screens,
                             const QMargins& frame = usual_frame());

    // A frame moved, never resized, the least distance that puts it wholly inside `area`;
    // a frame larger than the area keeps its top-left corner (the title bar) on it.
    static QRect kept_inside(const QRect& frame, const QRect& area);
};
