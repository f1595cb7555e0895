// The baseline's stability against the simulated K-5, in the crystal's own time: an
// injected drift and noise are read back from a 10-minute window, and the verdict turns
// green exactly when the drift falls below its limit.
#include "stability_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

using namespace stability;

class SimulatedBaseline : public SimulatedCrystalTest {};

// The drift of f_n / n the crystal is given: the fundamental moves by it, harmonic n by n
// times as much.
InstrumentSettings drifting(double hz_per_h, const CrystalLoad& load = {}) {
    InstrumentSettings settings = quiet_instrument();
    settings.mass_rate_hz_per_s = -hz_per_h / 3600.0;
    settings.load = load;
    return settings;
}

CrystalLoad water() {
    CrystalLoad load;
    load.liquid = NewtonianLiquid{998.2, 1.002e-3};
    return load;
}

TEST_F(SimulatedBaseline, AnInjectedDriftIsReadFromTenMinutes) {
    BaselineSetup setup;
    setup.instrument = drifting(1.0);
    const Baseline b = simulated_baseline(setup);
    const QJsonObject n3 = b.of(3);
    EXPECT_EQ(b.description["stability"].toObject()["window_s"].toDouble(), 600.0);
    RecordProperty("drift_hz_per_h", std::to_string(n3["drift_hz_per_h"].toDouble()));
    RecordProperty("drift_se_hz_per_h", std::to_string(n3["drift_se_hz_per_h"].toDouble()));
    EXPECT_NEAR(n3["drift_hz_per_h"].toDouble(), 1.0, 0.3) << b.description_text;
    EXPECT_LT(n3["drift_se_hz_per_h"].toDouble(), 0.3);
    EXPECT_GE(n3["span_s"].toDouble(), 599.0);
    EXPECT_EQ(n3["verdict"].toString(), "unstable");  // twice the limit in air
}

TEST_F(SimulatedBaseline, AnInjectedWhiteNoiseIsReadWithinAFifth) {
    BaselineSetup setup;
    setup.instrument = drifting(0.0);
    setup.instrument.frequency_noise_hz = 0.2;
    setup.average = 1;  // each row one sweep: the rows scatter as the sweeps do
    const Baseline b = simulated_baseline(setup);
    const QJsonObject n3 = b.of(3);
    RecordProperty("noise_hz", std::to_string(n3["noise_hz"].toDouble()));
    RecordProperty("drift_hz_per_h", std::to_string(n3["drift_hz_per_h"].toDouble()));
    RecordProperty("drift_se_hz_per_h", std::to_string(n3["drift_se_hz_per_h"].toDouble()));
    EXPECT_NEAR(n3["noise_hz"].toDouble(), 0.2, 0.04) << b.description_text;
    // No drift was given: what is read lies within three of its standard errors of none.
    EXPECT_LT(std::fabs(n3["drift_hz_per_h"].toDouble()), 3 * n3["drift_se_hz_per_h"].toDouble());
}

// The value of column `name` in a combined log line, by the header.
double column(const Baseline& b, const std::string& line, const std::string& name) {
    const auto header = split(b.rows.front(), ',');
    const auto fields = split(line, ',');
    for (std::size_t i = 0; i < header.size() && i < fields.size(); ++i) {
        std::string h = header[i];
        if (!h.empty() && h.back() == '\r') h.pop_back();
        if (h == name) return std::stod(fields[i]);
    }
    return NAN;
}

TEST_F(SimulatedBaseline, TheReferenceSetsItselfOnceTheBaselineHasHeldStable) {
    BaselineSetup setup;
    setup.instrument = drifting(0.0);
    setup.rows = {0, 1, 2};
    setup.stability.auto_reference_s = 60.0;
    setup.minutes = 13.0;
    const Baseline b = simulated_baseline(setup);
    const QJsonObject reference = b.description["reference"].toObject();
    EXPECT_EQ(reference["chosen_by"].toString(), "stable baseline") << b.description_text;
    // Judged from 10 minutes on (a whole window), stable at once, held 1 minute: the row of
    // about 11 minutes is the reference (a cycle of three sweeps is 3 s of the clock). Its
    // dissipation shift alone is exactly zero (the column keeps every digit).
    std::optional<double> referred_at;
    for (std::size_t i = 2; i < b.rows.size() && !referred_at; ++i)
        if (column(b, b.rows[i], "DeltaD1") == 0.0 && column(b, b.rows[i], "DeltaD5") == 0.0)
            referred_at = column(b, b.rows[i], "Relative_time");
    ASSERT_TRUE(referred_at) << "no row of the reference after the first";
    EXPECT_NEAR(*referred_at, 660.0, 6.0);
    const QJsonObject stability = b.description["stability"].toObject();
    EXPECT_EQ(stability["auto_reference_s"].toDouble(), 60.0);
    EXPECT_TRUE(b.description["drift_correction"].isNull());
}

TEST_F(SimulatedBaseline, TheDriftCorrectionTakesTheBaselinesLineOffTheShifts) {
    // Under water 1 Hz/h is a stable baseline: the reference sets itself once the first
    // window is whole, and 10 minutes later the drift has moved f_n/n by 0.17 Hz.
    std::map<bool, double> last_shift;
    std::map<bool, Baseline> runs;
    for (bool corrected : {false, true}) {
        testsupport::TempDir own(true);
        install_in_working_directory();
        BaselineSetup setup;
        setup.instrument = drifting(1.0, water());
        setup.physics.liquid = NewtonianLiquid{998.2, 1.002e-3};
        setup.stability.auto_reference_s = 0.0;
        setup.stability.drift_correction = corrected;
        setup.minutes = 21.0;
        runs[corrected] = simulated_baseline(setup);
        // The row at 21 minutes (the live run may go on a little while it stops).
        const Baseline& b = runs[corrected];
        for (std::size_t i = 1; i < b.rows.size(); ++i)
            if (column(b, b.rows[i], "Relative_time") <= 1260.0)
                last_shift[corrected] = column(b, b.rows[i], "DeltaF3_n");
    }
    // 11 minutes after the reference; what the correction leaves is the error of a slope
    // fitted over 10 minutes (about 0.1 Hz/h under water) and the reference row's noise.
    EXPECT_NEAR(last_shift[false], 11.0 / 60.0, 0.04);
    EXPECT_LT(std::fabs(last_shift[true]), 0.05);
    const QJsonObject correction = runs[true].description["drift_correction"].toObject();
    ASSERT_FALSE(correction.isEmpty()) << runs[true].description_text;
    EXPECT_EQ(correction["window_s"].toDouble(), 600.0);
    const QJsonObject n3 = correction["harmonics"].toArray().first().toObject();
    EXPECT_EQ(n3["harmonic"].toInt(), 3);
    EXPECT_NEAR(n3["slope_hz_per_h"].toDouble(), 1.0, 0.3);
    EXPECT_GT(n3["slope_se_hz_per_h"].toDouble(), 0.0);
    // F and D stay as measured: only the shifts lose the line.
    // (The crystal and its noise are the same in both runs, row for row.)
    const std::size_t k = std::min(runs[true].rows.size(), runs[false].rows.size()) - 1;
    EXPECT_EQ(column(runs[true], runs[true].rows[k], "F3"),
              column(runs[false], runs[false].rows[k], "F3"));
    EXPECT_NE(column(runs[true], runs[true].rows[k], "DeltaF3_n"),
              column(runs[false], runs[false].rows[k], "DeltaF3_n"));
}

// The drift corrected after the fact over a window the user picks: the recording of a crystal
// drifting by 1 Hz/h (n = 3, 11 minutes) re-analysed with the lines of the rows from 60 s to
// 360 s taken off every row. Δf_3/3 then stays at zero over the whole run where it grew by
// 0.18 Hz, the slope kept reads the injected drift, the marker file says what was done, and a
// window the run does not fill is refused with its reason, nothing written.
TEST_F(SimulatedBaseline, ADriftWindowChosenAfterTheFactTakesTheInjectedDriftOff) {
    BaselineSetup setup;
    setup.instrument = drifting(1.0);
    record_baseline(setup);
    const Baseline raw = reanalysed("raw-out");
    const Baseline fixed = reanalysed("fixed-out", std::nullopt, std::pair(60.0, 360.0));
    ASSERT_EQ(raw.rows.size(), fixed.rows.size());
    double raw_last = 0.0, fixed_worst = 0.0;
    for (std::size_t i = 1; i < fixed.rows.size(); ++i) {
        raw_last = column(raw, raw.rows[i], "DeltaF3_n");
        fixed_worst = std::max(fixed_worst, std::fabs(column(fixed, fixed.rows[i], "DeltaF3_n")));
        EXPECT_EQ(column(fixed, fixed.rows[i], "F3"), column(raw, raw.rows[i], "F3"));
    }
    RecordProperty("raw_last_shift_hz", std::to_string(raw_last));
    RecordProperty("corrected_worst_shift_hz", std::to_string(fixed_worst));
    EXPECT_NEAR(raw_last, 11.0 / 60.0, 0.03) << raw.combined_text.substr(0, 2000);
    EXPECT_LT(fixed_worst, 0.03);
    const QJsonObject correction = fixed.description["drift_correction"].toObject();
    EXPECT_EQ(correction["window_from_s"].toDouble(), 60.0) << fixed.description_text;
    EXPECT_EQ(correction["window_to_s"].toDouble(), 360.0);
    const QJsonObject n3 = correction["harmonics"].toArray().first().toObject();
    EXPECT_NEAR(n3["slope_hz_per_h"].toDouble(), 1.0, 0.1);
    EXPECT_LT(n3["slope_se_hz_per_h"].toDouble(), 0.1);
    EXPECT_TRUE(n3["slope_gamma_hz_per_h"].isDouble());
    EXPECT_NE(fixed.markers.find("Drift correction over 60.0 s to 360.0 s: n = 3 drift "),
              std::string::npos)
        << fixed.markers;
    EXPECT_TRUE(fixed.description["stability"].toObject()["drift_correction"].toBool());

    for (const auto& [window, why] :
         {std::pair{std::pair(60.0, 61.0), "rows of n=3, a line needs 3 at least"},
          std::pair{std::pair(60.0, 3600.0), "ends after the run's last row"}}) {
        try {
            reanalysed("refused", std::nullopt, window);
            ADD_FAILURE() << "not refused: " << window.first << "-" << window.second;
        } catch (const ReanalysisError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists("refused/logged_data"));
    }
}

struct VerdictCase {
    const char* name;
    double hz_per_h;
    bool water;
    const char* verdict;
};

class VerdictOfADrift : public SimulatedBaseline,
                        public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictOfADrift, IsGreenExactlyBelowTheLimitOfTheMedium) {
    const VerdictCase& c = GetParam();
    BaselineSetup setup;
    setup.instrument = drifting(c.hz_per_h, c.water ? water() : CrystalLoad{});
    if (c.water) setup.physics.liquid = NewtonianLiquid{998.2, 1.002e-3};
    const Baseline b = simulated_baseline(setup);
    const QJsonObject stability = b.description["stability"].toObject();
    EXPECT_EQ(stability["medium"].toString(), c.water ? "liquid" : "air");
    EXPECT_EQ(stability["limits"].toObject()["drift_hz_per_h"].toDouble(), c.water ? 1.5 : 0.5);
    RecordProperty("drift_hz_per_h", std::to_string(b.of(3)["drift_hz_per_h"].toDouble()));
    EXPECT_EQ(b.of(3)["verdict"].toString(), c.verdict) << b.description_text;
}

INSTANTIATE_TEST_SUITE_P(Cases, VerdictOfADrift,
                         ::testing::Values(VerdictCase{"air_still", 0.0, false, "stable"},
                                           VerdictCase{"air_0_4", 0.4, false, "stable"},
                                           VerdictCase{"air_falling_0_45", -0.45, false, "stable"},
                                           VerdictCase{"air_0_55", 0.55, false, "unstable"},
                                           VerdictCase{"air_falling_0_6", -0.6, false, "unstable"},
                                           VerdictCase{"water_still", 0.0, true, "stable"},
                                           VerdictCase{"water_1_35", 1.35, true, "stable"},
                                           VerdictCase{"water_1_65", 1.65, true, "unstable"}),
                         [](const ::testing::TestParamInfo<VerdictCase>& p) {
                             return p.param.name;
                         });

}  // namespace
