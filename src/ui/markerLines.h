#pragma once
#include <qcustomplot.h>
#include <QString>
#include <vector>

// The event markers on the history plots: a labelled vertical line at the marker's time
// (the histories' time stamps) across the whole height of each plot, whatever its y range.
// The labels of close markers step down in turn, in as many rows as the plot's height holds;
// before each drawing a label whose line is out of view is hidden, and one that would run
// past the right edge is drawn on the left of its line.
class MarkerLines {
  public:
    struct Line {
        QCPItemStraightLine* line;
        QCPItemText* label;
    };

    // The plots the markers are drawn on, each in its own widget or sharing one.
    explicit MarkerLines(std::vector<QCPAxisRect*> rects);

    void add(double time_us, const QString& text);
    void remove_all();
    // The lines of one plot, oldest first.
    std::vector<Line> lines(QCPAxisRect* rect) const;

    // A time axis that follows the data reaches as far as the newest marker after its
    // lower end (STOP, written just after the newest point).
    void keep_newest_in_view(QCPAxisRect* rect) const;
    // Shows, hides and turns the labels on `plot` for the view it is about to draw.
    void place_labels(QCustomPlot* plot) const;

  private:
    struct Placed {
        QCPAxisRect* rect;
        Line items;
        int row;  // the label's row when the plot is tall enough for all of them
    };
    std::vector<QCPAxisRect*> _rects;
    std::vector<Placed> _placed;
    int _added = 0;  // since the last removal: staggers the labels
};
