// The baseline's stability in the information window of a run of three overtones, on this
// program's X server at each screen size: red while the crystal drifts, green once it has
// been still for a whole window; the windows stay on the screen and apart throughout.
//
// With LUNARO_DESKTOP_SHOTS set to a directory, each state is saved there as a picture of
// the whole screen, to be looked at.
#include "desktopFixture.h"
#include "ui/stabilityPanel.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// The stability rows are brought into view first.
void shoot(const MainWindow& w, const char* state) {
    DesktopFixture::save_screen_showing(w, w.info_window().ui3.lstability, state);
}

// The dot of harmonic n's row in that colour.
QString row_dot(const char* colour, int n) {
    return QString("<font color=%1>&#9679;</font>&nbsp;%2<").arg(colour).arg(n);
}

bool every_harmonic(const MainWindow& w, StabilityVerdict verdict) {
    const auto c = w.worker().latest_combined();
    if (!c || c->stability.size() != 3) return false;
    for (const HarmonicStability& s : c->stability)
        if (s.verdict != verdict) return false;
    return true;
}

}  // namespace

class DesktopStability : public DesktopFixture {};

TEST_F(DesktopStability, TheBaselineIsRedWhileItDriftsAndGreenOnceStill) {
    QDir().mkpath(Constants::csv_export_path);
    MainWindow w(context());
    calibrate(w);
    // A crystal without noise or temperature whose clock keeps time with the wall's (a sweep
    // of 50 ms): what the window reads is the drift given.
    InstrumentSettings still = instrument->settings();
    still.noise_counts = 0.0;
    still.ppm_per_kelvin = 0.0;
    still.point_time_s = 0.0001;
    instrument->configure(still);
    instrument->set_mass_rate(0.01);  // f_n / n falls by 36 Hz/h
    OvertoneChoice three;
    three.several = true;
    three.harmonics = {1, 3, 5};
    three.average = 1;
    three.stability.window_s = 6.0;  // 0.1 min
    w.set_overtone_choice(three);
    start_measurement(w);
    ASSERT_TRUE(tick_until(w, [&] { return every_harmonic(w, StabilityVerdict::unstable); }));
    MainWindowProbe(w).tick();
    settle();
    const Ui_Info& info = w.info_window().ui3;
    EXPECT_TRUE(info.lstability->isVisible());
    for (int n : {1, 3, 5})
        EXPECT_TRUE(info.lstability->text().contains(row_dot(StabilityPanel::red, n)));
    expect_placed(w, "baseline drifting");
    expect_information_in_sight(w, "baseline drifting");
    shoot(w, "baseline-drifting");

    instrument->set_mass_rate(0.0);
    ASSERT_TRUE(tick_until(w, [&] { return every_harmonic(w, StabilityVerdict::stable); }));
    MainWindowProbe(w).tick();
    settle();
    for (int n : {1, 3, 5})
        EXPECT_TRUE(info.lstability->text().contains(row_dot(StabilityPanel::green, n)));
    expect_placed(w, "baseline stable");
    expect_information_in_sight(w, "baseline stable");
    shoot(w, "baseline-stable");
    w.stop();
}
