/*
 * Feeds observation rows through four lanes into a band triangle and sums the squared residuals.
 * run shifts the lanes, start loads a point or an empty row, and apply carries out one step per
 * lane. Where four points share a knot interval and wide operations are available, run_uniform
 * takes over until that interval is finished and hands back empty lanes. All of them write
 * straight into the caller's a, z and checkpoints, so the state before `begin` must already be in
 * place.
 */
#include "numerics/passRotations.h"

#include <algorithm>

#include "numerics/givensRotation.h"
#include "numerics/wideRotations.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

[[gnu::always_inline]] inline void PassRotations::start(Row& row, std::size_t p) {
    // Past the last point, row.l keeps its old value, so the steps of an empty row still index
    // valid rows.
    if (p >= m) {
        row.h = Basis{};
        row.rhs = 0.0;
        row.first = false;
        return;
    }
    const std::size_t before = l;
    l = basis.interval(p);
    row.h = basis[p];
    row.rhs = y[p];
    row.l = l;
    // The test on begin is needed because l may already equal the first point's interval, and then
    // no change would show.
    row.first = p == begin || l != before;
    if (row.first) checkpoints[l].point = p;
}

template <std::size_t step>
[[gnu::always_inline]] inline void PassRotations::apply(Row& row) {
    const std::size_t r = row.l - k + step;
    double* ar = a + r * k1;
    // Each row is saved just before the interval's first point reaches it, so one checkpoint fills
    // up over k1 waves. The residual sum comes last, when all earlier points have added theirs.
    if (row.first) {
        Checkpoint& cp = checkpoints[row.l];
        if constexpr (step < k) {
            std::copy(ar, ar + k1, cp.rows[step].begin());
            cp.z[step] = z[r];
        } else {
            cp.fp = fp;
        }
    }
    // Skipping a zero pivot is more than a shortcut: against a diagonal that is still zero, givens
    // would divide zero by zero.
    if (row.h[step] != 0.0) {
        const Rotation rot = givens(row.h[step], ar[0]);
        rotate(rot, row.rhs, z[r]);
        // Band rows start at their diagonal, so column i1 of the point meets entry i1 - step of
        // the row.
        for (std::size_t i1 = step + 1; i1 < k1; ++i1) rotate(rot, row.h[i1], ar[i1 - step]);
    }
    if constexpr (step == k) fp += row.rhs * row.rhs;
}

void PassRotations::run() {
    std::array<Row, k1> lanes{};
    // Gives lanes that have not held a point yet a valid interval; a zero here would make row.l -
    // k wrap around.
    for (Row& row : lanes) row.l = k;
    // The k extra waves carry the last points through their remaining steps.
    for (std::size_t p = begin; p < m + k; ++p) {
        lanes[3] = lanes[2];
        lanes[2] = lanes[1];
        lanes[1] = lanes[0];
        start(lanes[0], p);
#if defined(LUNARO_WIDE_ROTATIONS)
        // From begin + k on, all four lanes hold points. Intervals do not decrease along the data,
        // so equal outer lanes mean that the middle ones agree too.
        if (p < m && p >= begin + k && lanes[3].l == lanes[0].l && wide_available()) {
            p = run_uniform(lanes, p);
            continue;
        }
#endif
        // The oldest point goes first because lanes can meet on one row: where the interval grows
        // by one between neighbours, step 1 of the older point and step 0 of the newer use the
        // same row.
        apply<3>(lanes[3]);
        apply<2>(lanes[2]);
        apply<1>(lanes[1]);
        apply<0>(lanes[0]);
    }
}

#if defined(LUNARO_WIDE_ROTATIONS)
[[gnu::target("avx2")]] std::size_t PassRotations::run_uniform(std::array<Row, k1>& lanes,
                                                               std::size_t p) {
    struct Wave {
        __m256d u[k1];
        __m256d rhs;
    };
    const std::size_t interval = lanes[0].l;
    double* rows = a + (interval - k) * k1;
    double* zr = z + (interval - k);
    const __m256d zero = _mm256_setzero_pd();

    __m256d d[k1];
    for (std::size_t j = 0; j < k1; ++j) {
        // Transposes the rows: d[j] holds entry j of all four, with row interval - k + s in lane
        // s.
        d[j] = _mm256_set_pd(rows[3 * k1 + j], rows[2 * k1 + j], rows[k1 + j], rows[j]);
    }
    __m256d zq = _mm256_loadu_pd(zr);

    // This wave: p fresh in lane 0, p-2 (steps 0, 1 done) in lane 1, lanes 2, 3 empty.
    const Basis& hp = lanes[0].h;
    const Basis& h2 = lanes[2].h;
    Wave cur{{_mm256_set_pd(0.0, 0.0, 0.0, hp[0]), _mm256_set_pd(0.0, 0.0, h2[2], hp[1]),
              _mm256_set_pd(0.0, 0.0, h2[3], hp[2]), _mm256_set_pd(0.0, 0.0, 0.0, hp[3])},
             _mm256_set_pd(0.0, 0.0, lanes[2].rhs, lanes[0].rhs)};
    // As if left by the wave before: p-1 after step 0 in lane 0, p-3 (steps 0 .. 2
    // done) in lane 1, lanes 2, 3 empty.
    const Basis& h1 = lanes[1].h;
    const Basis& h3 = lanes[3].h;
    Wave prev{{zero, _mm256_set_pd(0.0, 0.0, 0.0, h1[1]), _mm256_set_pd(0.0, 0.0, h3[3], h1[2]),
               _mm256_set_pd(0.0, 0.0, 0.0, h1[3])},
              _mm256_set_pd(0.0, 0.0, lanes[3].rhs, lanes[1].rhs)};
    // Only the oldest point can open the interval, and what is added to the residual
    // sum before it reaches lane 3 is zero.
    if (lanes[3].first) checkpoints[interval].fp = fp;

    std::size_t drain = 0;  // empty points fed after the interval's last one
    for (;;) {
        __m256d cos;
        __m256d sin;
        // An ordered comparison, so a NaN pivot is not idle and rotates just as in the scalar
        // step.
        const __m256d idle = _mm256_cmp_pd(cur.u[0], zero, _CMP_EQ_OQ);
        if (_mm256_movemask_pd(idle) == 0) {
            // Every lane rotates: no lane masks but those of the rows' ends.
            d[0] = wide::givens(cur.u[0], d[0], cos, sin);
            wide::rotate<0>(cos, sin, cur.rhs, zq);
            // The mask bits name lanes whose row has ended: lane 3 has only its pivot, lane 2
            // stops at u[1] and lane 1 at u[2].
            wide::rotate<0b1000>(cos, sin, cur.u[1], d[1]);
            wide::rotate<0b1100>(cos, sin, cur.u[2], d[2]);
            wide::rotate<0b1110>(cos, sin, cur.u[3], d[3]);
        } else {
            const __m256d live = _mm256_cmp_pd(cur.u[0], zero, _CMP_NEQ_UQ);
            // Idle lanes may have divided zero by zero, so they take their old diagonal back.
            d[0] = _mm256_blendv_pd(d[0], wide::givens(cur.u[0], d[0], cos, sin), live);
            wide::rotate(cos, sin, live, cur.rhs, zq);
            wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1000), cur.u[1], d[1]);
            wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1100), cur.u[2], d[2]);
            wide::rotate(cos, sin, _mm256_blend_pd(live, zero, 0b1110), cur.u[3], d[3]);
        }

        const double residual = wide::last(cur.rhs);
        fp += residual * residual;

        // The next wave: the lanes of the wave before move one lane on, a point enters.
        Basis h{};
        double rhs = 0.0;
        if (drain == 0) {
            const std::size_t q = p + 1;
            if (q < m && basis.interval(q) == interval) {
                h = basis[q];
                rhs = y[q];
                p = q;
            } else {
                drain = 1;
            }
        } else if (++drain > 2 * k) {
            // With k = 3 the last point reaches lane 3 six waves after entering. drain is 1 in its
            // entry wave and 7 in that sixth one, so the loop ends right after its residual is
            // added.
            break;
        }
        Wave next;
        // Moving a lane on also drops the used pivot, which keeps the next one in u[0]: a point's
        // h[1] enters there in lane 1. Taking it from prev, not cur, makes the two-wave distance.
        for (std::size_t j = 0; j < k; ++j) next.u[j] = wide::enter(h[j], prev.u[j + 1]);
        next.u[k] = wide::enter(h[k], zero);
        next.rhs = wide::enter(rhs, prev.rhs);
        prev = cur;
        cur = next;
    }

    for (std::size_t j = 0; j < k1; ++j) {
        for (int s = 0; s < 4; ++s)
            rows[static_cast<std::size_t>(s) * k1 + j] = wide::lane(d[j], s);
    }
    _mm256_storeu_pd(zr, zq);
    // The lanes keep their l, so run stays on scalar steps until four points of a new interval
    // have entered.
    for (Row& row : lanes) {
        row.h = Basis{};
        row.rhs = 0.0;
        row.first = false;
    }
    return p;
}
#endif

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
