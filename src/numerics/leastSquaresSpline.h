#pragma once
#include <cstddef>
#include <vector>

#include "numerics/bandMatrix.h"
#include "numerics/bsplineBasis.h"
#include "numerics/passRotations.h"
#include "numerics/splineParts.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// The least-squares spline on fixed knots, by Givens rotations of one observation row
// after the other into a triangular band (never the normal equations).
//
// The knot search refits after inserting knots, and the triangle's rows, right-hand side
// and residual sum after the points left of the first changed knot window are those of
// the previous pass: row r only ever sees the points of intervals r .. r + k, in point
// order, with B-spline values that depend on the knots t[l-2] .. t[l+3] of their interval
// l alone. So each pass records, for every interval l, the state of the rows its points
// are about to rotate into (l-k .. l-1; rows before are final, rows from l on still
// zero) and the residual sum just before its first point, and the next pass resumes from
// the last interval its new knots leave untouched: the same rotations in the same order
// on the same doubles, so the result is that of a fit from scratch.
class LeastSquares {
  public:
    Band a{0, k1};          // triangular observation matrix
    std::vector<double> z;  // rotated right-hand side
    std::vector<double> c;  // coefficients
    double fp = 0.0;        // residual sum of squares

    void fit(const std::vector<double>& x, const std::vector<double>& y,
             const std::vector<double>& t, BasisCache& basis);

  private:
    std::vector<double> previous_;         // knots of the previous pass
    std::vector<Checkpoint> checkpoints_;  // per knot interval l
};

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
