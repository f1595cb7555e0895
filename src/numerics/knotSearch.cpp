/*
 * Builds clamped knot vectors and decides where, and how many, knots go in next.
 * interval_residuals yields one sum per knot interval, and split_worst uses sums of that kind to
 * turn a data point into a knot. It changes interior, inside and fpint together, so n interior
 * knots keep n + 1 entries in the other two.
 */
#include "numerics/knotSearch.h"

#include <algorithm>
#include <cmath>

#include "numerics/splineResiduals.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

std::vector<double> full_knots(double xb, double xe, const std::vector<double>& interior) {
    std::vector<double> t(k1, xb);
    t.insert(t.end(), interior.begin(), interior.end());
    t.insert(t.end(), k1, xe);
    return t;
}

std::vector<double> interval_residuals(const std::vector<double>& y, const std::vector<double>& c,
                                       const BasisCache& basis) {
    std::vector<double> fpint;
    fpint.reserve(c.size() - k);
    double part = 0.0;
    for_each_residual(y, c, basis, [&](double term, bool crossed) {
        part += term;
        if (crossed) {
            // With 3 gathered so far and a term of 2, the closing interval gets 4 and the next one
            // starts at 1.
            const double store = term * 0.5;
            fpint.push_back(part - store);
            part = store;
        }
    });
    fpint.push_back(part);
    return fpint;
}

bool KnotSearch::split_worst(const std::vector<double>& x) {
    double fpmax = 0.0;
    std::size_t number = 0;
    std::size_t maxpt = 0;
    std::size_t maxbeg = 0;
    bool found = false;
    std::size_t begin = 0;  // data index on the interval's left knot
    for (std::size_t j = 0; j < fpint.size(); ++j) {
        // An interval whose sum is zero is passed over even if it holds points.
        if (inside[j] != 0 && fpint[j] > fpmax) {
            fpmax = fpint[j];
            number = j;
            maxpt = inside[j];
            maxbeg = begin;
            found = true;
        }
        // The extra one steps over the data point that lies on the right knot.
        begin += inside[j] + 1;
    }
    if (!found) return false;
    const std::size_t ihalf = maxpt / 2 + 1;
    const double am = static_cast<double>(maxpt);
    const std::size_t left_points = ihalf - 1;
    const std::size_t right_points = maxpt - ihalf;
    // Five inside points give ihalf = 3: the third becomes the knot and two stay on each side.
    // Four points leave two and one.
    interior.insert(interior.begin() + static_cast<std::ptrdiff_t>(number), x[maxbeg + ihalf]);
    inside[number] = left_points;
    inside.insert(inside.begin() + static_cast<std::ptrdiff_t>(number) + 1, right_points);
    // Provisional shares by point count: a sum of 10 over five points becomes 4 and 4, the new
    // knot's own share being dropped.
    fpint[number] = fpmax * static_cast<double>(left_points) / am;
    fpint.insert(fpint.begin() + static_cast<std::ptrdiff_t>(number) + 1,
                 fpmax * static_cast<double>(right_points) / am);
    return true;
}

std::size_t next_knot_count(std::size_t nplus, double fp, double fpold, double s, double acc) {
    const double twice = 2.0 * static_cast<double>(nplus);
    double npl1 = twice;
    if (fpold - fp > acc)
        npl1 = std::min(twice, static_cast<double>(nplus) * (fp - s) / (fpold - fp));
    // Clamped before the cast, because fp below s makes the guess negative and a negative double
    // has no defined conversion to an unsigned type.
    const std::size_t guided = static_cast<std::size_t>(std::max(0.0, std::trunc(npl1)));
    return std::min(2 * nplus, std::max({guided, nplus / 2, std::size_t{1}}));
}

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
