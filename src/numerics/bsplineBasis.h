#pragma once
#include <cstddef>
#include <vector>

#include "numerics/splineParts.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// The k1 B-splines non-zero at x on knot interval l (t[l] <= x < t[l + 1]).
[[gnu::always_inline]] inline Basis bspline_values(const std::vector<double>& t, std::size_t l,
                                                   double x) {
    Basis h{};
    h[0] = 1.0;
    for (std::size_t j = 1; j <= k; ++j) {
        const Basis previous = h;
        h[0] = 0.0;
        for (std::size_t i = 1; i <= j; ++i) {
            const double right = t[l + i];
            const double left = t[l + i - j];
            if (right == left) {
                h[i] = 0.0;
                continue;
            }
            const double f = previous[i - 1] / (right - left);
            h[i - 1] += f * (right - x);
            h[i] = f * (x - left);
        }
    }
    return h;
}

// bspline_values for knots of the fit, where interval l is never empty (t[l] < t[l + 1]):
// then no span t[l+i] - t[l+i-j] is zero, and the recurrence, written out, carries out
// the same operations in the same order without its tests and copies. The spans are the
// same for every point of the interval and are taken once; V is a double or a vector of
// them, one point per lane (vector operations round each lane as scalar ones do).
class IntervalSpans {
  public:
    IntervalSpans(const double* t, std::size_t l)
        : tm2_(t[l - 2]),
          tm1_(t[l - 1]),
          t0_(t[l]),
          t1_(t[l + 1]),
          t2_(t[l + 2]),
          t3_(t[l + 3]),
          inverse10_(1.0 / (t1_ - t0_)),
          span1m1_(t1_ - tm1_),
          span20_(t2_ - t0_),
          span1m2_(t1_ - tm2_),
          span2m1_(t2_ - tm1_),
          span30_(t3_ - t0_) {}

    template <class V>
    [[gnu::always_inline]] void values(const V& x, V (&h)[k1]) const {
        // degree 1
        V f = V{} + inverse10_;  // in every lane
        V h0 = 0.0 + f * (t1_ - x);
        V h1 = f * (x - t0_);
        // degree 2
        f = h0 / span1m1_;
        h0 = 0.0 + f * (t1_ - x);
        const V g1 = f * (x - tm1_);
        f = h1 / span20_;
        h1 = g1 + f * (t2_ - x);
        V h2 = f * (x - t0_);
        // degree 3
        f = h0 / span1m2_;
        h[0] = 0.0 + f * (t1_ - x);
        const V e1 = f * (x - tm2_);
        f = h1 / span2m1_;
        h[1] = e1 + f * (t2_ - x);
        const V e2 = f * (x - tm1_);
        f = h2 / span30_;
        h[2] = e2 + f * (t3_ - x);
        h[3] = f * (x - t0_);
    }

  private:
    double tm2_, tm1_, t0_, t1_, t2_, t3_;
    double inverse10_, span1m1_, span20_, span1m2_, span2m1_, span30_;
};

// The knot interval and B-spline values of every data point, kept across the knot-search
// passes. On interval l the values depend only on the knots t[l-2] .. t[l+3]. Knots are
// only ever inserted, so the points of an interval all lay in one interval of the pass
// before; when that one had the same six knots, its points keep their values (recomputed,
// they would be the same doubles). A pass brings the points it rotates up to date before
// its rotations start, so their chains never wait for these divisions.
class BasisCache {
  public:
    explicit BasisCache(std::size_t m) : values_(m), intervals_(m) {}

    // Points from `begin` on, `begin` lying in interval l of the knots t. Points before
    // `begin` lie in intervals whose knots the pass left as they were.
    void update(const std::vector<double>& x, const std::vector<double>& t, std::size_t begin,
                std::size_t l);
    const Basis& operator[](std::size_t p) const { return values_[p]; }
    std::size_t interval(std::size_t p) const { return intervals_[p]; }

  private:
#if defined(LUNARO_WIDE_ROTATIONS)
    [[gnu::target("avx2")]] void update_wide(const std::vector<double>& x,
                                             const std::vector<double>& t, std::size_t begin,
                                             std::size_t l);
#endif
    // update() with the points of an interval taken as many at a time as V has lanes.
    template <class V>
    [[gnu::always_inline]] void update_with(const std::vector<double>& x,
                                            const std::vector<double>& t, std::size_t begin,
                                            std::size_t l);
    // Whether interval l of t and interval old_l of the knots before have the same knots
    // t[l-2] .. t[l+3].
    static bool same_window(const std::vector<double>& t, std::size_t l,
                            const std::vector<double>& before, std::size_t old_l);

    std::vector<Basis> values_;
    std::vector<std::size_t> intervals_;
    std::vector<double> previous_;  // knots of the last update
};

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
