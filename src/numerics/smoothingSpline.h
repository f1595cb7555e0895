#pragma once
#include <cstddef>
#include <vector>

// Cubic smoothing spline with automatically placed knots (Dierckx's method, smoothing
// mode, unit weights): among the splines on the knots it chooses, the one whose third
// derivative jumps least at the interior knots while the sum of squared residuals stays
// at the smoothing factor s. The knots and coefficients are reproducible to the reference
// vectors, so the placement rules are followed literally, including their tie-breaking.
class SmoothingSpline {
  public:
    static constexpr int kDegree = 3;

    // Full knot vector (end knots repeated kDegree + 1 times) and B-spline coefficients;
    // throws std::invalid_argument unless coefficients == knots - kDegree - 1 >= kDegree + 1
    // and the knots do not decrease.
    SmoothingSpline(std::vector<double> knots, std::vector<double> coefficients);

    // Fits (x, y): x strictly increasing, at least kDegree + 1 points, s > 0. Throws
    // std::invalid_argument otherwise. With a non-finite y the result is a spline of NaNs,
    // not a hang: the knot search stops when it can no longer split an interval.
    static SmoothingSpline fit(const std::vector<double>& x, const std::vector<double>& y,
                               double s);

    const std::vector<double>& knots() const { return t_; }
    const std::vector<double>& coefficients() const { return c_; }
    // Sum of squared residuals of the fit (0 for a spline built from knots and coefficients).
    double residual() const { return fp_; }
    double lower() const { return t_.front(); }
    double upper() const { return t_.back(); }

    // Value by the Cox-de Boor recurrence; outside [lower, upper] the end pieces extend.
    double operator()(double x) const;
    // Index l of the knot interval t[l] <= x < t[l + 1] used for x, between kDegree and
    // coefficients - 1 (the last interval is closed on the right).
    std::size_t interval(double x) const;

  private:
    std::vector<double> t_;
    std::vector<double> c_;
    double fp_ = 0.0;
};
