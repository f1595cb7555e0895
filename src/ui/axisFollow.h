#pragma once
#include <qcustomplot.h>

class MarkerLines;

// The follow/zoom behaviour of one plot (axis rect): while the user has not dragged or
// zoomed it, each of its shown axes spans its curves' finite values (the y axes with a
// little room, so that a curve never runs along the frame; the time axis as far as the
// newest marker); once the user has, it keeps the user's view and shows a "Follow data"
// mark in its top-right corner until it is handed back. An axis without data shows no
// tick texts rather than stale ones.
class AxisFollow {
  public:
    explicit AxisFollow(QCPAxisRect* rect);

    QCPAxisRect* rect() const { return _rect; }
    bool following() const { return _following; }
    QCPItemText* mark() const { return _mark; }

    // Brings the axes to the data, when following.
    void follow_data(const MarkerLines& markers);
    // The user dragged or wheeled the plot.
    void take_over();
    // Follows again; the next follow_data brings the axes back to the data.
    void hand_back();
    // Whether the shown mark lies under the point (of its plot widget).
    bool on_mark(const QPointF& pos) const;

  private:
    void _show_mark() { _mark->setVisible(!_following); }

    QCPAxisRect* _rect;
    QCPItemText* _mark;
    bool _following = true;
};
