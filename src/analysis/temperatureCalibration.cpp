/*
 * Fits polynomials in temperature to the frequency and dissipation of each harmonic of a crystal.
 * Rows are first grouped by harmonic while the temperature span is gathered; the middle of that
 * span then becomes the common centre of all the fits. For each quantity the degree is lowered
 * from the highest allowed until the leading coefficient stands out from its error. A harmonic
 * that cannot be fitted makes the whole calibration throw.
 */
#include "analysis/temperatureCalibration.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

double TemperaturePolynomial::at(double temperature_c) const {
    const double x = temperature_c - centre_c;
    double y = 0.0;
    // Horner's scheme, from the highest coefficient down: {1, 2, 3} at x = 2 gives 3, then 8, then
    // 17. Without coefficients the value is 0.
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c) y = y * x + *c;
    return y;
}

namespace {

struct Fitted {
    Eigen::VectorXd coefficients;
    double leading_se = 0.0;
    double residual = 0.0;
};

// Solves for all coefficients of one fixed degree by QR with column pivoting. Row i of the matrix
// holds 1, x, x² and so on, with x measured from the centre, which keeps the powers small and the
// columns better conditioned.
Fitted least_squares(const std::vector<double>& t, const std::vector<double>& y, double centre,
                     int degree) {
    const Eigen::Index m = static_cast<Eigen::Index>(t.size());
    Eigen::MatrixXd a(m, degree + 1);
    Eigen::VectorXd b(m);
    for (Eigen::Index i = 0; i < m; ++i) {
        const double x = t[static_cast<std::size_t>(i)] - centre;
        double p = 1.0;
        for (int k = 0; k <= degree; ++k, p *= x) a(i, k) = p;
        b(i) = y[static_cast<std::size_t>(i)];
    }
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    Fitted f;
    f.coefficients = qr.solve(b);
    const Eigen::VectorXd r = b - a * f.coefficients;
    const double dof = static_cast<double>(m - degree - 1);
    // The variance divides by the degrees of freedom, the reported residual by the number of
    // points. With no freedom left the variance is set to 0 rather than dividing by zero.
    const double s2 = dof > 0 ? r.squaredNorm() / dof : 0.0;
    f.residual = std::sqrt(r.squaredNorm() / static_cast<double>(m));
    const Eigen::MatrixXd cov = (a.transpose() * a).inverse() * s2;
    // Rounding can push a tiny variance below zero, which would make the root NaN.
    f.leading_se = std::sqrt(std::max(0.0, cov(degree, degree)));
    return f;
}

}  // namespace

TemperaturePolynomial TemperaturePolynomial::fit(const std::vector<double>& temperatures_c,
                                                 const std::vector<double>& values, double centre_c,
                                                 int max_degree, std::size_t shared) {
    if (temperatures_c.size() != values.size())
        throw std::invalid_argument("as many temperatures as values are needed");
    // Repeated temperatures add points but do not help to determine a higher degree, so the
    // distinct ones are counted.
    const std::set<double> distinct(temperatures_c.begin(), temperatures_c.end());
    if (distinct.size() < 2) throw std::invalid_argument("fewer than two distinct temperatures");
    // A degree d needs d + 2 distinct temperatures for its leading coefficient to have an
    // error at all.
    const int highest = std::min(max_degree, static_cast<int>(distinct.size()) - 2);
    TemperaturePolynomial p;
    p.centre_c = centre_c;
    // Each degree is fitted anew, since dropping the leading term changes the remaining
    // coefficients. Three distinct temperatures allow a line at most, two only a constant.
    for (int degree = highest; degree >= 0; --degree) {
        const Fitted f = least_squares(temperatures_c, values, centre_c, degree);
        const double leading = f.coefficients(degree);
        // With shared = 4 the error doubles, so a leading coefficient must be twice as large to be
        // kept; 0 counts as 1.
        const double se =
            f.leading_se * std::sqrt(static_cast<double>(std::max<std::size_t>(shared, 1)));
        if (degree == 0 || std::fabs(leading) > significance * se) {
            p.coefficients.assign(f.coefficients.data(), f.coefficients.data() + degree + 1);
            p.residual = f.residual;
            return p;
        }
    }
    return p;  // not reached
}

// The pointer refers into the harmonics vector and is valid only while that vector is unchanged;
// nullptr means the harmonic was not calibrated.
const HarmonicTemperatureFit* TemperatureCalibration::of(int harmonic) const {
    for (const HarmonicTemperatureFit& h : harmonics)
        if (h.harmonic == harmonic) return &h;
    return nullptr;
}

TemperatureCalibration TemperatureCalibration::fit(
    const std::vector<TemperatureCalibrationRow>& rows, const std::string& crystal,
    std::size_t average) {
    TemperatureCalibration c;
    c.crystal = crystal;
    std::map<int, std::vector<std::pair<double, OvertoneReading>>> by_harmonic;
    bool any = false;
    for (const TemperatureCalibrationRow& row : rows) {
        if (!std::isfinite(row.temperature_c)) continue;
        for (const OvertoneReading& r : row.readings)
            if (std::isfinite(r.frequency_hz) && std::isfinite(r.dissipation))
                by_harmonic[r.harmonic].push_back({row.temperature_c, r});
        // The first row with a finite temperature sets both ends. A row counts towards the span
        // even when none of its readings is usable.
        c.min_c = any ? std::min(c.min_c, row.temperature_c) : row.temperature_c;
        c.max_c = any ? std::max(c.max_c, row.temperature_c) : row.temperature_c;
        any = true;
    }
    if (!any || c.max_c - c.min_c < min_span_k) {
        char span[64];
        std::snprintf(span, sizeof span, "the rows span %.2f K", any ? c.max_c - c.min_c : 0.0);
        throw std::invalid_argument(std::string(span) + ", a calibration needs at least 1 K");
    }
    // The map iterates in ascending order of harmonic, which gives the result its promised order.
    for (const auto& [n, points] : by_harmonic) {
        std::vector<double> t, f, d;
        for (const auto& [temperature, r] : points) {
            t.push_back(temperature);
            f.push_back(r.frequency_hz / n);
            d.push_back(r.dissipation);
        }
        HarmonicTemperatureFit h;
        h.harmonic = n;
        h.points = points.size();
        try {
            // The span is complete by now, so centre_c() no longer moves and both polynomials
            // share one origin.
            h.frequency = TemperaturePolynomial::fit(t, f, c.centre_c(), max_degree, average);
            h.dissipation = TemperaturePolynomial::fit(t, d, c.centre_c(), max_degree, average);
        } catch (const std::invalid_argument& e) {
            // Prefixes the harmonic, as in "n=3: fewer than two distinct temperatures". This can
            // happen despite a sufficient overall span when one harmonic has few usable readings.
            throw std::invalid_argument("n=" + std::to_string(n) + ": " + e.what());
        }
        c.harmonics.push_back(h);
    }
    return c;
}
