#pragma once
#include <qcustomplot.h>

#include <limits>
#include <vector>

// The points of the plot panels' graphs, brought up to date from the run view's arrays at
// each tick. A history moves on by a sample or two between ticks while its ring holds
// thousands: its graph keeps the points it has, loses those that left the ring and
// gains the new ones, and ends with exactly the points a rebuild from the whole history
// would give. Each call answers how the graph's points changed, so that a plot whose
// points all stayed is not drawn again.
namespace PlotPoints {

enum class Change {
    none,      // the same points
    appended,  // newer points at the end, perhaps the oldest gone: the history moved on
    rebuilt    // anything else: a new reference, Clear Plots, a new run, a step of the clock
};

// A history, newest first, as the graph's points oldest first: (y - offset) × scale for
// each sample whose time stamp t is finite and later than `shown_after`. A NaN value with
// a time stamp stays in as NaN, which the graph draws as a gap. Should the wall clock step
// back (daylight saving), the graph orders the points by time.
Change show_history(QCPGraph* graph, const std::vector<double>& t, const std::vector<double>& y,
                    double offset = 0.0, double scale = 1.0,
                    double shown_after = -std::numeric_limits<double>::infinity());

// A sweep: the points (x[i], y[i]). A curve is drawn only against a grid of its own
// length; anything else (the zero arrays of Clear Plots sized by the spin box, say) leaves
// it empty until a fitting sweep comes.
bool show_curve(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y);

}  // namespace PlotPoints
