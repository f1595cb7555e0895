#pragma once
#include "analysis/combinedRow.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A polynomial in the temperature, in powers of (T - centre_c), with the scatter of the
// points it was fitted to about it.
struct TemperaturePolynomial {
    double centre_c = 25.0;
    std::vector<double> coefficients;  // c0, c1, ... (degree = size - 1)
    double residual = 0.0;             // standard deviation of the residuals
    int degree() const { return static_cast<int>(coefficients.size()) - 1; }
    double at(double temperature_c) const;

    // The least-squares polynomial of `values` against `temperatures_c` of the highest
    // degree (up to `max_degree`) whose leading coefficient is significant: more than
    // `significance` standard errors from zero (2.58: two-sided 99 %). Degree 0 when even
    // the slope is not. Needs more distinct temperatures than coefficients; throws
    // std::invalid_argument when there are not two. Points that are running means of
    // `shared` values each (neighbours sharing all but one) are not independent: the
    // standard errors are taken sqrt(shared) times larger, as for one point in `shared`.
    static constexpr double significance = 2.58;
    static TemperaturePolynomial fit(const std::vector<double>& temperatures_c,
                                     const std::vector<double>& values, double centre_c,
                                     int max_degree = 3, std::size_t shared = 1);
};

// How harmonic n of the bare crystal moves with temperature: f_n / n (Hz) and D_n.
struct HarmonicTemperatureFit {
    int harmonic = 1;
    std::size_t points = 0;
    TemperaturePolynomial frequency;  // of f_n / n, Hz
    TemperaturePolynomial dissipation;
};

// One combined row as a calibration sees it: the mean temperature and each harmonic's
// f_n and D_n.
struct TemperatureCalibrationRow {
    double temperature_c = 0.0;
    std::vector<OvertoneReading> readings;
};

// The bare crystal's temperature calibration: fitted per harmonic from rows that span at
// least min_span_k, the polynomials centred on the middle of the span.
struct TemperatureCalibration {
    static constexpr double min_span_k = 1.0;
    static constexpr int max_degree = 3;
    std::string crystal;  // "@5MHz_QCM", as the run's description names it
    double min_c = 0.0, max_c = 0.0;
    std::vector<HarmonicTemperatureFit> harmonics;  // ascending

    double centre_c() const { return (min_c + max_c) / 2; }
    const HarmonicTemperatureFit* of(int harmonic) const;

    // Throws std::invalid_argument with the reason when the rows span less than
    // min_span_k or a harmonic has too few distinct temperatures.
    // `average`: the sweeps in each row's mean (TemperaturePolynomial::fit's `shared`).
    static TemperatureCalibration fit(const std::vector<TemperatureCalibrationRow>& rows,
                                      const std::string& crystal, std::size_t average = 1);
};
