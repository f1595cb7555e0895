/*
 * Fits a spline to fixed knots, reusing the triangle of the previous call as far as the knots
 * agree. fit restores a checkpoint or starts empty, clears what follows, updates the basis, runs
 * the rotations and back-substitutes. Only knots are compared between calls, so a reused object
 * needs the same x and y.
 */
#include "numerics/leastSquaresSpline.h"

#include <algorithm>

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

void LeastSquares::fit(const std::vector<double>& x, const std::vector<double>& y,
                       const std::vector<double>& t, BasisCache& basis) {
    const std::size_t nk1 = t.size() - k1;
    const std::size_t m = x.size();

    // Intervals before l0 keep their points and their B-spline values.
    std::size_t l0 = k;
    const std::size_t common = std::min(t.size(), previous_.size());
    std::size_t same = 0;
    while (same < common && t[same] == previous_[same]) ++same;
    // With k = 3 and ten equal leading knots, l0 is 7: interval 6 reads knots up to t[9], interval
    // 7 already needs t[10]. Identical knot vectors put same - k past the last checkpoint and so
    // refit from the start.
    if (same > 2 * k && same - k < checkpoints_.size() &&
        checkpoints_[same - k].point != Checkpoint::kNoPoint) {
        l0 = same - k;
    }
    a.resize(nk1);
    z.resize(nk1);
    checkpoints_.resize(nk1);
    std::size_t begin = 0;
    if (l0 > k) {
        const Checkpoint& cp = checkpoints_[l0];
        // Later points changed these k rows, so they go back to their recorded state; rows above
        // them stay as they are.
        for (std::size_t s = 0; s < k; ++s) {
            std::copy(cp.rows[s].begin(), cp.rows[s].end(), a.row(l0 - k + s));
            z[l0 - k + s] = cp.z[s];
        }
        fp = cp.fp;
        begin = cp.point;
    } else {
        l0 = k;
        fp = 0.0;
        std::fill(a.row(0), a.row(0) + k * k1, 0.0);
        std::fill(z.begin(), z.begin() + k, 0.0);
    }
    std::fill(a.row(l0), a.row(0) + nk1 * k1, 0.0);
    std::fill(z.begin() + static_cast<std::ptrdiff_t>(l0), z.end(), 0.0);
    // An interval that receives no point this time must not keep a checkpoint made for the old
    // knots.
    for (std::size_t l = l0; l < nk1; ++l) checkpoints_[l].point = Checkpoint::kNoPoint;

    basis.update(x, t, begin, l0);
    PassRotations pass{y.data(), basis, a.row(0), z.data(), checkpoints_.data(),
                       m,        nk1,   begin,    l0,       fp};
    pass.run();
    fp = pass.fp;
    previous_ = t;
    c = back_substitute(a, z);
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
