// The per-sweep computation against the reference vectors of the 5 MHz crystal: five
// overtones, three sweeps each.
#include "golden_fixtures.h"
#include "numerics/evenGrid.h"
#include "numerics/savitzkyGolay.h"
#include "numerics/smoothingSpline.h"
#include "numerics/splineSampler.h"
#include "numerics/sweepProcessing.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct Case {
    golden::Plan plan;
    int sweep;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// otherwise a failure prints the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "overtone " << c.plan.overtone << " sweep " << c.sweep;
}

// Five plans times three sweeps give 15 cases. plans() is a plain table, so registering the tests
// opens no reference file.
std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const golden::Plan& plan : golden::plans()) {
        for (int k = 0; k < golden::kSweepsPerOvertone; ++k) cases.push_back({plan, k});
    }
    return cases;
}

// Gives the last part of the test name, e.g. overtone3_sweep1. GoogleTest wants it unique and made
// of letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    return "overtone" + std::to_string(info.param.plan.overtone) + "_sweep" +
           std::to_string(info.param.sweep);
}

// The splines are fitted over sample positions, not frequencies, so their knots are positions too:
// 501 samples span 0 to 500.
std::vector<double> sample_index(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
    return x;
}

// Loads one case before each test. The filtered table has frequency, filtered amplitude and phase
// in columns 0 to 2. Tests that start from golden_filtered_ check the spline and peak steps apart
// from baseline and filter; those that start from reply_ include them.
class GoldenSweep : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        const Case& c = GetParam();
        reply_ = golden::read_reply(golden::sweep_file(c.plan.overtone, c.sweep, ".reply"));
        filtered_table_ =
            testsupport::read_table(golden::sweep_file(c.plan.overtone, c.sweep, ".filtered"));
        readFREQ_ = testsupport::column(filtered_table_, 0);
        golden_filtered_ = testsupport::column(filtered_table_, 1);
        // The tests index amplitude and frequency with one counter, so the lengths must agree. A
        // fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(reply_.amplitude.size(), 501u);
        ASSERT_EQ(readFREQ_.size(), 501u);
    }

    SmoothingSpline golden_spline() const {
        return SmoothingSpline::fit(sample_index(golden_filtered_.size()), golden_filtered_,
                                    GetParam().plan.spline_factor);
    }

    golden::Sweep reply_;
    std::vector<std::vector<double>> filtered_table_;
    std::vector<double> readFREQ_;
    std::vector<double> golden_filtered_;
};

// Column 2 holds the phase as converted, with no baseline removed and no filter applied, so exact
// equality can be asked.
TEST_P(GoldenSweep, ConvertedPhaseIsTheReferencePhase) {
    EXPECT_EQ(reply_.phase, testsupport::column(filtered_table_, 2));
}

TEST_P(GoldenSweep, FilteredAmplitudeWithinTenNanoDecibels) {
    const Polynomial& baseline = golden::calibration_baseline();
    std::vector<double> corrected(reply_.amplitude.size());
    for (std::size_t i = 0; i < corrected.size(); ++i) {
        // The baseline was fitted over frequency, so it is evaluated at the sample's frequency,
        // not at its index.
        corrected[i] = reply_.amplitude[i] - baseline(readFREQ_[i]);
    }
    const std::vector<double> filtered =
        savitzky_golay(corrected, GetParam().plan.sg_window, kSweepFilterOrder);
    ASSERT_EQ(filtered.size(), golden_filtered_.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < filtered.size(); ++i) {
        worst = std::max(worst, std::fabs(filtered[i] - golden_filtered_[i]));
    }
    EXPECT_LE(worst, 1e-8);
    RecordProperty("max_deviation_dB", std::to_string(worst));
}

// Knots must agree in number and as exact doubles; with other knots the coefficients could not be
// compared entry by entry.
TEST_P(GoldenSweep, SplineKnotsAreTheReferenceKnots) {
    const std::vector<double> knots =
        testsupport::column(testsupport::read_table(golden::sweep_file(GetParam().plan.overtone,
                                                                       GetParam().sweep, ".knots")),
                            0);
    EXPECT_EQ(golden_spline().knots(), knots);
}

TEST_P(GoldenSweep, SplineCoefficientsMatch) {
    const std::vector<double> coeffs =
        testsupport::column(testsupport::read_table(golden::sweep_file(
                                GetParam().plan.overtone, GetParam().sweep, ".coeffs")),
                            0);
    const SmoothingSpline spline = golden_spline();
    ASSERT_EQ(spline.coefficients().size(), coeffs.size());
    for (std::size_t i = 0; i < coeffs.size(); ++i) {
        // The tolerance is relative above magnitude 1 and absolute below: a coefficient of 20
        // allows 2e-8, one of 0.3 allows 1e-9.
        EXPECT_NEAR(spline.coefficients()[i], coeffs[i], 1e-9 * std::max(1.0, std::fabs(coeffs[i])))
            << "coefficient " << i;
    }
}

TEST_P(GoldenSweep, SplineSamplesMatchPointwiseAndOnTheEvenGrid) {
    const auto rows = testsupport::read_table(
        golden::sweep_file(GetParam().plan.overtone, GetParam().sweep, ".spline_samples"));
    const SmoothingSpline spline = golden_spline();
    const SplineSampler sampler(spline, GetParam().plan.spline_points);
    // Starts at 0 once per sweep and is not reset between rows.
    std::size_t cursor = 0;
    for (const auto& row : rows) {
        const auto i = static_cast<std::size_t>(row[0]);
        // A row holds sample index, position and spline value. The position must be the
        // reference's exact double, since the spline is evaluated there next.
        EXPECT_EQ(sampler.positions()[i], row[1]) << "position " << i;
        EXPECT_NEAR(spline(row[1]), row[2], 1e-9) << "position " << i;
        EXPECT_NEAR(sampler.value(i, cursor), row[2], 1e-9) << "position " << i;
    }
}

// The file has one row per sweep, and at() throws if the row is absent. Columns 1 to 5 are read as
// resonance, dissipation, left cut, right cut and temperature.
std::vector<double> expected_row(const Case& c) {
    return testsupport::read_table(golden::expected_file(c.plan.overtone))
        .at(static_cast<std::size_t>(c.sweep));
}

// The fatal assertion leaves only this helper, so the calling test goes on. Resonance is a point
// of the frequency grid and must match exactly; dissipation gets a relative tolerance, and a
// nonzero flag column means cut.
void expect_reference_result(const std::optional<SweepResult>& result,
                             const std::vector<double>& expected) {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->resonance, expected[1]);
    EXPECT_NEAR(result->dissipation, expected[2], 1e-9 * expected[2]);
    EXPECT_EQ(result->left_cut, expected[3] != 0.0);
    EXPECT_EQ(result->right_cut, expected[4] != 0.0);
}

TEST_P(GoldenSweep, ResonanceAndDissipationFromReferenceFiltered) {
    const Case& c = GetParam();
    expect_reference_result(process_filtered_sweep(golden_filtered_, readFREQ_,
                                                   c.plan.spline_points, c.plan.spline_factor),
                            expected_row(c));
    EXPECT_EQ(reply_.temperature, expected_row(c)[5]);
}

// From the raw reply the filtered sweep differs from the reference's in the last digits
// (about 1e-11 dB: the two baseline fits round differently, both within 1e-11 of the exact
// least-squares polynomial). That is harmless except where the reference's knot choice
// hangs on a rounding tie - two knot intervals whose residual sums are equal in exact
// arithmetic, told apart by one unit in the last place; shifting the reference filtered
// 9th-overtone sweep 0 by 1e-15 dB already flips it. Such a sweep gets other, equally
// valid knots and a slightly different peak; every other sweep must match exactly.
TEST_P(GoldenSweep, ResonanceAndDissipationFromTheReply) {
    const Case& c = GetParam();
    const auto result = process_sweep(golden::calibration_baseline(), readFREQ_, reply_.amplitude,
                                      c.plan.sg_window, c.plan.spline_points, c.plan.spline_factor);
    ASSERT_TRUE(result.has_value());
    // The fit is repeated on the returned filtered values, with the same positions and factor, to
    // learn which knots they lead to.
    const SmoothingSpline ours = SmoothingSpline::fit(sample_index(result->filtered.size()),
                                                      result->filtered, c.plan.spline_factor);
    const std::vector<double> expected = expected_row(c);
    if (ours.knots() == golden_spline().knots()) {
        expect_reference_result(result, expected);
        return;
    }
    // Plan 4 has a spline factor of 0.5, against at most 0.05 in the others. The limits below are
    // 1000 Hz and 3 percent.
    EXPECT_EQ(c.plan.overtone, 4) << "only the heavily smoothed 9th overtone has tied knot choices";
    EXPECT_NEAR(result->resonance, expected[1], 1000.0);
    EXPECT_NEAR(result->dissipation, expected[2], 0.03 * expected[2]);
}

// The streamed finder must be the finder on the stored curve and axis, bit for bit.
TEST_P(GoldenSweep, StreamedFinderEqualsMaterialisedFinder) {
    const Case& c = GetParam();
    const auto result = process_sweep(golden::calibration_baseline(), readFREQ_, reply_.amplitude,
                                      c.plan.sg_window, c.plan.spline_points, c.plan.spline_factor);
    ASSERT_TRUE(result.has_value());
    const SmoothingSpline spline = SmoothingSpline::fit(sample_index(result->filtered.size()),
                                                        result->filtered, c.plan.spline_factor);
    const std::vector<double> curve = SplineSampler(spline, c.plan.spline_points).materialise();
    // The axis runs from the first to the last sweep frequency with the point count given to the
    // sampler, so one index names the same point on curve and axis. For plan 4 that is 5100001
    // doubles, about 41 MB.
    const EvenGrid axis(readFREQ_.front(), readFREQ_.back(), c.plan.spline_points);
    std::vector<double> freq(axis.size());
    for (std::size_t i = 0; i < freq.size(); ++i) freq[i] = axis[i];
    const auto peak = parameters_finder(freq, curve, kHalfPowerFraction);
    ASSERT_TRUE(peak.has_value());
    EXPECT_EQ(result->resonance, freq[peak->index]);
    // Dissipation is the reciprocal of the quality factor: a Q of 50000 gives 2e-5.
    EXPECT_EQ(result->dissipation, 1.0 / peak->Q);
    EXPECT_EQ(result->left_cut, peak->left_cut);
    EXPECT_EQ(result->right_cut, peak->right_cut);
}

// Runs the eight tests above for each of the 15 cases, 120 in all.
INSTANTIATE_TEST_SUITE_P(Crystal5, GoldenSweep, testing::ValuesIn(all_cases()), case_name);

}  // namespace
