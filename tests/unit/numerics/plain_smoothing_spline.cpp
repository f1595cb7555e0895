// This file is compiled with LUNARO_PLAIN_ROTATIONS defined (tests/CMakeLists.txt), so the
// fit below takes the plain rotations only, whatever the processor. The class is renamed
// and the spline's parts get a namespace of their own (numerics/splineParts.h), so that
// both builds link into one test program. Every source of the fit is compiled here: a
// source missing from this list leaves its functions undefined at link time.
#define SmoothingSpline PlainSmoothingSpline
#include "numerics/bandMatrix.cpp"
#include "numerics/bsplineBasis.cpp"
#include "numerics/knotSearch.cpp"
#include "numerics/leastSquaresSpline.cpp"
#include "numerics/passRotations.cpp"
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
