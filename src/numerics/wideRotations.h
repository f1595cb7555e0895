#pragma once

// The Givens rotations of four points at once with AVX2, for x86 builds with GCC or Clang;
// whether the processor runs them is asked when the program runs (wide_available).
#include "numerics/splineParts.h"

#if defined(LUNARO_WIDE_ROTATIONS)
#include <immintrin.h>

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// Whether this processor runs AVX2; callers take the wide rotations only then. Asked
// once per point of a pass, so it is inline and the answer is kept.
inline bool wide_available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Four lanes of the rotations of givensRotation.h, side by side. Vector IEEE operations
// round each lane exactly as the scalar ones, so a lane computes the same doubles as
// givens and rotate.
namespace wide {

#define LUNARO_WIDE [[gnu::always_inline, gnu::target("avx2")]] inline

// givens() per lane, without its branch. The diagonal is never negative, so the quotient
// there (diagonal by pivot, or pivot by diagonal) has the magnitude of the smaller of
// |pivot| and the diagonal by the larger, and its square is the same double. Returns the
// new diagonal.
LUNARO_WIDE __m256d givens(__m256d pivot, __m256d diag, __m256d& cos, __m256d& sin) {
    const __m256d store = _mm256_andnot_pd(_mm256_set1_pd(-0.0), pivot);
    const __m256d larger = _mm256_max_pd(diag, store);
    const __m256d ratio = _mm256_div_pd(_mm256_min_pd(store, diag), larger);
    const __m256d dd = _mm256_mul_pd(
        larger, _mm256_sqrt_pd(_mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(ratio, ratio))));
    cos = _mm256_div_pd(diag, dd);
    sin = _mm256_div_pd(pivot, dd);
    return dd;
}

// rotate() in every lane, leaving u and v as they are.
LUNARO_WIDE void rotated(__m256d cos, __m256d sin, __m256d u, __m256d v, __m256d& new_u,
                         __m256d& new_v) {
    new_v = _mm256_add_pd(_mm256_mul_pd(cos, v), _mm256_mul_pd(sin, u));
    new_u = _mm256_sub_pd(_mm256_mul_pd(cos, u), _mm256_mul_pd(sin, v));
}

// rotate() per lane; the lanes set in `keep` (bit i for lane i) keep u and v.
template <int keep>
LUNARO_WIDE void rotate(__m256d cos, __m256d sin, __m256d& u, __m256d& v) {
    __m256d new_u;
    __m256d new_v;
    rotated(cos, sin, u, v, new_u, new_v);
    v = _mm256_blend_pd(new_v, v, keep);
    u = _mm256_blend_pd(new_u, u, keep);
}

// rotate() in the lanes set in `live` only.
LUNARO_WIDE void rotate(__m256d cos, __m256d sin, __m256d live, __m256d& u, __m256d& v) {
    __m256d new_u;
    __m256d new_v;
    rotated(cos, sin, u, v, new_u, new_v);
    v = _mm256_blendv_pd(v, new_v, live);
    u = _mm256_blendv_pd(u, new_u, live);
}

// (value, lanes[0], lanes[1], lanes[2]): the lanes moved one place on, a value entering.
LUNARO_WIDE __m256d enter(double value, __m256d lanes) {
    return _mm256_blend_pd(_mm256_permute4x64_pd(lanes, _MM_SHUFFLE(2, 1, 0, 0)),
                           _mm256_set1_pd(value), 1);
}

LUNARO_WIDE double last(__m256d lanes) {
    const __m128d high = _mm256_extractf128_pd(lanes, 1);
    return _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
}

LUNARO_WIDE double lane(__m256d lanes, int i) {
    alignas(32) double out[4];
    _mm256_store_pd(out, lanes);
    return out[i];
}

#undef LUNARO_WIDE

}  // namespace wide

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
#endif
