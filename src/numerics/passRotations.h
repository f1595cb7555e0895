#pragma once
#include <array>
#include <cstddef>
#include <limits>

#include "numerics/bsplineBasis.h"
#include "numerics/splineParts.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// Rows l-k .. l-1 of the triangle, their right-hand sides and the residual sum as they
// stood just before the first point of knot interval l was rotated in.
struct Checkpoint {
    static constexpr std::size_t kNoPoint = std::numeric_limits<std::size_t>::max();
    std::array<std::array<double, k1>, k> rows;
    std::array<double, k> z;
    double fp;
    std::size_t point = kNoPoint;  // first data point of the interval
};

// The rotations of one pass, from data point `begin` on. Each observation row is rotated
// into rows l-3 .. l of the triangle in k1 dependent steps, each a chain of divisions and
// a square root. Step s of point p only waits for step s of point p-1 (same or earlier
// row) and step s-1 of point p, so the steps are issued by anti-diagonals, in waves:
// point p takes step 0 while p-1 takes step 1, p-2 step 2 and p-3 step 3 (lane s holds
// the point taking step s). Every row still sees its rotations in point order, oldest
// point first within a wave, so the arithmetic, and so the result, is that of the plain
// loop. A lane without a point has all B-spline values zero, which makes each of its
// steps the identity (its residual adds +0 to a sum of squares).
//
// While the four points of a wave share one knot interval l, lane s works on row l-3+s:
// the four rows differ, so the four rotations are independent and run side by side in
// vector operations (run_uniform), with the rows held in registers. The waves around a
// knot, where lanes share rows, run one step after the other.
struct PassRotations {
    struct Row {
        Basis h;
        double rhs;
        std::size_t l;
        bool first;  // first point of its interval: its steps record the checkpoint
    };

    const double* y;
    const BasisCache& basis;
    double* a;
    double* z;
    Checkpoint* checkpoints;
    std::size_t m;
    std::size_t nk1;
    std::size_t begin;
    std::size_t l;  // interval of the last point started
    double fp;

    // Rotates the points from `begin` on into the triangle, adding their residuals to fp.
    void run();

  private:
    // Puts point p (or no point, past the last) into `row`.
    [[gnu::always_inline]] void start(Row& row, std::size_t p);
    // Step `step` of the point in `row`: its rotation into row l-k+step of the triangle.
    template <std::size_t step>
    [[gnu::always_inline]] void apply(Row& row);
#if defined(LUNARO_WIDE_ROTATIONS)
    // The waves of one knot interval l, from point p on: lane s works on row l-3+s, so the
    // four rotations of a wave are independent and run side by side, the rows staying in
    // registers. Inside the interval the lanes are skewed by two points instead of one:
    // lane s takes step s of point p - 2s. A point's next step then comes two waves after
    // its previous one, so the chain of one rotation (divisions and a square root) no
    // longer paces the waves; only the row's diagonal, which the next point rotates
    // against, still does. Rows see their points in order all the same: within the
    // interval row l-3+s only takes step s.
    //
    // Lane state: u_j = h[s + j] of the lane's point for j <= 3 - s (the entries past h[3]
    // are never used) and its right-hand side. A lane whose pivot is zero keeps its
    // values, as the scalar step skips that rotation; a lane without a point is all zero.
    // The points of the one-point skew the scalar waves left (p - s before its step s)
    // enter where the two-point skew expects them, as lanes whose step due is already
    // done (pivot zero); the ones that have passed the wave are empty. After the last
    // point of the interval, empty points are fed in until all in flight are through, so
    // the scalar waves start from empty lanes. Returns the last point started.
    [[gnu::target("avx2")]] std::size_t run_uniform(std::array<Row, k1>& lanes, std::size_t p);
#endif
};

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
