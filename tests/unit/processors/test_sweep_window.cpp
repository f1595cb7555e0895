// The band a tracked resonance is swept over next: the table's until a fit has the
// resonance, then a band of whole hertz centred on it that moves only when it must, the
// table's again after failed sweeps, narrower where the step is wider than the resonance,
// and the resonance given up, once, when no band resolves it.
#include "processors/measurementSequence.h"
#include "processors/sweepWindow.h"
#include "protocol/sweepCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const std::vector<double> peaks5 = {4995000.0, 14985000.0, 24975000.0, 34965000.0, 44955000.0};
const SweepLimits calibrated{1e6, 51e6};

SweepPlan table(int row) {
    return SweepPlan::for_resonance(peaks5, row, 501);
}

// A fit that found the resonance at `f` with the half width `gamma` and r = 0.25, so that
// the detector's curve is 5 gamma wide at half height.
ResonanceFit found(double f, double gamma) {
    ResonanceFit fit;
    fit.status = ResonanceFitStatus::ok;
    fit.series_hz = f;
    fit.half_bandwidth_hz = gamma;
    fit.resistance = 0.25;
    return fit;
}

ResonanceFit failed(ResonanceFitStatus status = ResonanceFitStatus::failed) {
    ResonanceFit fit;
    fit.status = status;
    fit.reason = status == ResonanceFitStatus::unresolved
                     ? "the sweep's step is wider than the resonance"
                     : "the series resonance lies outside the swept band";
    return fit;
}

double middle(const SweepPlan& band) {
    return 0.5 * (band.startF + band.stopF);
}

// What every band the window hands out must be: 501 points in whole hertz from a whole
// hertz, within the limits, its command read back as the same band.
void expect_sweepable(const SweepPlan& band) {
    ASSERT_EQ(band.readFREQ.size(), 501u);
    EXPECT_EQ(band.startF, std::round(band.startF));
    EXPECT_EQ(band.fStep, std::round(band.fStep));
    EXPECT_GE(band.fStep, 1.0);
    EXPECT_EQ(band.stopF - band.startF, 500 * band.fStep);
    EXPECT_EQ(band.readFREQ.back(), band.stopF);
    EXPECT_GE(band.startF, calibrated.lowest_hz);
    EXPECT_LE(band.stopF, calibrated.highest_hz);
    const auto asked = SweepCommand::parse_measurement(band.command());
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->start, band.startF);
    EXPECT_EQ(asked->stop, band.stopF);
    EXPECT_EQ(asked->step, band.fStep);
}

TEST(SweepWindow, AFixedWindowSweepsTheTableBandWhateverTheFits) {
    SweepWindow window(table(0), std::nullopt);
    const ResonanceFit fit = found(4994000.0, 25.0);
    EXPECT_FALSE(window.update(window.band(), &fit, 4994000.0));
    EXPECT_TRUE(window.band().same_band(table(0)));
    EXPECT_EQ(window.band().command(), table(0).command());
}

// The first fit moves the band onto the resonance, 24 of the detector's half widths wide.
TEST(SweepWindow, FollowsTheFittedResonanceAndMovesOnlyWhenItMust) {
    SweepWindow window(table(0), calibrated);
    EXPECT_TRUE(window.band().same_band(table(0))) << "before a fit: the table band";
    const ResonanceFit first = found(4994321.4, 25.0);
    window.update(window.band(), &first, 4994400.0);
    const SweepPlan followed = window.band();
    expect_sweepable(followed);
    EXPECT_EQ(followed.fStep, std::round(24 * 125.0 / 500));  // 6 Hz
    EXPECT_NEAR(middle(followed), 4994321.4, 1.0);
    EXPECT_EQ(followed.SG_window, table(0).SG_window) << "the table's smoothing";

    struct Step {
        const char* what;
        ResonanceFit fit;
        bool moves;
    };
    const double quarter = (followed.stopF - followed.startF) / 8;
    const Step steps[] = {
        {"noise inside the middle quarter", found(middle(followed) + 0.9 * quarter, 25.0), false},
        {"a width a third larger", found(middle(followed), 25.0 * 1.33), false},
        {"out of the middle quarter", found(middle(followed) - 1.1 * quarter, 25.0), true},
        {"twice as wide", found(middle(followed), 50.0), true},
        {"half as wide", found(middle(followed), 12.5), true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SweepWindow w(table(0), calibrated);
        w.update(w.band(), &first, std::nullopt);
        w.update(w.band(), &s.fit, std::nullopt);
        EXPECT_EQ(!w.band().same_band(followed), s.moves);
        expect_sweepable(w.band());
        if (s.moves) {
            EXPECT_NEAR(middle(w.band()), s.fit.series_hz, 1.0);
        }
    }
}

TEST(SweepWindow, KeepsItsBandThroughFailedSweepsThenSweepsTheTableAgain) {
    SweepWindow window(table(1), calibrated);
    const ResonanceFit fit = found(14984000.0, 80.0);
    window.update(window.band(), &fit, std::nullopt);
    const SweepPlan followed = window.band();
    const ResonanceFit lost = failed();
    for (int k = 1; k < SweepWindow::failures_before_table; ++k) {
        EXPECT_FALSE(window.update(window.band(), k == 1 ? &lost : nullptr, std::nullopt));
        EXPECT_TRUE(window.band().same_band(followed)) << "failure " << k;
    }
    EXPECT_FALSE(window.update(window.band(), &lost, std::nullopt));
    EXPECT_TRUE(window.band().same_band(table(1)));
    // Found there again, it follows again.
    window.update(window.band(), &fit, std::nullopt);
    EXPECT_TRUE(window.band().same_band(followed));
    EXPECT_FALSE(window.left_out());
}

// The 9th overtone of a 5 MHz crystal in its 5.1 MHz table band: 10.2 kHz steps over a
// curve a few hundred hertz wide. Each unresolved sweep narrows the band tenfold around
// the amplitude peak, whole-hertz steps down to 1 Hz.
TEST(SweepWindow, NarrowsABandWhoseStepIsWiderThanTheResonance) {
    SweepWindow window(table(4), calibrated);
    ASSERT_EQ(window.band().fStep, 10200.0);
    const ResonanceFit coarse = failed(ResonanceFitStatus::unresolved);
    const double peak = 44954321.0;
    std::vector<double> steps;
    while (!window.left_out()) {
        const bool given_up = window.update(window.band(), &coarse, peak);
        if (given_up) break;
        expect_sweepable(window.band());
        EXPECT_NEAR(middle(window.band()), peak, 1.0);
        steps.push_back(window.band().fStep);
    }
    EXPECT_EQ(steps, (std::vector<double>{1020, 102, 10, 1}));
    ASSERT_TRUE(window.left_out());
    EXPECT_EQ(*window.left_out(),
              "the resonance is narrower than a sweep of 1.0 Hz steps resolves");
    EXPECT_TRUE(window.band().same_band(table(4))) << "a resonance given up keeps its table band";
    EXPECT_FALSE(window.update(window.band(), &coarse, peak)) << "given up once";
}

TEST(SweepWindow, GivesUpAResonanceThatNoSweepResolves) {
    SweepWindow window(table(2), calibrated);
    const ResonanceFit lost = failed();
    int given_up = 0, sweeps = 0;
    for (; sweeps < 20 && !window.left_out(); ++sweeps)
        given_up += window.update(window.band(), &lost, std::nullopt) ? 1 : 0;
    EXPECT_EQ(given_up, 1);
    EXPECT_EQ(sweeps, 2 * SweepWindow::failures_before_table);
    EXPECT_EQ(*window.left_out(),
              "no sweep resolved the resonance (the series resonance lies "
              "outside the swept band)");
}

TEST(SweepWindow, StaysWithinTheCalibratedBand) {
    const SweepLimits narrow{4990000.0, 4996000.0};
    SweepWindow window(table(0), narrow);
    const ResonanceFit wide = found(4995800.0, 60.0);  // 24 x 300 Hz = 7.2 kHz wanted
    window.update(window.band(), &wide, std::nullopt);
    EXPECT_GE(window.band().startF, narrow.lowest_hz);
    EXPECT_LE(window.band().stopF, narrow.highest_hz);
    EXPECT_EQ(window.band().fStep, 12.0) << "as wide as the limits allow";
}

// A run of two resonances whose second never shows one (its sweeps are flat): it is given
// up once, on the console line the step carries, and its samples say why they have no
// model values, while the first goes on.
TEST(SweepWindow, AResonanceGivenUpIsSaidOnceAndLeftOutOfTheModel) {
    std::vector<ResonanceTrack> tracks;
    for (int row : {0, 1}) tracks.emplace_back(table(row), 1, calibrated);
    MeasurementSequence sequence(Polynomial{}, std::move(tracks));
    std::vector<std::string> lines;
    std::optional<Sample> last;
    for (int k = 0; k < 40; ++k) {
        const std::size_t r = sequence.next();
        SweepOutcome o;
        o.resonance = r;
        o.band = sequence.track(r).band();
        o.sweep.status = ExchangeStatus::ok;
        o.sweep.temperature = 25.0;
        o.sweep.amplitude.assign(501, -20.0);
        o.sweep.phase.assign(501, 10.0);
        SweepResult result;
        result.resonance = o.band.readFREQ[250];
        o.result = result;
        const SequenceStep step = sequence.commit(o);
        if (step.left_out) lines.push_back(*step.left_out);
        if (r == 1 && step.published) last = step.published->sample;
    }
    ASSERT_EQ(lines.size(), 2u) << "both flat: each once";
    EXPECT_EQ(lines[1].rfind("Overtone n=3 is left out: no sweep resolved the resonance (no "
                             "circuit identified: ",
                             0),
              0u)
        << lines[1];
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->model_status, "left out: " + *sequence.track(1).left_out());
    EXPECT_TRUE(std::isnan(last->series_frequency));
}

}  // namespace
