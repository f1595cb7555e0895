// The drift line of a baseline and the stability verdict over a sliding window: the sliding
// sums agree with a fit of the window's points from scratch, a known line and noise come
// back, and the verdict follows the limits of the medium.
#include "analysis/baselineStability.h"
#include "analysis/driftLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double f0 = 5e6;

// The caller gives f/n and the helper multiplies it by n, so a drift written in a test is the
// drift of the normalised frequency. At n = 3 a drift of 0.49 Hz/h in f/n is 1.47 Hz/h in the
// reading itself, yet it must pass a limit of 0.5 Hz/h.
std::vector<OvertoneReading> row(int harmonic, double f_over_n, double d) {
    return {OvertoneReading{harmonic, f_over_n * harmonic, d, 0.0}};
}

StabilitySettings window_of(double seconds) {
    StabilitySettings settings;
    settings.window_s = seconds;
    return settings;
}

}  // namespace

// The tilt comes from the 300 pairs of residuals: each adds 0.1 Hz·s to the covariance sum, 30 in
// all, and the time sum 600 · (600² - 1) / 12 is 1.8e7, so the slope is off by 1.67e-6 Hz/s. The
// slope tolerance of 0.01 Hz/h has to stay above that 0.006 Hz/h.
TEST(DriftLine, AKnownLineAndItsScatterComeBack) {
    // 5 MHz plus 1 Hz/h, with alternating residuals of +-0.1 Hz (which tilt the line by
    // 0.006 Hz/h over 600 points).
    std::vector<double> t, y;
    for (int i = 0; i < 600; ++i) {
        t.push_back(86400.0 + i);  // a day into the run: no digits lost to the time
        y.push_back(f0 + (86400.0 + i) / 3600.0 + (i % 2 ? 0.1 : -0.1));
    }
    const DriftLine line = DriftLine::fit(t, y);
    EXPECT_NEAR(line.slope * 3600.0, 1.0, 0.01);
    EXPECT_NEAR(line.residual_sd, 0.1, 1e-3);
    EXPECT_GT(line.slope_se, 0.0);
    // The line is evaluated at absolute time, not at time since the first point: 86400 s at 1 Hz/h
    // is 24 Hz above f0. The tilt moves this end of the line by only about 0.0005 Hz.
    EXPECT_NEAR(line.at(86400.0), f0 + 24.0, 0.01);
}

// NaN is the answer for data without a defined slope: no point, one point, no spread in time, or a
// value that is not finite. Only inputs of unequal length are an error and throw.
TEST(DriftLine, TooFewPointsOrOneInstantGiveNoSlope) {
    EXPECT_TRUE(std::isnan(DriftLine::fit({}, {}).slope));
    EXPECT_TRUE(std::isnan(DriftLine::fit({1.0}, {2.0}).slope));
    // Two points fix the line exactly, (2 - 0) / (1 - 0) = 2, but leave no degree of freedom for
    // the scatter, so the slope is a number while residual_sd is NaN.
    const DriftLine two = DriftLine::fit({0.0, 1.0}, {0.0, 2.0});
    EXPECT_EQ(two.slope, 2.0);
    EXPECT_TRUE(std::isnan(two.residual_sd));
    EXPECT_TRUE(std::isnan(DriftLine::fit({3.0, 3.0, 3.0}, {1.0, 2.0, 3.0}).slope));
    EXPECT_TRUE(std::isnan(DriftLine::fit({0.0, 1.0, 2.0}, {1.0, NAN, 3.0}).slope));
    EXPECT_THROW(DriftLine::fit({0.0}, {}), std::invalid_argument);
}

TEST(SlidingLine, AgreesWithAFitOfTheWindowFromScratch) {
    std::mt19937_64 rng(3);
    std::normal_distribution<double> noise(0.0, 0.05);
    SlidingLine sliding;
    std::vector<std::pair<double, double>> all;
    const double window = 120.0;
    for (int i = 0; i < 5000; ++i) {
        // The large time offset and the 5 MHz level make plain running sums lose digits, which is
        // what the comparison is there to notice. The sine has a period of about 1885 s, so the
        // slope changes sign within the 3500 s run.
        const double t = 1e5 + 0.7 * i;
        const double y = f0 + 2e-4 * (t - 1e5) + 0.3 * std::sin(t / 300.0) + noise(rng);
        all.emplace_back(t, y);
        sliding.add(t, y);
        sliding.drop_before(t - window);
        // A fit from scratch scans all points so far, so it is done on every 97th row only. The
        // first comparison is at i = 3 with four points, the next at i = 100, both before the
        // window of about 172 points has filled; the later ones come after old points have been
        // dropped.
        if (i % 97 != 3) continue;
        std::vector<double> ts, ys;
        for (const auto& [pt, py] : all)
            if (pt >= t - window) {
                ts.push_back(pt);
                ys.push_back(py);
            }
        const DriftLine expected = DriftLine::fit(ts, ys);
        const DriftLine got = sliding.line();
        ASSERT_EQ(got.points, expected.points) << i;
        // The absolute 1e-12 is needed because the slope passes through zero, where a purely
        // relative tolerance would shrink to nothing.
        EXPECT_NEAR(got.slope, expected.slope, 1e-9 * std::fabs(expected.slope) + 1e-12) << i;
        EXPECT_NEAR(got.residual_sd, expected.residual_sd, 1e-7 * expected.residual_sd) << i;
        EXPECT_NEAR(got.mean_y, expected.mean_y, 1e-8) << i;
    }
}

// The cutoff of -1 lies before the first time, 0, so nothing leaves by age and only the bound can
// remove points. The ten oldest go: the first one left is i = 10, at 10 * 1e-3 s.
TEST(SlidingLine, HoldsAtMostItsBoundOfPoints) {
    SlidingLine line;
    for (std::size_t i = 0; i < SlidingLine::max_points + 10; ++i) {
        line.add(static_cast<double>(i) * 1e-3, 1.0);
        line.drop_before(-1.0);
    }
    EXPECT_EQ(line.size(), SlidingLine::max_points);
    EXPECT_EQ(line.first_t(), 10 * 1e-3);
}

// A liquid loosens only the drift limits, threefold in frequency and tenfold in dissipation; the
// noise limits are the same in both media.
TEST(StabilityLimits, FollowTheMedium) {
    EXPECT_EQ(StabilityLimits::for_medium(false).drift_hz_per_h, 0.5);
    EXPECT_EQ(StabilityLimits::for_medium(false).drift_d_per_h, 2e-8);
    EXPECT_EQ(StabilityLimits::for_medium(true).drift_hz_per_h, 1.5);
    EXPECT_EQ(StabilityLimits::for_medium(true).drift_d_per_h, 2e-7);
    for (bool liquid : {false, true}) {
        EXPECT_EQ(StabilityLimits::for_medium(liquid).noise_hz, 0.2);
        EXPECT_EQ(StabilityLimits::for_medium(liquid).noise_d, 0.05e-6);
    }
}

TEST(BaselineStability, TheVerdictFollowsEachFigureAgainstItsLimit) {
    // A noiseless line of each drift over a 10-minute window sampled once a second, the
    // other figures at zero; then a noise on top of no drift (alternating, so the figure is
    // known).
    const struct {
        // Drifts are per hour and signed, and the verdict must depend on their size alone. The
        // noise figures are the amplitude of an alternating ± term, whose standard deviation is
        // nearly that amplitude.
        double hz_per_h, d_per_h, noise_hz, noise_d;
        bool liquid;
        StabilityVerdict expected;
    } cases[] = {
        {0.0, 0.0, 0.0, 0.0, false, StabilityVerdict::stable},
        {0.49, 0.0, 0.0, 0.0, false, StabilityVerdict::stable},
        {-0.49, 0.0, 0.0, 0.0, false, StabilityVerdict::stable},
        {0.51, 0.0, 0.0, 0.0, false, StabilityVerdict::unstable},
        {-0.51, 0.0, 0.0, 0.0, false, StabilityVerdict::unstable},
        {0.51, 0.0, 0.0, 0.0, true, StabilityVerdict::stable},
        {1.49, 0.0, 0.0, 0.0, true, StabilityVerdict::stable},
        {1.51, 0.0, 0.0, 0.0, true, StabilityVerdict::unstable},
        {0.0, 1.9e-8, 0.0, 0.0, false, StabilityVerdict::stable},
        {0.0, 2.1e-8, 0.0, 0.0, false, StabilityVerdict::unstable},
        {0.0, 2.1e-8, 0.0, 0.0, true, StabilityVerdict::stable},
        {0.0, 2.1e-7, 0.0, 0.0, true, StabilityVerdict::unstable},
        {0.0, 0.0, 0.19, 0.0, false, StabilityVerdict::stable},
        {0.0, 0.0, 0.21, 0.0, true, StabilityVerdict::unstable},
        {0.0, 0.0, 0.0, 0.049e-6, false, StabilityVerdict::stable},
        {0.0, 0.0, 0.0, 0.051e-6, true, StabilityVerdict::unstable},
    };
    for (const auto& c : cases) {
        BaselineStability stability(StabilitySettings{}, StabilityLimits::for_medium(c.liquid));
        // Both ends are included, so the 601 samples span the full 600 s that a verdict needs.
        // With an odd count the alternation is symmetric about i = 300 and adds no slope, so a
        // noise case cannot fail through its drift.
        for (int i = 0; i <= 600; ++i) {
            const double sign = i % 2 ? 1.0 : -1.0;
            stability.add(i, row(3, f0 + c.hz_per_h * i / 3600.0 + sign * c.noise_hz,
                                 1e-5 + c.d_per_h * i / 3600.0 + sign * c.noise_d));
        }
        ASSERT_EQ(stability.harmonics().size(), 1u);
        const HarmonicStability& s = stability.harmonics().front();
        EXPECT_EQ(s.verdict, c.expected)
            << c.hz_per_h << " Hz/h, " << c.d_per_h << " /h, noise " << c.noise_hz << " Hz, "
            << c.noise_d << ", liquid " << c.liquid;
        EXPECT_NEAR(s.drift_hz_per_h, c.hz_per_h, 0.02);
        EXPECT_NEAR(s.noise_hz, c.noise_hz, 2e-3);
    }
}

// The add call returns the harmonics whose verdict changed with that row, not all of them.
// Harmonic 3 starts at 0 s and can be judged from 60 s on; harmonic 5 starts at 30 s and has to
// wait until 90 s.
TEST(BaselineStability, JudgesAHarmonicOnlyOnceAWholeWindowLiesBehindIt) {
    StabilitySettings settings;
    settings.window_s = 60.0;
    BaselineStability stability(settings, StabilityLimits::air());
    std::vector<HarmonicStability> changed;
    for (int i = 0; i <= 120; ++i) {
        std::vector<OvertoneReading> readings = row(3, f0, 1e-5);
        // n = 5 joins later: it settles for a window of its own.
        if (i >= 30) readings.push_back(OvertoneReading{5, 5 * f0, 1e-5, 0.0});
        const auto now = stability.add(i, readings);
        if (i < 60) {
            EXPECT_TRUE(now.empty()) << i;
        }
        changed.insert(changed.end(), now.begin(), now.end());
    }
    // Two entries over 121 calls: each harmonic is reported once, when its first verdict arrives,
    // and a verdict that stays the same is not repeated.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].harmonic, 3);
    EXPECT_EQ(changed[1].harmonic, 5);
    EXPECT_EQ(changed[0].verdict, StabilityVerdict::stable);
    const auto& all = stability.harmonics();
    ASSERT_EQ(all.size(), 2u);
    // The window keeps the last minute's rows: 61 of them (both ends included).
    EXPECT_EQ(all[0].points, 61u);
    EXPECT_EQ(all[0].span_s, 60.0);
}

// Harmonic 3 gets a NaN frequency and harmonic 5 an infinite dissipation in row 650, so either
// value being non-finite drops the reading.
TEST(BaselineStability, ARowTheModelCouldNotDescribeIsLeftOutOfThatHarmonicOnly) {
    BaselineStability stability(StabilitySettings{}, StabilityLimits::air());
    for (int i = 0; i <= 700; ++i)
        stability.add(i, {OvertoneReading{3, i == 650 ? NAN : 3 * f0, 1e-5, 0.0},
                          OvertoneReading{5, 5 * f0, i == 650 ? INFINITY : 1e-5, 0.0}});
    // A row the model could not describe leaves that harmonic out of that row only.
    for (const HarmonicStability& s : stability.harmonics()) {
        EXPECT_EQ(s.verdict, StabilityVerdict::stable) << s.harmonic;
        // The window at the last row covers 100 s to 700 s, 601 rows, less the one left out.
        EXPECT_EQ(s.points, 600u) << s.harmonic;
    }
    // The window length is checked in the constructor, so a zero or NaN length throws before any
    // row is added.
    EXPECT_THROW(BaselineStability(window_of(0.0), StabilityLimits::air()), std::invalid_argument);
    EXPECT_THROW(BaselineStability(window_of(NAN), StabilityLimits::air()), std::invalid_argument);
}
