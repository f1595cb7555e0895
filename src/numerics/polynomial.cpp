#include "numerics/polynomial.h"

#include <Eigen/Dense>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

Polynomial::Polynomial(double center, double scale, std::vector<double> scaled_coeffs_highest_first)
    : center_(center), scale_(scale), c_(std::move(scaled_coeffs_highest_first)) {}

Polynomial Polynomial::fit(const std::vector<double>& x, const std::vector<double>& y, int degree) {
    if (x.size() != y.size()) {
        throw std::invalid_argument("polynomial fit: x and y differ in length");
    }
    if (x.empty()) throw std::invalid_argument("polynomial fit: no points");
    if (degree < 0) throw std::invalid_argument("polynomial fit: negative degree");

    // Map the abscissae onto [-1, 1]: raw frequencies to the eighth power would make the
    // Vandermonde columns nearly parallel and the fit meaningless in double precision.
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double center = 0.5 * (*lo + *hi);
    double scale = 0.5 * (*hi - *lo);
    if (!(scale > 0.0)) scale = 1.0;  // one distinct abscissa (or NaN): keep u = x - center

    // Householder QR of the augmented matrix [V | y], taken in chunks of rows: the
    // triangle of what has been seen so far is stacked on the next chunk and factored
    // again. Same result as one QR of the whole tall matrix, without ever holding it
    // (50001 x 9 doubles per calibration fit, twice).
    const Eigen::Index n = degree + 1;
    constexpr Eigen::Index kChunk = 256;
    Eigen::MatrixXd stacked = Eigen::MatrixXd::Zero(n + 1 + kChunk, n + 1);
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(stacked.rows(), stacked.cols());
    for (std::size_t begin = 0; begin < x.size(); begin += kChunk) {
        const Eigen::Index rows =
            std::min<Eigen::Index>(kChunk, static_cast<Eigen::Index>(x.size() - begin));
        for (Eigen::Index r = 0; r < rows; ++r) {
            const std::size_t i = begin + static_cast<std::size_t>(r);
            const double u = (x[i] - center) / scale;
            double power = 1.0;
            for (Eigen::Index c = n - 1; c >= 0; --c) {  // highest power in column 0
                stacked(n + 1 + r, c) = power;
                power *= u;
            }
            stacked(n + 1 + r, n) = y[i];
        }
        qr.compute(stacked.topRows(n + 1 + rows));
        stacked.topRows(n + 1) = qr.matrixQR().topRows(n + 1).triangularView<Eigen::Upper>();
    }
    const Eigen::MatrixXd R = stacked.topLeftCorner(n, n);
    const Eigen::VectorXd z = stacked.col(n).head(n);

    // A (numerically) dependent column - fewer distinct abscissae than coefficients - has
    // no unique solution: the complete orthogonal decomposition then gives the
    // minimum-norm one, which keeps such fits defined.
    const auto diag = R.diagonal().cwiseAbs();
    const double tiny =
        diag.maxCoeff() *
        static_cast<double>(std::max<std::size_t>(x.size(), static_cast<std::size_t>(n))) *
        std::numeric_limits<double>::epsilon();
    const bool full_rank = x.size() >= static_cast<std::size_t>(n) && diag.minCoeff() > tiny;
    const Eigen::VectorXd solution =
        full_rank ? Eigen::VectorXd(R.triangularView<Eigen::Upper>().solve(z))
                  : Eigen::VectorXd(R.completeOrthogonalDecomposition().solve(z));
    return Polynomial(center, scale, std::vector<double>(solution.data(), solution.data() + n));
}

Polynomial Polynomial::from_raw(const std::vector<double>& coeffs_highest_first) {
    return Polynomial(0.0, 1.0, coeffs_highest_first);
}

double Polynomial::operator()(double x) const {
    const double u = (x - center_) / scale_;
    double value = 0.0;
    for (double c : c_) value = value * u + c;
    return value;
}

std::vector<double> Polynomial::evaluate(const std::vector<double>& x) const {
    std::vector<double> out;
    out.reserve(x.size());
    for (double xi : x) out.push_back((*this)(xi));
    return out;
}

std::vector<double> Polynomial::raw_coefficients() const {
    // Horner's rule on polynomials: p <- p * (x - center) / scale + c, with p stored
    // lowest power first while it grows.
    const double a = 1.0 / scale_;
    const double b = -center_ / scale_;
    std::vector<double> p;
    for (double c : c_) {
        std::vector<double> next(p.size() + 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            next[i] += p[i] * b;
            next[i + 1] += p[i] * a;
        }
        next[0] += c;
        p = std::move(next);
    }
    std::reverse(p.begin(), p.end());
    return p;
}

BaselineFit polynomial_baseline(const std::vector<double>& x, const std::vector<double>& y,
                                int poly_order) {
    BaselineFit result;
    result.polynomial = Polynomial::fit(x, y, poly_order);
    result.fitted = result.polynomial.evaluate(x);
    return result;
}
