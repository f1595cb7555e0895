#include "numerics/savitzkyGolay.h"

#include <Eigen/Dense>

#include <cmath>
#include <cstddef>

#include "numerics/arithmeticMean.h"

namespace {

const char* const kNotInteger = "WARNING: window size and order have to be of type int!";
const char* const kNotPositiveOdd = "WARNING: window size must be a positive odd number!";
const char* const kTooSmall = "WARNING: window size is too small for the polynomials order!";
// Not one of the filter's classic complaints: the end padding mirrors h samples on each
// side, so a series with no more than h samples has nothing to mirror.
const char* const kTooFewSamples = "WARNING: window size is too large for the number of samples!";

// Cut toward zero and drop the sign, staying in double so that absurdly large values are
// rejected by the checks below instead of overflowing an int.
double as_whole_magnitude(double v) {
    if (!std::isfinite(v)) throw SavitzkyGolayError(kNotInteger);
    return std::fabs(std::trunc(v));
}

double factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

}  // namespace

std::vector<double> savitzky_golay_coefficients(int window_size, int order, int deriv,
                                                double rate) {
    if (window_size < 1 || window_size % 2 == 0) throw SavitzkyGolayError(kNotPositiveOdd);
    if (order < 0 || window_size < order + 2) throw SavitzkyGolayError(kTooSmall);
    if (deriv < 0 || deriv > order) {
        throw std::invalid_argument("savitzky_golay: derivative beyond the polynomial order");
    }
    const int h = (window_size - 1) / 2;
    Eigen::MatrixXd B(window_size, order + 1);
    for (int k = -h; k <= h; ++k) {
        double power = 1.0;
        for (int i = 0; i <= order; ++i) {
            B(k + h, i) = power;
            power *= k;
        }
    }
    const Eigen::MatrixXd pinv = B.completeOrthogonalDecomposition().pseudoInverse();
    const double factor = std::pow(rate, deriv) * factorial(deriv);
    std::vector<double> m(static_cast<std::size_t>(window_size));
    for (int j = 0; j < window_size; ++j) m[static_cast<std::size_t>(j)] = pinv(deriv, j) * factor;
    return m;
}

std::vector<double> savitzky_golay(const std::vector<double>& y, double window_size, double order,
                                   int deriv, double rate) {
    const double window = as_whole_magnitude(window_size);
    const double degree = as_whole_magnitude(order);
    if (window < 1.0 || std::fmod(window, 2.0) == 0.0) throw SavitzkyGolayError(kNotPositiveOdd);
    if (window < degree + 2.0) throw SavitzkyGolayError(kTooSmall);

    // The checks above leave windows of at least 3, so there is always padding to read.
    const std::size_t n = y.size();
    const double half = (window - 1.0) / 2.0;
    if (static_cast<double>(n) <= half) throw SavitzkyGolayError(kTooFewSamples);

    // From here the window is below 2n, so both values fit an int.
    const std::vector<double> m = savitzky_golay_coefficients(
        static_cast<int>(window), static_cast<int>(degree), deriv, rate);
    const std::size_t h = static_cast<std::size_t>(half);

    // The padding reflects about the end value but always downward at the front and upward
    // at the back, whatever the trend of the data.
    std::vector<double> e;
    e.reserve(n + 2 * h);
    for (std::size_t j = h; j >= 1; --j) e.push_back(y[0] - std::fabs(y[j] - y[0]));
    e.insert(e.end(), y.begin(), y.end());
    for (std::size_t j = 1; j <= h; ++j) e.push_back(y[n - 1] + std::fabs(y[n - 1 - j] - y[n - 1]));

    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double acc = 0.0;
        for (std::size_t k = 0; k < m.size(); ++k) acc += m[k] * e[i + k];
        out[i] = acc;
    }
    return out;
}

double smoothed_history_mean(const std::vector<double>& newest_first) {
    const std::vector<double> smoothed = savitzky_golay(newest_first, 3, 1);
    // A NaN anywhere spreads through the filter into the sum, which is the wanted result.
    return arithmetic_mean(smoothed);
}
