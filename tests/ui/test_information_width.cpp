// The information window at the width it opens at, with the widest rows a run of several
// overtones brings: five harmonics of a heavy film under a liquid, the baseline after a
// step (figures with exponents) in each verdict, the film solved and not, the Sauerbrey
// verdict with every reason. Every column and line stays inside the window, since the rows
// scroll up and down only.
//
// With LUNARO_DESKTOP_SHOTS set, each state goes there as a PNG of the window.
#include "informationRows.h"
#include "ui/appWindows.h"
#include "ui/filmDisplay.h"
#include "ui/filmSolutionPanel.h"
#include "ui/overtoneInformation.h"
#include "ui/stabilityPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The widest figures each column shows: 45 MHz, and against a reference taken under a
// thick film in a liquid, the shifts of its removal (Δf/n up, D and the mass down).
CombinedReading widest_reading(StabilityVerdict verdict, bool film_solved) {
    CombinedReading r;
    for (int n : {1, 3, 5, 7, 9}) {
        OvertoneRowValues v;
        v.harmonic = n;
        v.frequency_hz = 4994999.9 * n - 99999.9;
        v.dissipation = 999.99e-6;
        v.normalised_shift_hz = 9999.99;
        v.dissipation_shift = -999.999e-6;
        v.areal_mass_ng_per_cm2 = -99999.9;
        r.values.push_back(v);

        HarmonicStability s;
        s.harmonic = n;
        s.verdict = verdict;
        s.drift_hz_per_h = -8870713.23;
        s.drift_se_hz_per_h = 227387.19;
        s.noise_hz = -999.999;
        s.drift_d_per_h = -8.8e-3;
        s.noise_d = 999.999e-6;
        r.stability.push_back(s);
    }
    r.stability_window_s = 600.0;
    r.stability_limits = StabilityLimits::liquid();
    if (film_solved) {
        FilmFigures f;
        f.areal_mass_um_g_per_cm3 = -999.9;
        f.areal_mass_sigma_um_g_per_cm3 = 99.9;
        f.areal_mass_ng_per_cm2 = -99999.9;
        f.thickness_nm = -9999.99;
        f.modulus_density_pa_g_per_cm3 = -1.23e9;
        f.modulus_density_sigma_pa_g_per_cm3 = 1.23e8;
        f.storage_modulus_pa = -1.23e9;
        f.loss_modulus_pa = -1.23e9;
        f.phase_deg = -89.99;
        f.phase_sigma_deg = 12.3;
        r.film = f;
        r.film_status = "solved";
    } else {
        r.film_status = "not solved: no solution within the bounds";
    }
    return r;
}

void shoot(QWidget& window, const std::string& name) {
    const char* dir = std::getenv("LUNARO_DESKTOP_SHOTS");
    if (!dir) return;
    window.grab().save(QString::fromUtf8(dir) + "/information-" + QString::fromStdString(name) +
                       ".png");
}

}  // namespace

TEST(InformationWidth, TheWidestRowsOfEachStateStayInsideTheWindowAtItsOpeningWidth) {
    InfoWindow window;
    window.show();
    QApplication::processEvents();
    Ui_Info& ui = window.ui3;

    // The widest film rows under a liquid: every reason of the verdict, the liquid's rows.
    PhysicsSettings physics;
    physics.film.electrode_area_cm2 = 0.196;
    physics.liquid = NewtonianLiquid::water_20c();
    std::vector<OvertoneShift> shifts;
    for (int n : {1, 3, 5, 7, 9}) shifts.push_back({n, -9999.99 * n, 999.999e-6, 9999.99 * n});
    FilmView film = FilmDisplay::view(4995000.0, shifts, physics);
    ValidityReport every_reason;
    every_reason.bandwidth_ratio_exceeded = true;
    every_reason.overtones_disagree = true;
    every_reason.shift_too_large = true;
    film.validity = "<font color=#000000 > Sauerbrey: </font>" + FilmDisplay::verdict(every_reason);
    for (auto [label, text] : {std::pair{ui.lmass, film.areal_mass},
                               {ui.lthickness, film.thickness},
                               {ui.ltotal, *film.total_mass},
                               {ui.lsauerbrey, film.validity},
                               {ui.lliquidf, *film.liquid_frequency},
                               {ui.lliquidd, *film.liquid_dissipation}}) {
        label->setText(QString::fromStdString(text));
        label->show();
    }
    ui.lfilm->show();

    const FilmAnalysis analysis{*SolutionHarmonics::parse("3.5_3"), ModulusModel::power_law};
    const struct {
        const char* state;
        bool values;
        StabilityVerdict verdict;
        bool film_solved;
    } states[] = {
        {"warming-up", false, StabilityVerdict::settling, false},
        {"settling-not-solved", true, StabilityVerdict::settling, false},
        {"stable-solved", true, StabilityVerdict::stable, true},
        {"unstable-solved", true, StabilityVerdict::unstable, true},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        const CombinedReading reading = widest_reading(s.verdict, s.film_solved);
        ui.lovertones->setText(QString::fromStdString(
            OvertoneInformation::text({1, 3, 5, 7, 9}, s.values ? &reading.values : nullptr)));
        ui.lovertones->show();
        StabilityPanel::show(ui.lstability, reading);
        FilmSolutionPanel::show(ui.lviscoelastic, reading, analysis);
        QApplication::processEvents();
        EXPECT_EQ(informationRows::cut(ui), "");
        shoot(window, s.state);
    }
    // At the least width the window can be made, the tables wrap their cells rather than
    // reach past its edge, to be looked at.
    window.resize(window.minimumSize());
    QApplication::processEvents();
    shoot(window, "minimum");
    EXPECT_LE(ui.rowsWidget->width(), ui.scrollArea->viewport()->width());
}
