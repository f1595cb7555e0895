#pragma once
#include <cstddef>
#include <vector>

#include "numerics/bsplineBasis.h"
#include "numerics/splineParts.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// The full knot vector on [xb, xe]: the end knots repeated k1 times around the interior ones.
std::vector<double> full_knots(double xb, double xe, const std::vector<double>& interior);

// Residual sum per knot interval; a point on a knot counts half to each side.
std::vector<double> interval_residuals(const std::vector<double>& y, const std::vector<double>& c,
                                       const BasisCache& basis);

// Knot intervals as the knot search sees them: interior knots, data points strictly
// inside each interval, residual sum of each interval.
struct KnotSearch {
    std::vector<double> interior;
    std::vector<std::size_t> inside;
    std::vector<double> fpint;

    // Splits the interval with the largest residual sum (the first of equal ones) that
    // still holds a data point, at its middle data point. False when there is none.
    bool split_worst(const std::vector<double>& x);
};

// How many knots the next pass adds: guided by how much the last additions lowered fp,
// at least half and at most twice the previous number.
std::size_t next_knot_count(std::size_t nplus, double fp, double fpold, double s, double acc);

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
