/*
 * Walks the ascending points one knot interval at a time and recomputes their basis values only
 * where the interval's knots changed. The same loop runs on Quad vectors when wide_available()
 * holds and on Pair otherwise. Each pass leaves its intervals and knots behind for the next to
 * compare against, so successive passes must use the same points.
 */
#include "numerics/bsplineBasis.h"

#include <algorithm>
#include <cstring>

#include "numerics/vectorLanes.h"
#include "numerics/wideRotations.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

void BasisCache::update(const std::vector<double>& x, const std::vector<double>& t,
                        std::size_t begin, std::size_t l) {
#if defined(LUNARO_WIDE_ROTATIONS)
    if (wide_available()) {
        update_wide(x, t, begin, l);
        return;
    }
#endif
    update_with<Pair>(x, t, begin, l);
}

template <class V>
[[gnu::always_inline]] inline void BasisCache::update_with(const std::vector<double>& x,
                                                           const std::vector<double>& t,
                                                           std::size_t begin, std::size_t l) {
    constexpr std::size_t width = sizeof(V) / sizeof(double);
    const std::size_t m = x.size();
    // The last interval takes all remaining points: with 10 knots and k1 = 4 it is 5, so a point
    // equal to t[6] still belongs to it.
    const std::size_t last = t.size() - k1 - 1;
    for (std::size_t p = begin; p < m;) {
        while (!(x[p] < t[l + 1]) && l != last) ++l;
        std::size_t end = p + 1;
        while (end < m && (x[end] < t[l + 1] || l == last)) ++end;
        // Reads intervals_[p] before the fill below overwrites it. The first point's old interval
        // stands for the whole run, and the empty test covers the first pass, which has no earlier
        // knots.
        const bool keep = !previous_.empty() && same_window(t, l, previous_, intervals_[p]);
        std::fill(intervals_.begin() + static_cast<std::ptrdiff_t>(p),
                  intervals_.begin() + static_cast<std::ptrdiff_t>(end), l);
        if (!keep) {
            const IntervalSpans spans(t.data(), l);
            std::size_t q = p;
            // With four lanes, a run of ten points takes two vectors here and leaves two points to
            // the scalar loop.
            for (; q + width <= end; q += width) {
                V at;
                std::memcpy(&at, x.data() + q, sizeof at);
                V h[k1];
                spans.values(at, h);
                for (std::size_t i = 0; i < width; ++i)
                    values_[q + i] = Basis{h[0][i], h[1][i], h[2][i], h[3][i]};
            }
            for (; q < end; ++q) {
                double h[k1];
                spans.values(x[q], h);
                values_[q] = Basis{h[0], h[1], h[2], h[3]};
            }
        }
        p = end;
    }
    // Replaced only after the loop, since every interval above is compared with the knots of the
    // pass before.
    previous_ = t;
}

#if defined(LUNARO_WIDE_ROTATIONS)
[[gnu::target("avx2")]] void BasisCache::update_wide(const std::vector<double>& x,
                                                     const std::vector<double>& t,
                                                     std::size_t begin, std::size_t l) {
    update_with<Quad>(x, t, begin, l);
}
#endif

bool BasisCache::same_window(const std::vector<double>& t, std::size_t l,
                             const std::vector<double>& before, std::size_t old_l) {
    for (std::size_t i = 0; i < 2 * k; ++i) {
        if (t[l + 1 - k + i] != before[old_l + 1 - k + i]) return false;
    }
    return true;
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
