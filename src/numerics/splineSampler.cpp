#include "numerics/splineSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::size_t k = SmoothingSpline::kDegree;
using Cubic = std::array<double, k + 1>;  // coefficients of u^0 .. u^3

// Cubic * (a + b u), dropping the u^4 term, which is zero for the B-spline pieces of
// degree below three that this is applied to.
Cubic times_linear(const Cubic& p, double a, double b) {
    Cubic out{};
    for (std::size_t i = 0; i <= k; ++i) {
        out[i] += p[i] * a;
        if (i + 1 <= k) out[i + 1] += p[i] * b;
    }
    return out;
}

// The spline on knot interval l as a cubic in u = x - t[l]: the Cox-de Boor recurrence
// carried out on polynomials instead of numbers.
Cubic interval_cubic(const std::vector<double>& t, const std::vector<double>& c, std::size_t l) {
    std::array<Cubic, k + 1> h{};
    h[0] = Cubic{1.0, 0.0, 0.0, 0.0};
    const double origin = t[l];
    for (std::size_t j = 1; j <= k; ++j) {
        const std::array<Cubic, k + 1> previous = h;
        h[0] = Cubic{};
        for (std::size_t i = 1; i <= j; ++i) {
            const double right = t[l + i];
            const double left = t[l + i - j];
            if (right == left) {
                h[i] = Cubic{};
                continue;
            }
            const double inv = 1.0 / (right - left);
            // (right - x) = (right - origin) - u and (x - left) = (origin - left) + u
            const Cubic down = times_linear(previous[i - 1], (right - origin) * inv, -inv);
            const Cubic up = times_linear(previous[i - 1], (origin - left) * inv, inv);
            for (std::size_t d = 0; d <= k; ++d) h[i - 1][d] += down[d];
            h[i] = up;
        }
    }
    Cubic s{};
    for (std::size_t j = 0; j <= k; ++j) {
        for (std::size_t d = 0; d <= k; ++d) s[d] += c[l - k + j] * h[j][d];
    }
    return s;
}

}  // namespace

SplineSampler::SplineSampler(const SmoothingSpline& spline, std::size_t count)
    : grid_(spline.lower(), spline.upper(), count) {
    const std::vector<double>& t = spline.knots();
    const std::vector<double>& c = spline.coefficients();
    pieces_.reserve(c.size() - k);
    for (std::size_t l = k; l < c.size(); ++l) {
        const Cubic s = interval_cubic(t, c, l);
        pieces_.push_back(Piece{t[l], s[0], s[1], s[2], s[3]});
        for (double a : s) finite_ = finite_ && std::isfinite(a);
    }
    if (count == 0) return;
    // Piece l takes the samples from the first position at or beyond its left end; the
    // positions never decrease, so a binary search finds each boundary.
    const std::size_t last = count - 1;
    std::size_t begin = 0;
    spans_.reserve(pieces_.size());
    for (std::size_t l = 0; l < pieces_.size(); ++l) {
        std::size_t end = last;
        if (l + 1 < pieces_.size()) {
            std::size_t lo = begin;
            std::size_t hi = last;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (position(mid) < pieces_[l + 1].left) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            end = lo;
        }
        spans_.push_back(Span{l, begin, end});
        begin = end;
    }
}

std::vector<double> SplineSampler::materialise() const {
    std::vector<double> out(size());
    for_each([&out](std::size_t i, double v) { out[i] = v; });
    return out;
}

double SplineSampler::bound(const Span& run) const {
    const Piece& p = pieces_[run.piece];
    const double u0 = position(run.begin) - p.left;
    const double w = (position(run.end - 1) - p.left) - u0;
    // The cubic over the run as d0 + d1 s + d2 s^2 + d3 s^3, s in [0, 1]; the largest of
    // its Bernstein coefficients bounds it from above.
    const double d0 = ((p.a3 * u0 + p.a2) * u0 + p.a1) * u0 + p.a0;
    const double d1 = ((3.0 * p.a3 * u0 + 2.0 * p.a2) * u0 + p.a1) * w;
    const double d2 = (3.0 * p.a3 * u0 + p.a2) * w * w;
    const double d3 = p.a3 * w * w * w;
    const double top = std::max({d0, d0 + d1 / 3.0, d0 + (2.0 * d1 + d2) / 3.0, d0 + d1 + d2 + d3});
    // Evaluation and the bound itself round at about 1e-16 of this magnitude.
    const double reach = std::fabs(u0) + std::fabs(w);
    const double magnitude =
        ((std::fabs(p.a3) * reach + std::fabs(p.a2)) * reach + std::fabs(p.a1)) * reach +
        std::fabs(p.a0);
    return top + 1e-11 * magnitude;
}

FirstMaximum SplineSampler::first_maximum() const {
    FirstMaximum best;
    const auto ordered_scan = [this, &best] {
        for_each([&best](std::size_t i, double v) { best.offer(i, v); });
        return best;
    };
    if (size() == 0 || !finite_) return ordered_scan();

    // Runs short enough for the bound to be tight near the peak (it exceeds the cubic by
    // about its curvature times the squared run width). They are generated, not stored,
    // so memory stays independent of the number of samples.
    constexpr std::size_t kRun = 2048;
    const auto for_each_run = [this](auto&& f) {
        for (const Span& span : spans_) {
            for (std::size_t b = span.begin; b < span.end; b += kRun) {
                f(Span{span.piece, b, std::min(b + kRun, span.end)});
            }
        }
    };

    // The most promising run first, so that its best sample rules out most others.
    bool bounded = true;
    Span top{0, 0, 0};
    double top_bound = -std::numeric_limits<double>::infinity();
    for_each_run([&](const Span& run) {
        const double b = bound(run);
        // Beyond this magnitude the samples themselves might overflow: no shortcuts.
        bounded = bounded && std::isfinite(b);
        if (b > top_bound) {
            top_bound = b;
            top = run;
        }
    });
    if (!bounded) return ordered_scan();

    // Runs are visited out of order, so equal values go to the smaller index explicitly.
    const auto take = [&best](std::size_t i, double v) {
        if (v > best.value || (v == best.value && i < best.index)) {
            best.value = v;
            best.index = i;
        }
    };
    const auto scan = [&](const Span& run) {
        const Piece piece = pieces_[run.piece];
        for (std::size_t i = run.begin; i < run.end; ++i) take(i, piece(position(i)));
    };
    scan(top);
    for_each_run([&](const Span& run) {
        if (run.begin != top.begin && !(bound(run) < best.value)) scan(run);
    });
    std::size_t cursor = pieces_.size() - 1;
    take(size() - 1, value(size() - 1, cursor));
    return best;
}
