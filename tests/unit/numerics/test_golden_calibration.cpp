// The calibration evaluation against the reference vectors: baseline-corrected sweep and
// the peaks found by the relative-maximum search.
#include "golden_fixtures.h"
#include "numerics/polynomial.h"
#include "numerics/relativeMaxima.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using golden::calibration;

TEST(GoldenCalibration, BaselineCorrectedAmplitudeAndPhaseMatch) {
    const auto reference =
        testsupport::read_table(golden::calibration_dir() / "baseline_corrected");
    const std::vector<const std::vector<double>*> signals{&calibration().amplitude,
                                                          &calibration().phase};
    for (std::size_t column = 0; column < signals.size(); ++column) {
        const std::vector<double>& y = *signals[column];
        const BaselineFit fit = polynomial_baseline(calibration().frequency, y, 8);
        ASSERT_EQ(fit.fitted.size(), reference.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            worst = std::max(worst, std::fabs((y[i] - fit.fitted[i]) - reference[i][column]));
        }
        EXPECT_LE(worst, 1e-8) << "column " << column;
    }
}

TEST(GoldenCalibration, RelativeMaximaAtDistance8000GiveThePeakFrequencies) {
    const auto reference =
        testsupport::read_table(golden::calibration_dir() / "PeakFrequencies.txt");
    const std::vector<const std::vector<double>*> signals{&calibration().amplitude,
                                                          &calibration().phase};
    for (std::size_t column = 0; column < signals.size(); ++column) {
        const std::vector<std::size_t> peaks = relative_maxima(*signals[column], 8000);
        std::vector<double> frequencies;
        for (std::size_t i : peaks) frequencies.push_back(calibration().frequency[i]);
        EXPECT_EQ(frequencies, testsupport::column(reference, column)) << "column " << column;
    }
}

TEST(GoldenCalibration, RawCoefficientsReproduceTheScaledBaseline) {
    // The measurement side receives the baseline as nine raw coefficients; evaluated over
    // a measurement band they must still give the fitted curve to well below the filter's
    // tolerance.
    const Polynomial& fit = golden::calibration_baseline();
    const Polynomial raw = Polynomial::from_raw(fit.raw_coefficients());
    ASSERT_EQ(fit.raw_coefficients().size(), 9u);
    for (double f = 4989500.0; f <= 45055000.0; f += 250000.0) {
        EXPECT_NEAR(raw(f), fit(f), 1e-6) << f;
    }
}

}  // namespace
