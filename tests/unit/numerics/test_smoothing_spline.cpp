/*
 * Checks the smoothing spline and what is built on it: the even grid of positions, the sampler
 * that evaluates the spline on such a grid, and its search for the first maximum. Curves are
 * generated or read from reference sweeps, fitted with SmoothingSpline::fit, and then passed on to
 * SplineSampler. Faster paths are held against slower, simpler ones: the fit against a plain
 * build, the bounded maximum search against a scan of all samples. Where both sides must give the
 * same doubles the comparison is exact; elsewhere a tolerance applies.
 */
#include "golden_fixtures.h"
#include "numerics/evenGrid.h"
#include "numerics/firstMaximum.h"
#include "numerics/smoothingSpline.h"
#include "numerics/splineSampler.h"
#include "plain_smoothing_spline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

std::vector<double> sample_index(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i);
    return x;
}

// A resonance-like curve with deterministic noise, like a filtered sweep.
std::vector<double> noisy_peak(std::size_t n, double noise) {
    // The fixed seed repeats the same noise on each call, so tests that build the curve twice see
    // the same data.
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0.0, noise);
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The peak is 10 high, sits at 0.6 n (300.6 for 501 samples) and falls to half its height
        // 20 samples to either side.
        const double u = (static_cast<double>(i) - 0.6 * static_cast<double>(n)) / 20.0;
        y[i] = 10.0 / (1.0 + u * u) + gauss(rng);
    }
    return y;
}

// Recomputes the sum of squared deviations from the evaluated spline, independently of the figure
// the fit reports.
double residual_sum(const SmoothingSpline& s, const std::vector<double>& x,
                    const std::vector<double>& y) {
    double fp = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) fp += (s(x[i]) - y[i]) * (s(x[i]) - y[i]);
    return fp;
}

TEST(SmoothingSpline, ResidualSumMeetsTheSmoothingFactor) {
    const std::vector<double> x = sample_index(501);
    const std::vector<double> y = noisy_peak(501, 0.01);
    for (double s : {0.01, 0.05, 0.5}) {
        const SmoothingSpline spline = SmoothingSpline::fit(x, y, s);
        // The fit has to land within 0.1 % of s on either side, not merely stay below it.
        EXPECT_NEAR(spline.residual(), s, 0.001 * s) << s;
        EXPECT_NEAR(residual_sum(spline, x, y), spline.residual(), 1e-9 * s) << s;
        // A cubic without interior knots has 8 knots, four at each end. More than 8 shows that the
        // search for knots was really exercised.
        EXPECT_GT(spline.knots().size(), 8u) << s;  // needs interior knots
    }
}

TEST(SmoothingSpline, KnotsAreEndKnotsAndDataAbscissae) {
    const std::vector<double> x = sample_index(301);
    const SmoothingSpline spline = SmoothingSpline::fit(x, noisy_peak(301, 0.02), 0.05);
    const std::vector<double>& t = spline.knots();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], 0.0);
        EXPECT_EQ(t[t.size() - 1 - static_cast<std::size_t>(i)], 300.0);
    }
    // The bound leaves out the last four knots, and the first comparison is with the end knot
    // t[3], so no interior knot may coincide with the start. Adding 4 to i rather than subtracting
    // it from the size avoids unsigned wrap-around.
    for (std::size_t i = 4; i + 4 < t.size(); ++i) {
        EXPECT_GT(t[i], t[i - 1]);
        // The abscissae are the whole numbers 0 to 300, so a knot placed between two samples would
        // show a fraction.
        EXPECT_EQ(t[i], std::floor(t[i]));  // a data abscissa
    }
    // A cubic spline has as many coefficients as knots less degree + 1, here 4.
    EXPECT_EQ(spline.coefficients().size(), t.size() - 4);
}

TEST(SmoothingSpline, CubicDataWithinToleranceIsThePolynomial) {
    // A cubic already fits with zero residual: no interior knots are needed.
    const std::vector<double> x = sample_index(50);
    std::vector<double> y;
    for (double xi : x) y.push_back(0.001 * xi * xi * xi - 0.1 * xi * xi + xi + 4.0);
    const SmoothingSpline spline = SmoothingSpline::fit(x, y, 0.01);
    EXPECT_EQ(spline.knots().size(), 8u);
    for (double xi : {0.0, 12.5, 49.0})
        EXPECT_NEAR(spline(xi), 0.001 * xi * xi * xi - 0.1 * xi * xi + xi + 4.0, 1e-9);
}

// Comparisons with NaN are false, so an iteration that waits for the residual to reach s could go
// on for ever. The call has to return, and the NaN has to stay visible in the result.
TEST(SmoothingSpline, NonFiniteDataEndsWithoutHanging) {
    std::vector<double> y = noisy_peak(101, 0.01);
    y[50] = std::numeric_limits<double>::quiet_NaN();
    const SmoothingSpline spline = SmoothingSpline::fit(sample_index(101), y, 0.01);
    EXPECT_TRUE(std::isnan(spline(50.0)));
}

// In order: unequal lengths, three points where a cubic needs four, a smoothing factor of zero,
// one that is NaN, and a repeated abscissa. The last two build a spline directly, with three
// coefficients where 8 knots call for four, and with knots that step back from 1 to 0.
TEST(SmoothingSpline, InvalidInputsAreRefused) {
    const std::vector<double> x = sample_index(10);
    const std::vector<double> y(10, 1.0);
    EXPECT_THROW(SmoothingSpline::fit(x, std::vector<double>(9, 1.0), 0.1), std::invalid_argument);
    EXPECT_THROW(SmoothingSpline::fit(sample_index(3), std::vector<double>(3, 1.0), 0.1),
                 std::invalid_argument);
    EXPECT_THROW(SmoothingSpline::fit(x, y, 0.0), std::invalid_argument);
    EXPECT_THROW(SmoothingSpline::fit(x, y, std::nan("")), std::invalid_argument);
    std::vector<double> repeated = x;
    repeated[5] = repeated[4];
    EXPECT_THROW(SmoothingSpline::fit(repeated, y, 0.1), std::invalid_argument);
    EXPECT_THROW(SmoothingSpline({0, 0, 0, 0, 1, 1, 1, 1}, {1, 2, 3}), std::invalid_argument);
    EXPECT_THROW(SmoothingSpline({0, 0, 0, 1, 0, 1, 1, 1}, {1, 2, 3, 4}), std::invalid_argument);
}

TEST(SmoothingSpline, EvaluatesKnownBSplineCombination) {
    // On one interval with Bezier-like knots the spline is the cubic Bernstein form:
    // coefficients (0, 0, 0, 1) give x^3 on [0, 1].
    const SmoothingSpline cube({0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1});
    for (double x : {0.0, 0.25, 0.5, 1.0}) EXPECT_NEAR(cube(x), x * x * x, 1e-15) << x;
}

// The knot search rotates most points four at a time in vector registers where the
// processor allows; the program must compute the same doubles wherever it runs, so the fit
// must equal the build with plain rotations bit for bit: on the reference sweeps at several
// smoothing factors, and on irregular data (uneven spacing, spikes, sizes from a handful of points
// up) where knots fall on short intervals and intervals hold few points.
TEST(SmoothingSpline, VectorRotationsGiveThePlainBuildsDoubles) {
    struct Case {
        std::string name;
        std::vector<double> x, y;
        double s;
    };
    std::vector<Case> cases;
    for (const golden::Plan& plan : golden::plans()) {
        for (int k = 0; k < golden::kSweepsPerOvertone; ++k) {
            const auto table =
                testsupport::read_table(golden::sweep_file(plan.overtone, k, ".filtered"));
            const std::vector<double> y = testsupport::column(table, 1);
            for (double factor : {1.0, 0.2, 5.0}) {
                // The abscissa is the sample index, and the plan's own factor is tried as it is,
                // at a fifth and at five times its size, which changes how many knots the fit
                // needs.
                cases.push_back({"overtone " + std::to_string(plan.overtone) + " sweep " +
                                     std::to_string(k) + " s x" + std::to_string(factor),
                                 sample_index(y.size()), y, plan.spline_factor * factor});
            }
        }
    }
    std::mt19937_64 rng(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
        const std::size_t m = 5 + rng() % 400;
        std::vector<double> x(m);
        std::vector<double> y(m);
        double position = 0.0;
        for (std::size_t i = 0; i < m; ++i) {
            // Every third trial has unit spacing; the others step by 0.05 to about 2.55. The step
            // is never zero, because the fit refuses repeated abscissae.
            position += trial % 3 == 0 ? 1.0 : 0.05 + static_cast<double>(rng() % 1000) / 400.0;
            x[i] = position;
            y[i] =
                5.0 * std::sin(position / static_cast<double>(2 + trial % 13)) + 0.1 * gauss(rng);
            // Every fourth trial gets spikes of 40 at samples 5, 42, 79 and so on, which draw
            // knots close together.
            if (trial % 4 == 0 && i % 37 == 5) y[i] += 40.0;
        }
        // The exponent is -1.5, -0.5, 0.5 or 1.5, so s per point runs from about 0.0003 to 0.3,
        // from tight fits to loose ones.
        const double s =
            static_cast<double>(m) * 0.01 * std::pow(10.0, static_cast<double>(rng() % 4) - 1.5);
        cases.push_back({"random " + std::to_string(trial), x, y, s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmoothingSpline fit = SmoothingSpline::fit(c.x, c.y, c.s);
        const PlainFit plain = plain_smoothing_fit(c.x, c.y, c.s);
        // The knots come first, since coefficients can only be compared on the same knots. All
        // three comparisons are exact, so a change in the order of the floating-point operations
        // in one build can fail here.
        ASSERT_EQ(fit.knots(), plain.knots);
        ASSERT_EQ(fit.coefficients(), plain.coefficients);
        ASSERT_EQ(fit.residual(), plain.residual);
    }
}

TEST(EvenGrid, EndsAreExactAndValuesFollowOneFormula) {
    const EvenGrid g(4989500.0, 4997500.0, 8001);
    EXPECT_EQ(g[0], 4989500.0);
    EXPECT_EQ(g[8000], 4997500.0);
    EXPECT_EQ(g[1234], 1234.0 * 1.0 + 4989500.0);
    const EvenGrid positions(0.0, 500.0, 10001);
    // The step is computed first and then multiplied by the index. Computing 3 * 500 / 10000
    // instead may round differently, and the test asks for equality.
    EXPECT_EQ(positions[3], 3.0 * (500.0 / 10000.0));
    // The last point must be the given end itself, not a product that may miss it by a rounding
    // error.
    EXPECT_EQ(positions[10000], 500.0);
    // A single point has no step, as count - 1 is zero, and stands at the start.
    EXPECT_EQ(EvenGrid(2.0, 9.0, 1)[0], 2.0);
}

TEST(SplineSampler, SamplesAgreeWithPointwiseEvaluation) {
    const std::vector<double> x = sample_index(501);
    const SmoothingSpline spline = SmoothingSpline::fit(x, noisy_peak(501, 0.01), 0.01);
    const SplineSampler sampler(spline, 10001);
    const std::vector<double> all = sampler.materialise();
    ASSERT_EQ(all.size(), 10001u);
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Sampler and spline may round differently, so a tolerance applies here, unlike in the
        // random access below.
        ASSERT_NEAR(all[i], spline(sampler.positions()[i]), 1e-12) << i;
    }
    // Random access through the cursor reads the very same doubles.
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
    for (int n = 0; n < 500; ++n) {
        const std::size_t i = pick(rng);
        // The cursor still holds what the previous, unrelated index left in it. It may jump
        // forwards or backwards, and must not change the value.
        ASSERT_EQ(sampler.value(i, cursor), all[i]) << i;
    }
}

// The bounded search must find what an ordered scan of every sample finds.
FirstMaximum ordered_scan(const std::vector<double>& samples) {
    FirstMaximum best;
    for (std::size_t i = 0; i < samples.size(); ++i) best.offer(i, samples[i]);
    return best;
}

void expect_same_maximum(const SplineSampler& sampler) {
    const FirstMaximum expected = ordered_scan(sampler.materialise());
    const FirstMaximum found = sampler.first_maximum();
    EXPECT_EQ(found.index, expected.index);
    // NaN is unequal to itself, so a plain comparison would fail even when both searches agree.
    if (expected.is_nan) {
        EXPECT_TRUE(std::isnan(found.value));
    } else {
        EXPECT_EQ(found.value, expected.value);
    }
}

TEST(SplineSampler, BoundedMaximumSearchEqualsOrderedScan) {
    const std::vector<double> x = sample_index(501);
    for (double noise : {0.0, 0.01, 0.3}) {
        const SmoothingSpline spline = SmoothingSpline::fit(x, noisy_peak(501, noise), 0.01);
        // 200001 samples put 400 in each data interval, so neighbours near the top are almost
        // equal and the exact index is a strict test. Counts 1 and 2 leave just the ends.
        for (std::size_t count :
             {std::size_t{1}, std::size_t{2}, std::size_t{8001}, std::size_t{200001}}) {
            SCOPED_TRACE(testing::Message() << "noise " << noise << " count " << count);
            expect_same_maximum(SplineSampler(spline, count));
        }
    }
}

TEST(SplineSampler, BoundedMaximumSearchOnTiesEndsAndNaN) {
    // Nine knots take five coefficients. The only interior knot is 2, giving the two intervals 0
    // to 2 and 2 to 5.
    const std::vector<double> t{0, 0, 0, 0, 2, 5, 5, 5, 5};
    // All samples equal: the first one.
    expect_same_maximum(SplineSampler(SmoothingSpline(t, {0, 0, 0, 0, 0}), 100001));
    // Rising to the end: the last sample, whose position is the end knot itself.
    expect_same_maximum(SplineSampler(SmoothingSpline(t, {0, 1, 2, 3, 4}), 100001));
    // Falling from the start.
    expect_same_maximum(SplineSampler(SmoothingSpline(t, {4, 3, 2, 1, 0}), 100001));
    // A NaN coefficient: the first NaN sample stands as the maximum.
    expect_same_maximum(SplineSampler(SmoothingSpline(t, {0, 1, std::nan(""), 1, 0}), 100001));
}

// Zero samples give an empty result, one gives the start of the spline, and two give its ends, 0
// and 19.
TEST(SplineSampler, TinyCounts) {
    const SmoothingSpline spline = SmoothingSpline::fit(sample_index(20), noisy_peak(20, 0.1), 0.5);
    EXPECT_TRUE(SplineSampler(spline, 0).materialise().empty());
    const std::vector<double> one = SplineSampler(spline, 1).materialise();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0], spline(0.0), 1e-12);
    const std::vector<double> two = SplineSampler(spline, 2).materialise();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[1], spline(19.0), 1e-12);
}

}  // namespace
