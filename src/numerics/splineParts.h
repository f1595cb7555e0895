#pragma once
#include <array>
#include <cstddef>

// What the parts of the smoothing-spline fit share: the choice of rotations made when the
// program is built, the namespace the parts live in, and the method's sizes for cubics.

// The knot search rotates four points side by side with AVX2 where the processor has it
// (x86, GCC or Clang; chosen when the program runs); the plain rotations are the
// reference and serve everywhere else.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && \
    !defined(LUNARO_PLAIN_ROTATIONS)
#define LUNARO_WIDE_ROTATIONS 1
#endif

// A copy of the parts built with the plain rotations only (to compare its doubles with
// those of the dispatching build) gets names of its own, so both link into one program.
#if defined(LUNARO_PLAIN_ROTATIONS)
#define LUNARO_SPLINE_BUILD plain_rotations
#else
#define LUNARO_SPLINE_BUILD dispatched_rotations
#endif

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

constexpr std::size_t k = 3;          // degree
constexpr std::size_t k1 = k + 1;     // B-splines non-zero on one knot interval
constexpr std::size_t k2 = k + 2;     // band width once the jump rows are added
constexpr std::size_t nmin = 2 * k1;  // knots of the plain cubic polynomial

// The k1 B-spline values of one point, lowest index first.
using Basis = std::array<double, k1>;

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
