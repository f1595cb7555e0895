#pragma once
#include <vector>

// The smoothing-spline fit compiled without its packed SSE2 rotations, as it is built for
// processors without them (plain_smoothing_spline.cpp). The two builds must give the
// same doubles.
struct PlainFit {
    std::vector<double> knots;
    std::vector<double> coefficients;
    double residual;
};
PlainFit plain_smoothing_fit(const std::vector<double>& x, const std::vector<double>& y, double s);
