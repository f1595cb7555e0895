// This file is compiled with LUNARO_PLAIN_ROTATIONS defined (tests/CMakeLists.txt), so the
// fit below takes the plain rotations only, whatever the processor. The class is renamed
// so that both builds link into one test program.
#define SmoothingSpline PlainSmoothingSpline
#include "numerics/smoothingSpline.cpp"
#undef SmoothingSpline

#if defined(LUNARO_WIDE_ROTATIONS)
#error "plain_smoothing_spline.cpp must be compiled with LUNARO_PLAIN_ROTATIONS"
#endif

#include "plain_smoothing_spline.h"

PlainFit plain_smoothing_fit(const std::vector<double>& x, const std::vector<double>& y, double s) {
    const PlainSmoothingSpline spline = PlainSmoothingSpline::fit(x, y, s);
    return PlainFit{spline.knots(), spline.coefficients(), spline.residual()};
}
