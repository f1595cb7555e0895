// File → Temperature calibration…: the guide follows a run of the bare crystal while its
// temperature moves, offers the fit once the rows span 1 K, and stores what the command line
// would have stored from the same combined log.
#include "controllerFixture.h"
#include "core/temperatureCalibrationFile.h"
#include "ui/temperatureCalibrationGuide.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

namespace {

using ::testing::HasSubstr;

class TemperatureGuide : public SimulatedRunFixture {};

TEST_F(TemperatureGuide, FitsTheRunOnceItSpansOneKelvinAndStoresWhatTheCommandLineWould) {
    std::filesystem::create_directories(Constants::csv_export_path);
    MainWindow w(context());
    calibrate(w);
    // The room's cycle widened to ±2 K, the device replying at once: the crystal's clock
    // covers the span in a few seconds of the test's.
    InstrumentSettings wide = instrument->settings();
    wide.temperature_swing_k = 2.0;
    instrument->configure(wide);

    QAction* action =
        w.controls_window().findChild<QAction*>(TemperatureCalibrationGuide::action_name);
    ASSERT_NE(action, nullptr);
    action->trigger();
    auto* guide = w.controls_window().findChild<TemperatureCalibrationGuide*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_FALSE(guide->fit_button()->isEnabled()) << "no run yet";
    EXPECT_THAT(guide->progress()->text().toStdString(), HasSubstr("START"));

    OvertoneChoice three;
    three.several = true;
    three.harmonics = {1, 3, 5};
    three.average = 5;
    w.set_overtone_choice(three);
    w.controls_window().ui1.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] {
        guide->follow();
        return !guide->progress()->text().isEmpty() && guide->fit_button()->isEnabled();
    }));
    EXPECT_THAT(guide->progress()->text().toStdString(), HasSubstr(" K"));
    w.stop();
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));
    guide->fit_button()->click();

    EXPECT_THAT(guide->outcome()->text().toStdString(), HasSubstr("Stored: "));
    // With LUNARO_DESKTOP_SHOTS set to a directory, the guide as it is now goes there.
    if (const char* shots = std::getenv("LUNARO_DESKTOP_SHOTS"))
        guide->grab().save(QString::fromUtf8(shots) + "/temperature_calibration_guide.png");
    const std::string stored = TemperatureCalibrationFile::path_for("@5MHz_QCM");
    ASSERT_TRUE(std::filesystem::exists(stored)) << guide->outcome()->text().toStdString();
    const std::string log = *w.worker().combined_log_path();
    const TemperatureCalibration fitted = TemperatureCalibrationFile::fit_combined_log(log);
    EXPECT_EQ(testsupport::read_file(stored), TemperatureCalibrationFile::to_json(fitted));
    EXPECT_THAT(console.text(), HasSubstr("Temperature calibration stored: " + stored));
    // The simulated crystal: f_n / n moves by -0.5 ppm/K of 5 MHz, D not at all.
    ASSERT_EQ(fitted.harmonics.size(), 3u);
    EXPECT_GE(fitted.max_c - fitted.min_c, 1.0);
    for (const HarmonicTemperatureFit& h : fitted.harmonics) {
        SCOPED_TRACE("n=" + std::to_string(h.harmonic));
        ASSERT_GE(h.frequency.degree(), 1);
        RecordProperty("slope_n" + std::to_string(h.harmonic),
                       std::to_string(h.frequency.coefficients[1]));
        RecordProperty(
            "degrees_n" + std::to_string(h.harmonic),
            std::to_string(h.frequency.degree()) + "," + std::to_string(h.dissipation.degree()));
        EXPECT_NEAR(h.frequency.coefficients[1], -2.5, 0.1);
    }
}

}  // namespace
