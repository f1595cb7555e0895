// The information window at the width it opens at, on this program's X server at each
// screen size: every column of its tables and every line of its film rows is inside the
// window in every state a run brings (idle, one resonance with the film and liquid rows,
// several overtones warming up, with values, with the film solved and not, the baseline
// settling and unstable), so that nothing is cut at the right edge, where the rows cannot
// be scrolled to.
//
// With LUNARO_DESKTOP_SHOTS set to a directory, each state is saved there as a picture of
// the whole screen, and the information window at its minimum and at a large size too.
#include "desktopFixture.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

void shoot(const std::string& state) {
    DesktopFixture::save_screen("info-" + state);
}

}  // namespace

class DesktopInformation : public DesktopFixture {
  protected:
    void look(const MainWindow& w, const std::string& state) {
        settle();
        QApplication::processEvents();
        expect_information_in_sight(w, state);
        shoot(state);
    }
};

TEST_F(DesktopInformation, EveryColumnAndLineFitsTheWindowInEveryState) {
    QDir().mkpath(Constants::csv_export_path);
    MainWindow w(context());
    const QSize opened = w.info_window().size();
    look(w, "1-idle");
    calibrate(w);

    // One resonance under water with an electrode area: every film row, the liquid's too,
    // and under the liquid the red verdict with its reasons.
    PhysicsSettings physics;
    physics.film.electrode_area_cm2 = 0.196;
    physics.liquid = NewtonianLiquid::water_20c();
    w.set_physics_settings(physics);
    monitor(w);
    w.reference();
    CrystalLoad water;
    water.liquid = NewtonianLiquid::water_20c();
    instrument->set_load(water);
    const Ui_Info& info = w.info_window().ui3;
    ASSERT_TRUE(tick_until(w, [&] { return info.lsauerbrey->text().contains("does not apply"); }));
    look(w, "2-single-under-water");
    w.stop();
    instrument->set_load({});

    // Five overtones solved for a film, with a baseline window short enough to be whole
    // within the test.
    OvertoneChoice all;
    all.several = true;
    all.harmonics = {1, 3, 5, 7, 9};
    all.average = 1;
    all.stability.window_s = 6.0;
    w.set_overtone_choice(all);
    w.set_film_model({FilmModelForm::Model::power_law, *SolutionHarmonics::parse("3.5_3")});
    w.start();
    ASSERT_TRUE(w.run_active());
    MainWindowProbe(w).tick();
    look(w, "3-overtones-warming-up");
    ASSERT_TRUE(tick_until(w, [&] {
        const auto c = w.worker().latest_combined();
        return c && !c->film_status.empty() && info.lviscoelastic->isVisible() &&
               info.lstability->isVisible();
    }));
    look(w, "4-overtones-values-film-not-solved");

    // A soft film in air after the reference: the film solves, the verdict is red, and
    // the baseline is unsettled by the step.
    w.stop();
    physics.liquid.reset();
    w.set_physics_settings(physics);
    instrument->set_load({});
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    w.reference();
    ViscoelasticFilm soft{20000.0, 1000.0, {2e6, 1e6}};
    soft.modulus_exponent = std::arg(soft.shear_modulus_pa) / (M_PI / 2);
    CrystalLoad load;
    load.soft_film = soft;
    instrument->set_load(load);
    ASSERT_TRUE(tick_until(w, [&] {
        const auto c = w.worker().latest_combined();
        return c && c->film_status == "solved" && info.lsauerbrey->isVisible();
    }));
    MainWindowProbe(w).tick();
    look(w, "5-overtones-film-solved-after-a-step");

    // The window as the user may make it: its least size and a large one, to be looked at.
    QMainWindow& window = w.info_window();
    window.resize(window.minimumSize());
    settle();
    shoot("6-minimum-size");
    window.resize(760, opened.height());
    settle();
    shoot("7-large");
    window.resize(opened);
    settle();
    w.stop();
}
