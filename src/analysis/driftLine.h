#pragma once
#include <cstddef>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

// The straight line y = a + b t through a baseline by ordinary least squares, with the
// standard error of its slope and the standard deviation of the residuals about it (n - 2
// degrees of freedom). Fewer than two points, or all at one time, give no slope (NaN);
// fewer than three give no residual spread and no standard error (NaN). NaN in the input
// spreads to the results.
struct DriftLine {
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double slope = nan;        // units of y per unit of t
    double slope_se = nan;     // its standard error
    double residual_sd = nan;  // standard deviation of y about the line
    double mean_t = nan;       // the line passes through (mean_t, mean_y)
    double mean_y = nan;
    std::size_t points = 0;

    // The whole fit at once, the sums taken about the means (the reference for the sliding
    // fit below). Throws std::invalid_argument when t and y differ in length.
    static DriftLine fit(const std::vector<double>& t, const std::vector<double>& y);
    // The line's value at t (NaN without a slope).
    double at(double t) const { return mean_y + slope * (t - mean_t); }
};

// The line through the points of a sliding window, at a constant cost per point however
// many the window holds: running sums, taken relative to an origin (one of the points)
// that moves on, the sums computed afresh, once as many points have left as remain, so that
// neither the times of a day-long run nor frequencies of 5e6 Hz cancel digits away. The
// same points added and dropped in the same order give the same bits.
class SlidingLine {
  public:
    // A window holds this many points at most: the oldest go first beyond it, so that a
    // device far faster than the K-5 (the simulated one without delay) cannot make it grow
    // without bound. The K-5 gives about 3000 in 10 minutes.
    static constexpr std::size_t max_points = 65536;

    void add(double t, double y);
    // Drops the points older than `t` (those with a time below it).
    void drop_before(double t);
    DriftLine line() const;
    std::size_t size() const { return _points.size(); }
    bool empty() const { return _points.empty(); }
    double first_t() const { return _points.front().first; }
    double last_t() const { return _points.back().first; }

  private:
    std::deque<std::pair<double, double>> _points;
    double _t0 = 0.0, _y0 = 0.0;  // the origin
    double _st = 0.0, _sy = 0.0, _stt = 0.0, _sty = 0.0, _syy = 0.0;
    std::size_t _dropped = 0;  // since the sums were last computed afresh

    void _rebase();
};
