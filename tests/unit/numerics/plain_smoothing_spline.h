#pragma once
#include <vector>

// The smoothing-spline fit compiled with its plain rotations only, as it runs on processors
// without AVX2 (plain_smoothing_spline.cpp). The two builds must give the same doubles.
struct PlainFit {
    std::vector<double> knots;
    std::vector<double> coefficients;
    double residual;
};
PlainFit plain_smoothing_fit(const std::vector<double>& x, const std::vector<double>& y, double s);
