// The viscoelastic film in the windows: the film model of the constants dialog, kept in the
// settings file, and the information window's rows of a combined row's film.
#include "controllerFixture.h"
#include "ui/filmModelForm.h"
#include "ui/filmSolutionPanel.h"
#include "ui/fingerprintPlot.h"
#include "ui/htmlTable.h"
#include "ui/physicsDialog.h"
#include "ui/plotStyle.h"
#include "ui/userSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using ::testing::HasSubstr;
using Model = FilmModelForm::Model;

// The parsed solution is dereferenced unchecked, so the text must be one that
// SolutionHarmonics::parse accepts.
FilmModelForm::Choice choice(Model model, const char* solution) {
    return {model, *SolutionHarmonics::parse(solution)};
}

}  // namespace

// ------------------------------------------------------------------ the choice

TEST(FilmModelForm, EachChoiceIsTheAnalysisARunGetsAndBack) {
    // An empty analysed marks the choice that needs no viscoelastic analysis. The power law and
    // Voigt each come with two solutions, so a conversion that kept the model but fell back to one
    // fixed solution would fail.
    const struct {
        Model model;
        const char* solution;
        std::optional<ModulusModel> analysed;
    } cases[] = {
        {Model::sauerbrey, "3.5_3", std::nullopt},
        {Model::power_law, "3.5_3", ModulusModel::power_law},
        {Model::power_law, "1.3_3", ModulusModel::power_law},
        {Model::voigt, "5.7_5", ModulusModel::voigt},
        {Model::voigt, "3.5_5", ModulusModel::voigt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FilmModelForm::key(c.model)) + " " + c.solution);
        const auto analysis = FilmModelForm::analysis(choice(c.model, c.solution));
        ASSERT_EQ(analysis.has_value(), c.analysed.has_value());
        // Sauerbrey ends here: with no analysis there is nothing to convert back. The assertion
        // before has already settled that both sides agree, so the dereferences below have a
        // value.
        if (!analysis) continue;
        EXPECT_EQ(analysis->model, *c.analysed);
        EXPECT_EQ(analysis->solution.name(), c.solution);
        const FilmModelForm::Choice back = FilmModelForm::choice(analysis);
        EXPECT_EQ(back.model, c.model);
        EXPECT_EQ(back.solution.name(), c.solution);
        // The settings file's texts give the same choice.
        const FilmModelForm::Choice read =
            FilmModelForm::read(std::string(FilmModelForm::key(c.model)), c.solution);
        EXPECT_EQ(read.model, c.model);
        EXPECT_EQ(read.solution.name(), c.solution);
    }
    // The dialog offers the literature's usual solutions.
    const auto names = FilmModelForm::solution_names();
    // Each wanted name is searched for by itself, so the dialog may offer more solutions and in
    // another order. The model keys below are compared as a whole list, order included.
    for (const char* wanted : {"3.5_3", "3.5_5", "1.3_3", "5.7_5"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    EXPECT_EQ(FilmModelForm::model_key_list(),
              (std::vector<std::string>{"sauerbrey", "sla", "voigt"}))
        << "the command line's --film-model names";
}

// Gives each test a temporary directory for its settings files and captures the console, where the
// reports about unknown texts are looked for.
class FilmModelFile : public ::testing::Test {
  protected:
    // The number keeps the files apart: 0 is the round trip's file, and the hand-written cases
    // count from 1, so no case reads what another one left.
    std::string path(int n = 0) const {
        return (dir.path() / ("lunaro." + std::to_string(n) + ".conf")).string();
    }
    testsupport::TempDir dir;
    ConsoleCapture console;
};

TEST_F(FilmModelFile, TheModelComesBackAndUnknownTextsAreReportedAndIgnored) {
    UserChoices saved;
    saved.film_model = "voigt";
    saved.film_solution = "5.7_5";
    // Saving and loading go through two separate UserSettings objects, so the values can only come
    // back by way of the file.
    ASSERT_TRUE(UserSettings(path()).save(saved));
    const UserChoices loaded = UserSettings(path()).load();
    EXPECT_EQ(loaded.film_model, "voigt");
    EXPECT_EQ(loaded.film_solution, "5.7_5");

    // The two keys stand or fall separately: with "kelvin" the model is dropped but 3.5_5 is kept,
    // and with "3.3_3" or "thick" the solution is dropped but sla is kept.
    const struct {
        const char* text;
        bool model_kept, solution_kept;
    } cases[] = {
        {"[physics]\nfilm_model=kelvin\nfilm_solution=3.5_5\n", false, true},
        {"[physics]\nfilm_model=sla\nfilm_solution=3.3_3\n", true, false},
        {"[physics]\nfilm_model=sla\nfilm_solution=thick\n", true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::write_file(path(++n), c.text);
        // Without this a report from an earlier case would satisfy the console check of a later
        // one.
        console.clear();
        const UserChoices u = UserSettings(path(n)).load();
        EXPECT_EQ(u.film_model.has_value(), c.model_kept);
        EXPECT_EQ(u.film_solution.has_value(), c.solution_kept);
        // The text looked for is the common start of both keys, so it matches whichever of the two
        // was refused.
        EXPECT_THAT(console.text(), HasSubstr("physics/film_"));
    }
}

namespace {

class FilmModelDialog : public ControllerFixture {
  protected:
    std::string file() const { return (dir.path() / "lunaro.conf").string(); }

    // Goes through the window's own edit_physics and takes the dialog the window then holds. The
    // test calls this again after each closing instead of using the earlier reference.
    static PhysicsDialog& open(MainWindow& w) {
        w.edit_physics();
        PhysicsDialog* dialog = w.physics_dialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    static void press(const PhysicsDialog& d, QDialogButtonBox::StandardButton button) {
        // Clicks the real button, so the dialog's own handling of OK or Cancel runs, with its
        // checks and the saving.
        d.widgets().buttons->button(button)->click();
    }
};

}  // namespace

TEST_F(FilmModelDialog, OkTakesTheModelIntoTheControllerAndTheFileCancelDoesNot) {
    MainWindow w(context());
    w.remember_in(file());
    PhysicsDialog& first = open(w);
    const auto& ui = first.widgets();
    // The combo box index is compared with the enum's value, so the entries must stand in the
    // order of FilmModelForm::Model.
    EXPECT_EQ(ui.film_model->currentIndex(), int(Model::sauerbrey)) << "the default";
    EXPECT_FALSE(ui.film_solution->isEnabled()) << "Sauerbrey fits no harmonics";
    EXPECT_EQ(ui.film_note->text(), PhysicsDialog::film_note);
    ui.film_model->setCurrentIndex(int(Model::voigt));
    EXPECT_TRUE(ui.film_solution->isEnabled());
    ui.film_solution->setCurrentText("5.7_5");
    press(first, QDialogButtonBox::Ok);
    EXPECT_EQ(w.film_model().model, Model::voigt);
    EXPECT_EQ(w.film_model().solution.name(), "5.7_5");
    // The file is read while the window is still open, so OK itself has to write it, not the end
    // of the session.
    const UserChoices saved = UserSettings(file()).load();
    EXPECT_EQ(saved.film_model, "voigt");
    EXPECT_EQ(saved.film_solution, "5.7_5");
    EXPECT_EQ(w.choices().film_model, "voigt");

    // Reopened it shows the choice; Cancel leaves it.
    PhysicsDialog& again = open(w);
    EXPECT_EQ(again.widgets().film_model->currentIndex(), int(Model::voigt));
    EXPECT_EQ(again.widgets().film_solution->currentText(), "5.7_5");
    // The model is changed before Cancel so that finding Voigt afterwards proves the edit was
    // dropped.
    again.widgets().film_model->setCurrentIndex(int(Model::power_law));
    press(again, QDialogButtonBox::Cancel);
    EXPECT_EQ(w.film_model().model, Model::voigt);

    // A refused constant refuses the whole OK, the model with it.
    QPointer<PhysicsDialog> refused = &open(w);
    refused->widgets().film_model->setCurrentIndex(int(Model::power_law));
    // The model chosen above is valid by itself; only this impedance is refused. Voigt must
    // survive, since a half-taken OK would leave the power law in the controller.
    refused->widgets().quartz_impedance->setText("1");
    press(*refused, QDialogButtonBox::Ok);
    // A QPointer turns null when its dialog is deleted, so this checks that the refused dialog
    // still exists and is open before the test goes on using it.
    ASSERT_TRUE(refused && refused->isVisible());
    EXPECT_EQ(w.film_model().model, Model::voigt);
    // Restore Defaults goes back to Sauerbrey, taken with OK.
    refused->widgets().buttons->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_EQ(refused->widgets().film_model->currentIndex(), int(Model::sauerbrey));
    // The same dialog was refused with an impedance of "1", so this OK only passes if the defaults
    // replaced the constants as well as the model.
    press(*refused, QDialogButtonBox::Ok);
    EXPECT_EQ(w.film_model().model, Model::sauerbrey);
    EXPECT_EQ(UserSettings(file()).load().film_model, "sauerbrey");

    // The saved choice is the next session's.
    MainWindow next(context());
    UserChoices c;
    // "sla" is the settings text of Model::power_law. It differs from the Sauerbrey just saved and
    // from the default, so the result can only come from apply.
    c.film_model = "sla";
    c.film_solution = "1.3_3";
    next.apply(c);
    EXPECT_EQ(next.film_model().model, Model::power_law);
    EXPECT_EQ(next.film_model().solution.name(), "1.3_3");
}

// ------------------------------------------------------------------ the film rows

namespace {

FilmAnalysis power_law_3_5_3() {
    return *FilmModelForm::analysis(choice(Model::power_law, "3.5_3"));
}

// The figures agree with each other at a density of 1 g/cm³: 1.25 µm·g/cm³ is 125000 ng/cm² and
// 1250 nm thick, and 1.234e8 at 45.25° splits into about 8.7e7 storage and 8.8e7 loss.
CombinedReading solved_row() {
    CombinedReading r;
    FilmFigures f{};
    f.areal_mass_um_g_per_cm3 = 1.25;
    f.areal_mass_ng_per_cm2 = 125000.0;
    f.thickness_nm = 1250.0;
    f.modulus_density_pa_g_per_cm3 = 1.234e8;
    f.storage_modulus_pa = 8.7e7;
    f.loss_modulus_pa = 8.8e7;
    f.phase_deg = 45.25;
    f.areal_mass_sigma_um_g_per_cm3 = 0.0125;  // 1 %
    f.modulus_density_sigma_pa_g_per_cm3 = 2.5e6;
    f.phase_sigma_deg = 0.31;
    r.film = f;
    r.film_status = "solved";
    return r;
}

}  // namespace

TEST(FilmSolutionPanel, ASolvedRowShowsEachValueWithItsUncertainty) {
    const QString html =
        QString::fromStdString(FilmSolutionPanel::text(solved_row(), power_law_3_5_3()));
    EXPECT_TRUE(html.contains("Viscoelastic film (power law, 3.5_3)")) << html.toStdString();
    const auto tables = HtmlTable::read_all(html);
    ASSERT_EQ(tables.size(), 1u);
    const HtmlTable::Grid& g = tables.front();
    ASSERT_EQ(g.size(), 6u);
    // Joins a row's trimmed cells with bars, so an empty uncertainty cell shows up as two spaces
    // between two bars, as in the modulus rows below.
    const auto cells = [&](int row) {
        QStringList out;
        for (const QString& c : g[std::size_t(row)]) out << c.trimmed();
        return out.join(" | ").toStdString();
    };
    // dρ's 1 % goes to the thickness too: the density is the user's.
    EXPECT_THAT(cells(0), HasSubstr("125000.0 | ± 1250 | ng/cm²"));
    // 0.0125 of 1.25 is 1 %, which makes 1250 of the 125000 ng/cm² and 12.5 of the 1250 nm, shown
    // as 12.
    EXPECT_THAT(cells(1), HasSubstr("1250.00 | ± 12 | nm"));
    EXPECT_THAT(cells(2), HasSubstr("1.23e+08 | ± 2.50e+06 | Pa·g/cm³"));
    EXPECT_THAT(cells(3), HasSubstr("8.70e+07 |  | Pa"));
    EXPECT_THAT(cells(4), HasSubstr("8.80e+07 |  | Pa"));
    EXPECT_THAT(cells(5), HasSubstr("45.25 | ± 0.31 | °"));
    // A quiet run's tiny 1σ keeps its digits.
    CombinedReading quiet = solved_row();
    // 2.1e-7 of 1.25 is 1.68e-7, and that share of 1250 nm is 0.00021 nm. With the fixed digits of
    // a larger uncertainty it would read as zero.
    quiet.film->areal_mass_sigma_um_g_per_cm3 = 2.1e-7;
    const QString quiet_html =
        QString::fromStdString(FilmSolutionPanel::text(quiet, power_law_3_5_3()));
    EXPECT_TRUE(quiet_html.contains("± 0.00021")) << quiet_html.toStdString();

    // While the noise of the shifts is not known there is no ± to show.
    CombinedReading early = solved_row();
    // All three uncertainties are cleared, because a single ± left in any row would fail the
    // search below.
    early.film->areal_mass_sigma_um_g_per_cm3 = NAN;
    early.film->phase_sigma_deg = NAN;
    early.film->modulus_density_sigma_pa_g_per_cm3 = NAN;
    const QString no_noise =
        QString::fromStdString(FilmSolutionPanel::text(early, power_law_3_5_3()));
    EXPECT_FALSE(no_noise.contains("±")) << no_noise.toStdString();
    EXPECT_TRUE(no_noise.contains("125000.0"));
}

TEST(FilmSolutionPanel, AnUnsolvedRowSaysWhyAndShowsNoNumbers) {
    for (const char* status :
         {"not solved: too few harmonics (the 3.5_3 solution needs n = 3, 5)",
          "not solved: no solution within the bounds", "not solved: φ at 90°"}) {
        SCOPED_TRACE(status);
        // The film's figures stay filled in and only the status changes, so the panel has to
        // decide by the status and not by whether a film is present.
        CombinedReading r = solved_row();
        r.film_status = status;
        const QString html = QString::fromStdString(FilmSolutionPanel::text(r, power_law_3_5_3()));
        EXPECT_TRUE(html.contains(QString::fromUtf8(status))) << html.toStdString();
        EXPECT_FALSE(html.contains("125000")) << "an unsolved row's numbers are not shown";
        EXPECT_TRUE(HtmlTable::read_all(html).empty());
    }
}

TEST(FilmSolutionPanel, HiddenWithoutAnalysisOrRow) {
    QLabel label;
    // Shown first, so that the hidden state below is the panel's doing. The last call then has to
    // bring the label back.
    label.show();
    FilmSolutionPanel::show(&label, solved_row(), std::nullopt);
    EXPECT_TRUE(label.isHidden()) << "a Sauerbrey run has no viscoelastic rows";
    FilmSolutionPanel::show(&label, std::nullopt, power_law_3_5_3());
    EXPECT_TRUE(label.isHidden()) << "before the first combined row";
    FilmSolutionPanel::show(&label, solved_row(), power_law_3_5_3());
    EXPECT_FALSE(label.isHidden());
    EXPECT_GT(label.minimumHeight(), 6 * label.fontMetrics().height())
        << "room for the caption and six rows";
}

// ------------------------------------------------------------------ the fingerprint

TEST(FingerprintPlot, EachHarmonicsPointsAreItsDissipationAgainstItsNormalisedShift) {
    QCustomPlot widget;
    FingerprintPlot plot(&widget);
    plot.start({3, 5});
    ASSERT_EQ(plot.curves().size(), 2u);
    EXPECT_EQ(plot.curves()[0]->pen().color(), PlotStyle::overtone_colour(3));
    EXPECT_EQ(plot.curves()[1]->pen().color(), PlotStyle::overtone_colour(5));

    OvertonePlotData data;
    OvertonePlotData::Track n3;
    n3.harmonic = 3;
    // Newest first, a NaN where the history is unfilled.
    n3.time = {4e6, 3e6, 2e6, 1e6};
    // Against 15 MHz the shifts are -90 and -60 Hz, so -Δf/3 gives 30 and 20 Hz. The third sample
    // is NaN and the last, at 1e6, lies before shown_after, which leaves two points.
    n3.frequency = {15e6 - 90.0, 15e6 - 60.0, NAN, 15e6};
    n3.dissipation = {4e-6, 3e-6, 2e-6, 1e-6};
    n3.reference_frequency = 15e6;
    n3.reference_dissipation = 1e-6;
    OvertonePlotData::Track n5 = n3;
    n5.harmonic = 5;
    // Divided by 5 these give 20, 10 and 5 Hz; the sample at 1e6 is cut by shown_after. Times and
    // dissipations are those copied from the third harmonic.
    n5.frequency = {25e6 - 100.0, 25e6 - 50.0, 25e6 - 25.0, 25e6};
    n5.reference_frequency = 25e6;
    OvertonePlotData::Track unreferenced = n5;
    data.tracks = {n3, n5};
    data.shown_after = 1.5e6;  // Clear Plots after the first sample
    plot.show(data);

    // QCPCurve keeps its data sorted by the curve parameter, not by the key, so this reads the
    // points in the order in which the line is drawn.
    const auto points = [](const QCPCurve* c) {
        std::vector<std::pair<double, double>> out;
        for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it)
            out.emplace_back(it->key, it->value);
        return out;
    };
    using P = std::vector<std::pair<double, double>>;
    // Oldest first: −Δf/n in Hz, ΔD as measured (the axis shows it in 1e-06).
    const P p3 = points(plot.curves()[0]);
    ASSERT_EQ(p3.size(), 2u) << "the NaN sample and the cleared one are left out";
    EXPECT_DOUBLE_EQ(p3[0].first, 20.0);
    EXPECT_NEAR(p3[0].second, 2e-6, 1e-18);
    EXPECT_DOUBLE_EQ(p3[1].first, 30.0);
    EXPECT_NEAR(p3[1].second, 3e-6, 1e-18);
    const P p5 = points(plot.curves()[1]);
    ASSERT_EQ(p5.size(), 3u);
    EXPECT_DOUBLE_EQ(p5[0].first, 5.0);
    EXPECT_DOUBLE_EQ(p5[2].first, 20.0);
    // The ranges must reach the largest values of both curves: 30 Hz from the third harmonic, and
    // 3e-6, which is 4e-6 less the reference's 1e-6.
    EXPECT_TRUE(plot.rect()->axis(QCPAxis::atBottom)->range().contains(30.0));
    EXPECT_TRUE(plot.rect()->axis(QCPAxis::atLeft)->range().contains(3e-6));

    // Without a reference there is nothing to set against it; a new run starts empty.
    unreferenced.reference_frequency = NAN;
    data.tracks = {n3, unreferenced};
    plot.show(data);
    // This curve held three points from the show before, so they have to be removed, not just left
    // without additions.
    EXPECT_TRUE(points(plot.curves()[1]).empty());
    plot.start({1, 3, 5});
    ASSERT_EQ(plot.curves().size(), 3u);
    // Three and not five: the two curves of the earlier start must be gone from the widget too,
    // not only from the plot's own list.
    EXPECT_EQ(widget.plottableCount(), 3);
    for (const QCPCurve* c : plot.curves()) EXPECT_TRUE(c->data()->isEmpty());
}
