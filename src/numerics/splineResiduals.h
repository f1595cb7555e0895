#pragma once
#include <cstddef>
#include <vector>

#include "numerics/bsplineBasis.h"
#include "numerics/splineParts.h"
#include "numerics/vectorLanes.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// Calls f(squared residual, crossed) for every data point in order, `crossed` telling
// that the point is the first one of its knot interval after the first (it lies on an
// interior knot). Two points of one interval are evaluated side by side, each lane
// rounding as the scalar evaluation does.
template <class F>
void for_each_residual(const std::vector<double>& y, const std::vector<double>& c,
                       const BasisCache& basis, F&& f) {
    const std::size_t m = y.size();
    std::size_t previous = basis.interval(0);
    const auto single = [&](std::size_t it) {
        const std::size_t l = basis.interval(it);
        double term = 0.0;
        for (std::size_t j = 0; j < k1; ++j) term += c[l - k + j] * basis[it][j];
        const double r = term - y[it];
        f(r * r, l != previous);
        previous = l;
    };
    std::size_t it = 0;
    for (; it + 1 < m; it += 2) {
        const std::size_t l = basis.interval(it);
        if (basis.interval(it + 1) != l) {
            single(it);
            single(it + 1);
            continue;
        }
        const Basis& h0 = basis[it];
        const Basis& h1 = basis[it + 1];
        Pair term{0.0, 0.0};
        for (std::size_t j = 0; j < k1; ++j) term += c[l - k + j] * Pair{h0[j], h1[j]};
        const Pair r = term - Pair{y[it], y[it + 1]};
        const Pair square = r * r;
        f(square[0], l != previous);
        f(square[1], false);
        previous = l;
    }
    if (it < m) single(it);
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
