#include "numerics/smoothingSpline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "numerics/bandMatrix.h"
#include "numerics/bsplineBasis.h"
#include "numerics/givensRotation.h"
#include "numerics/knotSearch.h"
#include "numerics/leastSquaresSpline.h"
#include "numerics/splineParts.h"
#include "numerics/splineResiduals.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {
namespace {

constexpr double kTolerance = 0.001;  // |fp - s| below tolerance * s is close enough
constexpr int kMaxSmoothingIterations = 20;

// Jumps of the third derivative of the B-splines at the interior knots, one row of k2
// entries per knot, scaled by the number of intervals per unit length.
Band jump_matrix(const std::vector<double>& t) {
    const std::size_t n = t.size();
    const std::size_t nk1 = n - k1;
    Band b(n - nmin, k2);
    const double fac = static_cast<double>(nk1 - k) / (t[nk1] - t[k]);
    std::array<double, 2 * k1> d{};
    for (std::size_t l = k1; l < nk1; ++l) {
        const std::size_t r = l - k1;
        for (std::size_t j = 0; j < k1; ++j) {
            d[j] = t[l] - t[l - k1 + j];
            d[k1 + j] = t[l] - t[l + j + 1];
        }
        for (std::size_t j = 0; j < k2; ++j) {
            double prod = d[j];
            for (std::size_t i = 1; i <= k; ++i) prod = prod * d[j + i] * fac;
            b.at(r, j) = (t[r + j + k1] - t[r + j]) / prod;
        }
    }
    return b;
}

// The root p of fp(p) = s by rational interpolation through three points, keeping the
// bracket (p1, f1 > 0), (p3, f3 < 0); p3 < 0 stands for infinity.
double rational_root(double& p1, double& f1, double p2, double f2, double& p3, double& f3) {
    double p;
    if (p3 < 0.0) {
        p = (p1 * (f1 - f3) * f2 - p2 * (f2 - f3) * f1) / ((f1 - f2) * f3);
    } else {
        const double h1 = f1 * (f2 - f3);
        const double h2 = f2 * (f3 - f1);
        const double h3 = f3 * (f1 - f2);
        p = -(p1 * p2 * h3 + p2 * p3 * h1 + p3 * p1 * h2) / (p1 * h1 + p2 * h2 + p3 * h3);
    }
    if (f2 < 0.0) {
        p3 = p2;
        f3 = f2;
    } else {
        p1 = p2;
        f1 = f2;
    }
    return p;
}

struct Smoothed {
    std::vector<double> c;
    double fp;
};

// The second stage: on the final knots, the penalised least-squares spline whose residual
// sum is s, found by iterating on the weight p of the observations against the jump
// penalty.
Smoothed smooth(const std::vector<double>& y, const std::vector<double>& t, const LeastSquares& ls,
                const BasisCache& basis, double fp0, double s) {
    const double acc = kTolerance * s;
    const std::size_t nk1 = t.size() - k1;
    const std::size_t n8 = t.size() - nmin;
    const Band b = jump_matrix(t);

    double p1 = 0.0;
    double f1 = fp0 - s;
    double p3 = -1.0;
    double f3 = ls.fp - s;
    double diagonal_sum = 0.0;
    for (std::size_t r = 0; r < nk1; ++r) diagonal_sum += ls.a.at(r, 0);
    double p = static_cast<double>(nk1) / diagonal_sum;
    bool ich1 = false;
    bool ich3 = false;

    // Jump row `it` is rotated into rows it, it+1, ... of G, one after the other, and each
    // row of G must see the jump rows in order. The step of jump row it into row j only
    // waits for its step into row j-1 and for the step of jump row it-1 into row j, so the
    // steps are taken in waves of equal it + j: the steps of a wave are independent of
    // each other (the processor overlaps their chains), and every row of G still sees the
    // same rotations in the same order as row after row.
    struct JumpRow {
        std::array<double, k2> h;
        double yi;
        bool active;
    };
    std::vector<JumpRow> jumps(n8);
    Band g(nk1, k2);
    std::vector<double> c;

    Smoothed result{ls.c, ls.fp};
    for (int iter = 1; iter <= kMaxSmoothingIterations; ++iter) {
        const double pinv = 1.0 / p;
        for (std::size_t r = 0; r < nk1; ++r) {
            for (std::size_t j = 0; j < k1; ++j) g.at(r, j) = ls.a.at(r, j);
            g.at(r, k1) = 0.0;
        }
        c = ls.z;
        for (std::size_t it = 0; it < n8; ++it) {
            for (std::size_t i = 0; i < k2; ++i) jumps[it].h[i] = b.at(it, i) * pinv;
            jumps[it].yi = 0.0;
            jumps[it].active = true;
        }
        for (std::size_t wave = 0; wave + 1 < n8 + nk1; ++wave) {
            const std::size_t first = wave >= nk1 ? wave - (nk1 - 1) : 0;
            const std::size_t last = std::min(n8 - 1, wave / 2);
            for (std::size_t it = first; it <= last; ++it) {
                JumpRow& row = jumps[it];
                if (!row.active) continue;
                std::array<double, k2>& h = row.h;
                const std::size_t j = wave - it;
                // Once the row is used up, the remaining rotations are the identity.
                if (h[0] == 0.0 && h[1] == 0.0 && h[2] == 0.0 && h[3] == 0.0 && h[4] == 0.0) {
                    row.active = false;
                    continue;
                }
                const Rotation rot = givens(h[0], g.at(j, 0));
                rotate(rot, row.yi, c[j]);
                if (j == nk1 - 1) {
                    row.active = false;
                    continue;
                }
                const std::size_t i2 = j + 1 > n8 ? nk1 - 1 - j : k1;
                for (std::size_t i = 0; i < i2; ++i) {
                    rotate(rot, h[i + 1], g.at(j, i + 1));
                    h[i] = h[i + 1];
                }
                h[i2] = 0.0;
            }
        }
        result.c = back_substitute(g, c);
        double fp = 0.0;
        for_each_residual(y, result.c, basis, [&](double term, bool) { fp += term; });
        result.fp = fp;

        const double fpms = fp - s;
        if (std::fabs(fpms) < acc || iter == kMaxSmoothingIterations) break;
        const double p2 = p;
        const double f2 = fpms;
        if (!ich3) {
            if (f2 - f3 <= acc) {  // p too large: the residual is still below s
                p3 = p2;
                f3 = f2;
                p = p * 0.04;
                if (p <= p1) p = p1 * 0.9 + p2 * 0.1;
                continue;
            }
            if (f2 < 0.0) ich3 = true;
        }
        if (!ich1) {
            if (f1 - f2 <= acc) {  // p too small: the residual is still above s
                p1 = p2;
                f1 = f2;
                p = p / 0.04;
                if (p3 < 0.0) continue;
                if (p >= p3) p = p2 * 0.1 + p3 * 0.9;
                continue;
            }
            if (f2 > 0.0) ich1 = true;
        }
        // fp(p) decreases in p; leaving the bracket means rounding has taken over.
        if (f2 >= f1 || f2 <= f3) break;
        p = rational_root(p1, f1, p2, f2, p3, f3);
    }
    return result;
}

}  // namespace
}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit

using namespace spline_fit;

static_assert(SmoothingSpline::kDegree == k, "the spline's parts are written for cubics");

SmoothingSpline::SmoothingSpline(std::vector<double> knots, std::vector<double> coefficients)
    : t_(std::move(knots)), c_(std::move(coefficients)) {
    if (t_.size() < nmin || c_.size() != t_.size() - k1) {
        throw std::invalid_argument("smoothing spline: knot and coefficient counts do not match");
    }
    if (!std::is_sorted(t_.begin(), t_.end())) {
        throw std::invalid_argument("smoothing spline: knots must not decrease");
    }
}

SmoothingSpline SmoothingSpline::fit(const std::vector<double>& x, const std::vector<double>& y,
                                     double s) {
    if (x.size() != y.size())
        throw std::invalid_argument("smoothing spline: x and y differ in length");
    if (x.size() < k1) throw std::invalid_argument("smoothing spline: fewer than four points");
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (!(x[i] > x[i - 1])) {
            throw std::invalid_argument("smoothing spline: x must increase strictly");
        }
    }
    if (!(s > 0.0))
        throw std::invalid_argument("smoothing spline: smoothing factor must be positive");

    const std::size_t m = x.size();
    const double acc = kTolerance * s;
    // With m + k + 1 knots the spline interpolates the data; the method's knot storage
    // has the same bound (the larger of m + k + 1 and 2k + 3, which is m + k + 1 here).
    const std::size_t limit = std::min(m + k1, std::max(m + k + 1, 2 * k + 3));

    KnotSearch search{{}, {m - 2}, {}};
    BasisCache basis(m);
    LeastSquares ls;
    double fp0 = 0.0;
    double fpold = 0.0;
    std::size_t nplus = 0;
    auto finish = [](std::vector<double> t, std::vector<double> c, double fp) {
        SmoothingSpline spline(std::move(t), std::move(c));
        spline.fp_ = fp;
        return spline;
    };
    for (;;) {
        std::vector<double> t = full_knots(x.front(), x.back(), search.interior);
        const std::size_t n = t.size();
        ls.fit(x, y, t, basis);
        if (n == nmin) fp0 = ls.fp;
        const double fpms = ls.fp - s;
        if (std::fabs(fpms) < acc) return finish(std::move(t), std::move(ls.c), ls.fp);
        if (fpms < 0.0) {
            if (n == nmin) return finish(std::move(t), std::move(ls.c), ls.fp);
            Smoothed sm = smooth(y, t, ls, basis, fp0, s);
            return finish(std::move(t), std::move(sm.c), sm.fp);
        }
        if (n >= limit) return finish(std::move(t), std::move(ls.c), ls.fp);

        nplus = n == nmin ? 1 : next_knot_count(nplus, ls.fp, fpold, s, acc);
        fpold = ls.fp;
        search.fpint = interval_residuals(y, ls.c, basis);
        std::size_t added = 0;
        while (added < nplus && search.split_worst(x)) {
            ++added;
            if (search.interior.size() + nmin >= limit) break;
        }
        // Nothing left to split (all residual sums zero or NaN): more passes would not help.
        if (added == 0) return finish(std::move(t), std::move(ls.c), ls.fp);
    }
}

std::size_t SmoothingSpline::interval(double x) const {
    const std::size_t nk1 = c_.size();
    const auto first = t_.begin() + static_cast<std::ptrdiff_t>(k1);
    const auto last = t_.begin() + static_cast<std::ptrdiff_t>(nk1);
    return static_cast<std::size_t>(std::upper_bound(first, last, x) - t_.begin()) - 1;
}

double SmoothingSpline::operator()(double x) const {
    const std::size_t l = interval(x);
    const Basis h = bspline_values(t_, l, x);
    double value = 0.0;
    for (std::size_t j = 0; j < k1; ++j) value += c_[l - k + j] * h[j];
    return value;
}
