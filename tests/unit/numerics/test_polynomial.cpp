/*
 * Checks polynomial fitting against values worked out by hand or taken from a known formula. Fits
 * go through Polynomial::fit or polynomial_baseline and are judged by evaluating the result or by
 * its raw coefficients, highest power first. Exact comparison is kept for a polynomial built
 * directly from raw coefficients; fitted ones get a tolerance.
 */
#include "numerics/polynomial.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Polynomial, RecoversAnExactPolynomialOverLargeAbscissae) {
    // Degree 8 over 1-51 MHz: the raw powers reach 1e61, so only a well-conditioned fit
    // gets the values back.
    const auto f = [](double x) {
        // Maps 1e6 to 51e6 onto -1 to 1, so the expected values stay of order one.
        const double u = (x - 26e6) / 25e6;
        return 3.0 - 2.0 * u + 0.5 * std::pow(u, 3) - 0.25 * std::pow(u, 8);
    };
    std::vector<double> x, y;
    for (int i = 0; i <= 50000; ++i) {
        x.push_back(1e6 + 1000.0 * i);
        y.push_back(f(x.back()));
    }
    const BaselineFit fit = polynomial_baseline(x, y, 8);
    ASSERT_EQ(fit.fitted.size(), x.size());
    EXPECT_EQ(fit.polynomial.degree(), 8);
    // A step of 997 checks 51 of the 50001 points, the last at index 49850.
    for (std::size_t i = 0; i < x.size(); i += 997) EXPECT_NEAR(fit.fitted[i], y[i], 1e-11) << x[i];
}

// The means are 1.5 and 1, so the slope is 3 / 5 = 0.6 and the intercept 1 - 0.6 * 1.5 = 0.1.
TEST(Polynomial, LeastSquaresLineThroughNoisyPoints) {
    // Points (0,0), (1,1), (2,1), (3,2): least-squares line 0.6 x + 0.1.
    const Polynomial p = Polynomial::fit({0, 1, 2, 3}, {0, 1, 1, 2}, 1);
    const std::vector<double> raw = p.raw_coefficients();
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_NEAR(raw[0], 0.6, 1e-14);
    EXPECT_NEAR(raw[1], 0.1, 1e-14);
}

TEST(Polynomial, RawCoefficientsHighestFirstAndHorner) {
    const Polynomial p = Polynomial::from_raw({2, -3, 1});  // 2x^2 - 3x + 1
    EXPECT_EQ(p(0.0), 1.0);
    EXPECT_EQ(p(2.0), 3.0);
    EXPECT_EQ(p.evaluate({1.0, 0.5}), (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(p.raw_coefficients(), (std::vector<double>{2, -3, 1}));
}

TEST(Polynomial, RawCoefficientsOfAScaledFit) {
    const Polynomial p = Polynomial::fit({10, 20, 30, 40},
                                         {1 + 2 * 10 + 3 * 100.0, 1 + 2 * 20 + 3 * 400.0,
                                          1 + 2 * 30 + 3 * 900.0, 1 + 2 * 40 + 3 * 1600.0},
                                         2);
    const std::vector<double> raw = p.raw_coefficients();
    ASSERT_EQ(raw.size(), 3u);
    // The data follow 3x^2 + 2x + 1 (321 at x = 10). The tolerance widens towards the constant
    // term, which is small beside data of up to 4881.
    EXPECT_NEAR(raw[0], 3.0, 1e-11);
    EXPECT_NEAR(raw[1], 2.0, 1e-9);
    EXPECT_NEAR(raw[2], 1.0, 1e-8);
}

// Nine coefficients against three points leave many exact solutions, so only the values at the
// points are checked.
TEST(Polynomial, FewerPointsThanCoefficientsStillFits) {
    // Underdetermined: the fit must pass through the points rather than fail.
    const Polynomial p = Polynomial::fit({1e6, 2e6, 3e6}, {1, 4, 2}, 8);
    EXPECT_NEAR(p(1e6), 1.0, 1e-9);
    EXPECT_NEAR(p(2e6), 4.0, 1e-9);
    EXPECT_NEAR(p(3e6), 2.0, 1e-9);
    const Polynomial one = Polynomial::fit({5e6}, {7}, 8);
    EXPECT_NEAR(one(5e6), 7.0, 1e-12);
}

TEST(Polynomial, InvalidInputsAreRefused) {
    EXPECT_THROW(Polynomial::fit({1, 2}, {1}, 1), std::invalid_argument);
    EXPECT_THROW(Polynomial::fit({}, {}, 1), std::invalid_argument);
    EXPECT_THROW(Polynomial::fit({1, 2}, {1, 2}, -1), std::invalid_argument);
}

}  // namespace
