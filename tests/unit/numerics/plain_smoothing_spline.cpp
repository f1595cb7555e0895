// This file is compiled with __SSE2__ undefined (tests/CMakeLists.txt), so the fit below
// takes the plain rotations only. The class is renamed so that both builds link into one
// test program.
#ifdef __SSE2__
#error "plain_smoothing_spline.cpp must be compiled with -U__SSE2__"
#endif

#define SmoothingSpline PlainSmoothingSpline
#include "numerics/smoothingSpline.cpp"
#undef SmoothingSpline

#include "plain_smoothing_spline.h"

PlainFit plain_smoothing_fit(const std::vector<double>& x, const std::vector<double>& y, double s) {
    const PlainSmoothingSpline spline = PlainSmoothingSpline::fit(x, y, s);
    return PlainFit{spline.knots(), spline.coefficients(), spline.residual()};
}
