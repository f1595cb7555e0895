#pragma once
#include <QRect>
#include <QSize>

// Where the three windows open. Their usual places are fixed: control window at
// (530, 568), plot window at (530, 10), information window at (1242, 10), the plot and
// information windows only as tall as the room above the control window. Where these do
// not fit inside the screen's free area (a smaller screen, a panel at the top, rows that
// need more height in a larger font), the windows are laid out inside that area instead:
// the information window along the right edge, the plot window above the control window
// on the left. Either way no window covers another, as long as the area holds their
// minimum sizes.
//
// Places are frames: the window's content plus the title bar a desktop adds above it.
class WindowPlacement {
  public:
    struct Wanted {
        QSize size;     // the content size the window would open at
        QSize minimum;  // the least its content can be shown in
    };
    struct Places {
        QRect controls, plots, info;
    };

    static constexpr int gap = 6;         // between two windows
    static constexpr int title_bar = 32;  // room for a desktop's title bar

    static Places place(const QRect& available, const Wanted& controls, const Wanted& plots,
                        const Wanted& info);

    // The content size of a window that takes `frame` on screen.
    static QSize content_size(const QRect& frame) {
        return QSize(frame.width(), frame.height() - title_bar);
    }
};
