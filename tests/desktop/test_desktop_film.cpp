// A run of several overtones that solves its rows for a viscoelastic film, on this
// program's X server at each screen size: the film section says why a row is not solved,
// then shows the soft film once it is loaded, and the ΔD–Δf/n tab shows each harmonic's
// points; the windows stay on the screen and apart throughout.
//
// With LUNARO_DESKTOP_SHOTS set to a directory, each state is saved there as a picture of
// the whole screen, to be looked at.
#include "desktopFixture.h"
#include "ui/fingerprintPlot.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

// The information window's rows scroll: the film rows are brought into view first.
void shoot(const MainWindow& w, const char* state) {
    DesktopFixture::save_screen_showing(w, w.info_window().ui3.lviscoelastic, state);
}

}  // namespace

class DesktopFilm : public DesktopFixture {};

TEST_F(DesktopFilm, TheFilmSectionAndTheFingerprintOfASoftFilm) {
    QDir().mkpath(Constants::csv_export_path);
    MainWindow w(context());
    calibrate(w);
    OvertoneChoice three;
    three.several = true;
    three.harmonics = {1, 3, 5};
    three.average = 1;
    w.set_overtone_choice(three);
    w.set_film_model({FilmModelForm::Model::power_law, *SolutionHarmonics::parse("3.5_3")});
    start_measurement(w);
    const Ui_Info& info = w.info_window().ui3;
    // Against the first row the shifts are noise: no film solves them.
    ASSERT_TRUE(tick_until(w, [&] {
        const auto c = w.worker().latest_combined();
        return c && !c->film_status.empty() && info.lviscoelastic->isVisible();
    }));
    settle();
    EXPECT_TRUE(info.lviscoelastic->text().contains("not solved: "))
        << info.lviscoelastic->text().toStdString();
    expect_placed(w, "film not solved");
    shoot(w, "film-not-solved");

    // 200 nm at 1 g/cm³, G' = 2 MPa and G'' = 1 MPa at n = 3, a power law in n.
    ViscoelasticFilm soft{20000.0, 1000.0, {2e6, 1e6}};
    soft.modulus_exponent = std::arg(soft.shear_modulus_pa) / (M_PI / 2);
    CrystalLoad load;
    load.soft_film = soft;
    instrument->set_load(load);
    ASSERT_TRUE(tick_until(w, [&] {
        const auto c = w.worker().latest_combined();
        return c && c->film_status == "solved" && std::isfinite(c->film->phase_sigma_deg);
    }));
    MainWindowProbe(w).tick();
    settle();
    EXPECT_TRUE(info.lviscoelastic->text().contains("Thickness"))
        << info.lviscoelastic->text().toStdString();
    expect_placed(w, "film solved");
    shoot(w, "film-solved");

    Ui_Plots& plots = w.plots_window().ui2;
    plots.lowerTabs->setCurrentWidget(plots.pltF);
    ASSERT_TRUE(tick_until(w, [&] {
        for (const QCPCurve* c : w.fingerprint_plot().curves())
            if (c->data()->size() < 2) return false;
        return true;
    }));
    settle();
    expect_placed(w, "fingerprint");
    shoot(w, "fingerprint");
    w.stop();
}
