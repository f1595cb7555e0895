#include "numerics/splineSampler.h"

#include <array>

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
    }
}

std::vector<double> SplineSampler::materialise() const {
    std::vector<double> out(size());
    for_each([&out](std::size_t i, double v) { out[i] = v; });
    return out;
}
