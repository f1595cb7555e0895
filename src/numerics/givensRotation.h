#pragma once
#include <cmath>

#include "numerics/splineParts.h"

// One Givens rotation at a time, the reference arithmetic of the fit: the wide rotations
// (wideRotations.h) compute the same doubles lane by lane.
namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

struct Rotation {
    double cos;
    double sin;
};

// The rotation that zeroes `pivot` against the diagonal element `diag`, which becomes the
// rotated length. The hypotenuse is scaled by the larger operand to avoid overflow.
[[gnu::always_inline]] inline Rotation givens(double pivot, double& diag) {
    const double store = std::fabs(pivot);
    double dd;
    if (store >= diag) {
        dd = store * std::sqrt(1.0 + (diag / pivot) * (diag / pivot));
    } else {
        dd = diag * std::sqrt(1.0 + (pivot / diag) * (pivot / diag));
    }
    const Rotation rot{diag / dd, pivot / dd};
    diag = dd;
    return rot;
}

// u belongs to the row being rotated in, v to the triangle.
[[gnu::always_inline]] inline void rotate(const Rotation& rot, double& u, double& v) {
    const double old_u = u;
    const double old_v = v;
    v = rot.cos * old_v + rot.sin * old_u;
    u = rot.cos * old_u - rot.sin * old_v;
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
