// process_sweep on synthetic sweeps: the streamed finder against the finder on the
// materialised curve and axis, including the cut-off and abandoned cases.
#include "numerics/evenGrid.h"
#include "numerics/savitzkyGolay.h"
#include "numerics/smoothingSpline.h"
#include "numerics/splineSampler.h"
#include "numerics/sweepProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Length of the frequency grid and of the amplitudes laid over it. The two must agree, since
// process_sweep throws when they differ even by one.
constexpr std::size_t kSamples = 501;

std::vector<double> grid(double start, double step) {
    std::vector<double> f(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) f[i] = static_cast<double>(i) * step + start;
    return f;
}

// One curve with its expected outcome stated on its own, so a mistake that both finders share
// still fails. The cut flags are compared only when the sweep is not abandoned.
struct SyntheticCase {
    const char* name;
    std::function<double(double)> amplitude;  // of the sample index
    bool abandoned;
    bool left_cut;
    bool right_cut;
};

class StreamedAgainstMaterialised : public testing::TestWithParam<SyntheticCase> {};

// Repeats the steps of process_sweep one at a time with the whole curve and axis in memory:
// filter, spline fit, sampling, search. The results are compared without tolerance, so the
// streamed path has to give the same doubles to the last bit.
TEST_P(StreamedAgainstMaterialised, SameOutcome) {
    const SyntheticCase& c = GetParam();
    const std::vector<double> readFREQ = grid(4989500.0, 16.0);
    std::vector<double> Xm(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) Xm[i] = c.amplitude(static_cast<double>(i));
    // A zero baseline leaves the amplitude as it is, which lets the stored path below filter Xm
    // directly.
    const Polynomial flat = Polynomial::from_raw({0.0});
    // The grid ends at 4989500 + 500 * 16 = 4997500, a span of 8000, so 8001 points give an axis
    // step of 1.
    const std::size_t points = 8001;

    const auto streamed = process_sweep(flat, readFREQ, Xm, 9, points, 0.05);

    const std::vector<double> filtered = savitzky_golay(Xm, 9, kSweepFilterOrder);
    std::vector<double> index(kSamples);
    for (std::size_t i = 0; i < kSamples; ++i) index[i] = static_cast<double>(i);
    const std::vector<double> curve =
        SplineSampler(SmoothingSpline::fit(index, filtered, 0.05), points).materialise();
    const EvenGrid axis(readFREQ.front(), readFREQ.back(), points);
    std::vector<double> freq(points);
    for (std::size_t i = 0; i < points; ++i) freq[i] = axis[i];
    const auto stored = parameters_finder(freq, curve, kHalfPowerFraction);

    // Has to be an ASSERT: the early return below looks at streamed alone, and stored is
    // dereferenced after it.
    ASSERT_EQ(streamed.has_value(), stored.has_value());
    EXPECT_EQ(!streamed.has_value(), c.abandoned);
    if (!streamed) return;
    EXPECT_EQ(streamed->filtered, filtered);
    EXPECT_EQ(streamed->resonance, freq[stored->index]);
    EXPECT_EQ(streamed->dissipation, 1.0 / stored->Q);
    EXPECT_EQ(streamed->left_cut, stored->left_cut);
    EXPECT_EQ(streamed->right_cut, stored->right_cut);
    EXPECT_EQ(streamed->left_cut, c.left_cut);
    EXPECT_EQ(streamed->right_cut, c.right_cut);
}

// The cut flags follow from how far the curve has fallen at the ends. With the peak at 5 and a
// width of 40, sample 0 still has 10 / (1 + 0.0156) = 9.85, so no crossing is found on the left;
// the peak at 495 mirrors this. The broad bump has only dropped to 10 - 0.625 = 9.375 at both
// ends. The rising negative line peaks at -5, and a fraction of a negative peak lies above that
// peak.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedAgainstMaterialised,
    testing::Values(
        SyntheticCase{"centred_peak",
                      [](double i) { return 10.0 / (1.0 + std::pow((i - 300.0) / 15.0, 2)); },
                      false, false, false},
        SyntheticCase{"peak_near_left_end",
                      [](double i) { return 10.0 / (1.0 + std::pow((i - 5.0) / 40.0, 2)); }, false,
                      true, false},
        SyntheticCase{"peak_near_right_end",
                      [](double i) { return 10.0 / (1.0 + std::pow((i - 495.0) / 40.0, 2)); },
                      false, false, true},
        SyntheticCase{"broad_bump_cut_both_sides",
                      [](double i) { return 10.0 - 1e-5 * (i - 250.0) * (i - 250.0); }, false, true,
                      true},
        // All below zero, rising: the peak is the last sample and the threshold is above it.
        SyntheticCase{"negative_rising_abandoned", [](double i) { return -10.0 + 0.01 * i; }, true,
                      false, false},
        // All below zero, falling: the peak is the first sample.
        SyntheticCase{"negative_falling_abandoned", [](double i) { return -5.0 - 0.01 * i; }, true,
                      false, false}),
    [](const testing::TestParamInfo<SyntheticCase>& tp) { return std::string(tp.param.name); });

TEST(ProcessSweep, ZeroAmplitudeIsTheNegatedBaseline) {
    // Nothing converted: the corrected amplitude is minus the baseline, processed as usual.
    const std::vector<double> readFREQ = grid(4989500.0, 16.0);
    // Coefficients run from the highest power down. Zero minus the baseline is 1e-6 f, which
    // reaches 4.9975 at the last frequency, 4997500.
    const Polynomial baseline =
        Polynomial::from_raw({-1e-6, 0.0});  // -1e-6 f: positive after negation
    const auto r =
        process_sweep(baseline, readFREQ, std::vector<double>(kSamples, 0.0), 9, 8001, 0.05);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->filtered.back(), 1e-6 * readFREQ.back(), 1e-9);
    EXPECT_EQ(r->resonance, readFREQ.back());  // rising line: peak on the last position
    // A peak on the last position has no samples to its right in which the curve could fall to the
    // threshold.
    EXPECT_TRUE(r->right_cut);
}

// Three separate refusals: 500 amplitudes for 501 frequencies, an even filter window of 4, and
// three samples, fewer than the window of 5.
TEST(ProcessSweep, MalformedInputsAreRefused) {
    const Polynomial flat = Polynomial::from_raw({0.0});
    EXPECT_THROW(
        process_sweep(flat, grid(0, 1), std::vector<double>(kSamples - 1, 0.0), 9, 8001, 0.05),
        std::invalid_argument);
    EXPECT_THROW(process_sweep(flat, grid(0, 1), std::vector<double>(kSamples, 0.0), 4, 8001, 0.05),
                 SavitzkyGolayError);
    EXPECT_THROW(process_sweep(flat, {0, 1, 2}, {0, 1, 0}, 5, 11, 0.05), std::invalid_argument);
}

}  // namespace
