#pragma once
#include <vector>

// Least-squares polynomial over abscissae that may be large (frequencies in Hz up to
// 5.1e7): the fit works on a centred and scaled abscissa u = (x - center) / scale, so the
// problem stays well conditioned, and evaluation uses that scaled form.
class Polynomial {
  public:
    Polynomial() = default;
    Polynomial(double center, double scale, std::vector<double> scaled_coeffs_highest_first);

    // Least-squares fit of the given degree to (x, y) with equal weights (Householder QR,
    // never the normal equations). With fewer distinct abscissae than coefficients the
    // minimum-norm solution. Throws std::invalid_argument when x and y differ in length,
    // there are no points or the degree is negative.
    static Polynomial fit(const std::vector<double>& x, const std::vector<double>& y, int degree);
    // A polynomial given by raw coefficients over x, highest power first.
    static Polynomial from_raw(const std::vector<double>& coeffs_highest_first);

    double operator()(double x) const;
    std::vector<double> evaluate(const std::vector<double>& x) const;
    // Coefficients over the raw abscissa x, highest power first. Evaluated by Horner's
    // rule at large x they cancel heavily (a few 1e-12 dB at 45 MHz for the degree-8
    // calibration baseline); operator() on the fitted object does not.
    std::vector<double> raw_coefficients() const;
    int degree() const { return static_cast<int>(c_.size()) - 1; }

  private:
    double center_ = 0.0;
    double scale_ = 1.0;
    std::vector<double> c_;  // over u, highest power first
};

// The pair the baseline operations return: fitted values at x and the polynomial.
struct BaselineFit {
    std::vector<double> fitted;
    Polynomial polynomial;
};
BaselineFit polynomial_baseline(const std::vector<double>& x, const std::vector<double>& y,
                                int poly_order);
