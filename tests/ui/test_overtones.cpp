// Runs that track several overtones, as the windows offer them: the choice and its dialog,
// the texts of the information window, the remembered choice, and a whole run against the
// simulated K-5 (plots, table, reference).
#include "controllerFixture.h"
#include "core/temperatureCalibrationFile.h"
#include "ui/fingerprintPlot.h"
#include "ui/overtoneChoice.h"
#include "ui/overtoneDialog.h"
#include "ui/overtoneInformation.h"
#include "ui/stabilityChoice.h"
#include "ui/stabilityPanel.h"
#include "ui/userSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

using ::testing::HasSubstr;

// Tests a choice of several harmonics from its rules up to a whole run. Calibration peaks, listed
// highest first, become resonances in ascending order, and the chosen harmonics are matched
// against those to give row indexes, button text and dialog boxes. A settings file carries the
// same choice from one window to the next. The run tests depend on order: calibrate, switch to the
// serial source, choose in the dialog, start, then tick until the combined rows they wait for have
// come.
const std::vector<std::string> five_highest_first = {"44955000.0", "34965000.0", "24975000.0",
                                                     "14985000.0", "4995000.0"};
// The harmonic follows from the ratio to the lowest peak: 29970000 / 9990000 = 3 and 49950000 /
// 9990000 = 5. This crystal therefore ends at 5, where the list above reaches 9.
const std::vector<std::string> three_highest_first = {"49950000.0", "29970000.0", "9990000.0"};

TEST(OvertoneChoice, TracksTheChosenHarmonicsTheCalibrationOffers) {
    const auto five = OvertoneChoice::resonances(five_highest_first);
    ASSERT_EQ(five.size(), 5u);
    // The input order is turned round: the last string, 4995000.0, becomes entry 0, and the first,
    // 44955000.0, becomes entry 4 with harmonic 44955000 / 4995000 = 9.
    EXPECT_EQ(five[0].harmonic, 1);
    EXPECT_EQ(five[0].peak, "4995000.0");
    EXPECT_EQ(five[4].row, 4);
    EXPECT_EQ(five[4].harmonic, 9);
    EXPECT_EQ(five[4].peak, "44955000.0");
    const auto three = OvertoneChoice::resonances(three_highest_first);

    // A choice yields rows when several is set and at least two of its harmonics are on offer.
    // Harmonics the crystal lacks are dropped: 5, 7, 9 on the 10 MHz list leaves just 5, so no
    // rows, while 1, 5, 7 leaves 1 and 5, which are rows 0 and 2.
    const struct {
        const char* name;
        bool several;
        std::vector<int> harmonics;
        // A reference, so the cases share the two lists built above, which must outlive the table.
        const std::vector<OvertoneChoice::Resonance>& offered;
        // Indexes into the ascending list, not harmonics: 3 and 9 of five are rows 1 and 4. An
        // empty list goes with the invitation text on the button.
        std::vector<int> rows;
        std::string button;
    } cases[] = {
        {"1, 3, 5 of five", true, {1, 3, 5}, five, {0, 1, 2}, "n = 1, 3, 5 (N = 20)"},
        {"3 and 9 of five", true, {3, 9}, five, {1, 4}, "n = 3, 9 (N = 20)"},
        {"single resonance chosen", false, {1, 3, 5}, five, {}, OvertoneChoice::invitation},
        {"one harmonic is no several", true, {3}, five, {}, OvertoneChoice::invitation},
        {"a 10 MHz crystal has no seventh", true, {5, 7, 9}, three, {}, OvertoneChoice::invitation},
        {"what a 10 MHz crystal has", true, {1, 5, 7}, three, {0, 2}, "n = 1, 5 (N = 20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OvertoneChoice choice;
        choice.several = c.several;
        choice.harmonics = c.harmonics;
        choice.average = 20;
        EXPECT_EQ(choice.rows(c.offered), c.rows);
        EXPECT_EQ(choice.button_text(c.offered), c.button);
    }
}

TEST(OvertoneDialog, OffersEveryResonanceAndNeedsTwoTicks) {
    OvertoneChoice current;
    // One harmonic is enough to pre-tick a box but not to track, so the dialog has to open with
    // its track button disabled.
    current.harmonics = {3};
    current.average = 12;
    OvertoneDialog dialog(OvertoneChoice::resonances(five_highest_first), current);
    ASSERT_EQ(dialog.boxes().size(), 5u);
    EXPECT_EQ(dialog.boxes()[0]->text(), "n = 1    4995000.0 Hz");
    EXPECT_EQ(dialog.boxes()[4]->text(), "n = 9    44955000.0 Hz");
    // Boxes stand in ascending order, so harmonic n is at index (n - 1) / 2, and the preset 3 is
    // box 1.
    EXPECT_TRUE(dialog.boxes()[1]->isChecked());
    EXPECT_EQ(dialog.average()->value(), 12);
    EXPECT_EQ(dialog.average()->minimum(), 1);
    EXPECT_EQ(dialog.average()->maximum(), 50);
    EXPECT_FALSE(dialog.track_button()->isEnabled());

    // The second tick, n = 5, brings the count to two and enables the button without the dialog
    // being reopened.
    dialog.boxes()[2]->setChecked(true);
    EXPECT_TRUE(dialog.track_button()->isEnabled());
    dialog.average()->setValue(7);
    dialog.track_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The current choice left several untouched; pressing the track button is what sets it,
    // together with the ticked harmonics and N.
    EXPECT_TRUE(dialog.choice().several);
    EXPECT_EQ(dialog.choice().harmonics, (std::vector<int>{3, 5}));
    EXPECT_EQ(dialog.choice().average, 7);

    // Back to one resonance: the ticks are kept for the next time.
    OvertoneDialog again(OvertoneChoice::resonances(five_highest_first), dialog.choice());
    // The second dialog starts from the first one's result, so several goes from true to false
    // here while 3 and 5 stay in the list.
    again.single_button()->click();
    EXPECT_FALSE(again.choice().several);
    EXPECT_EQ(again.choice().harmonics, (std::vector<int>{3, 5}));
}

TEST(OvertoneDialog, TheBaselineChoicesGoWithTheOvertones) {
    OvertoneChoice current;
    current.harmonics = {1, 3};
    OvertoneDialog dialog(OvertoneChoice::resonances(five_highest_first), current);
    StabilityChoice* baseline = dialog.stability();
    ASSERT_NE(baseline, nullptr);
    EXPECT_FALSE(baseline->stable_reference()->isChecked());
    EXPECT_FALSE(baseline->drift_correction()->isChecked());
    EXPECT_EQ(baseline->minutes()->value(), StabilityChoice::default_minutes);
    EXPECT_EQ(baseline->window_minutes()->value(), 10);
    EXPECT_FALSE(baseline->compensation()->isChecked());
    baseline->stable_reference()->setChecked(true);
    baseline->minutes()->setValue(3);
    baseline->drift_correction()->setChecked(true);
    baseline->window_minutes()->setValue(20);
    baseline->compensation()->setChecked(true);
    // With LUNARO_DESKTOP_SHOTS set to a directory, the dialog as it is now goes there.
    if (const char* shots = std::getenv("LUNARO_DESKTOP_SHOTS"))
        dialog.grab().save(QString::fromUtf8(shots) + "/overtone_dialog_baseline.png");
    dialog.track_button()->click();
    EXPECT_EQ(dialog.choice().stability.auto_reference_s, 180.0);
    EXPECT_TRUE(dialog.choice().stability.drift_correction);
    EXPECT_EQ(dialog.choice().stability.window_s, 1200.0);
    EXPECT_TRUE(dialog.choice().temperature_compensation);

    // Shown again as chosen; unticked, the reference is the user's alone again.
    OvertoneDialog again(OvertoneChoice::resonances(five_highest_first), dialog.choice());
    EXPECT_TRUE(again.stability()->stable_reference()->isChecked());
    EXPECT_EQ(again.stability()->minutes()->value(), 3);
    EXPECT_EQ(again.stability()->window_minutes()->value(), 20);
    EXPECT_TRUE(again.stability()->compensation()->isChecked());
    again.stability()->stable_reference()->setChecked(false);
    again.stability()->compensation()->setChecked(false);
    again.track_button()->click();
    EXPECT_FALSE(again.choice().stability.auto_reference_s);
    EXPECT_TRUE(again.choice().stability.drift_correction);
    EXPECT_FALSE(again.choice().temperature_compensation);
    EXPECT_EQ(again.choice().stability.window_s, 1200.0);
}

TEST(OvertoneInformation, TableHasARowPerHarmonicWithItsValues) {
    const std::vector<int> harmonics = {1, 3, 5};
    const std::string empty = OvertoneInformation::text(harmonics, nullptr);
    EXPECT_EQ(QString::fromStdString(empty).count("<tr>"), 5);  // heading, units, three rows
    EXPECT_EQ(QString::fromStdString(empty).count(">&nbsp;-<"), 15);

    // A film of 177 ng/cm² moves every harmonic by about -10 Hz · n at 5 MHz.
    const SauerbreyRelation sauerbrey(4995000.0);
    std::vector<OvertoneRowValues> values;
    for (int n : {5, 1, 3}) {  // the table keeps its own order
        const double shift = sauerbrey.frequency_shift_of_ng_per_cm2(177.0, n) / n;
        values.push_back({n, 4995000.0 * n + shift * n, 2e-6 * n, shift, 1e-8,
                          sauerbrey.areal_mass_ng_per_cm2(shift, 1)});
    }
    const QString text = QString::fromStdString(OvertoneInformation::text(harmonics, &values));
    const QStringList rows = text.split("<tr>");
    ASSERT_EQ(rows.size(), 6);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const OvertoneRowValues& v = values[std::size_t((i + 1) % 3)];  // n = 1, 3, 5
        const QString row = rows[3 + i];
        EXPECT_TRUE(row.startsWith(QString("<td align=right>&nbsp;%1<").arg(v.harmonic)));
        EXPECT_TRUE(row.contains(
            QString::fromStdString(">&nbsp;" + NumberFormat::fixed(v.frequency_hz, 1) + "<")));
        // Every row of a column with the column's decimals, trailing zeros included.
        for (const std::string& shown : {NumberFormat::fixed(2.0 * v.harmonic, 2),  // D
                                         std::string("0.010")})                     // ΔD
            EXPECT_TRUE(row.contains(QString::fromStdString(">&nbsp;" + shown + "<"))) << shown;
        EXPECT_TRUE(row.contains(QString(">&nbsp;%1.00<").arg(2 * v.harmonic)));
        EXPECT_TRUE(row.contains(">&nbsp;177.0<"));  // its mass
    }
}

// A harmonic whose sweep failed in the latest cycle has no values in it: its row shows
// dashes, never the values of an earlier row.
TEST(OvertoneInformation, AHarmonicWithoutValuesShowsDashes) {
    // Harmonic 3 is left out, so the second entry belongs to the third row. Filling rows by
    // position instead of by harmonic would put the values of 5 into row 3.
    const std::vector<OvertoneRowValues> values{{1, 4995000.0, 2e-6, -1.0, 1e-8, 17.7},
                                                {5, 24975000.0, 1e-5, -1.0, 1e-8, 17.7}};
    const QStringList rows =
        QString::fromStdString(OvertoneInformation::text({1, 3, 5}, &values)).split("<tr>");
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[3].count(">&nbsp;-<"), 0);
    EXPECT_EQ(rows[4].count(">&nbsp;-<"), 5) << rows[4].toStdString();
    EXPECT_EQ(rows[5].count(">&nbsp;-<"), 0);
}

// Gives each test its own directory for the settings file and captures the console, where rejected
// settings are reported.
class OvertoneSettings : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    ConsoleCapture console;
    std::string path() const { return (dir.path() / "lunaro.conf").string(); }
};

TEST_F(OvertoneSettings, TheChoiceComesBackAndBadValuesAreIgnoredWithOneLine) {
    UserChoices c;
    c.several_overtones = true;
    c.overtones = std::vector<int>{1, 3, 5};
    c.overtone_average = 12;
    ASSERT_TRUE(UserSettings(path()).save(c));
    // The list is stored as harmonics separated by spaces, not as row indexes, so it can be
    // matched against whatever a later calibration offers.
    EXPECT_THAT(testsupport::read_file(path()), HasSubstr("overtones=1 3 5\n"));
    const UserChoices back = UserSettings(path()).load();
    EXPECT_EQ(back.several_overtones, true);
    EXPECT_EQ(back.overtones, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(back.overtone_average, 12);
    EXPECT_EQ(console.text(), "");

    // One bad line per case: an even harmonic, a duplicate, a harmonic above 9, a word, N just
    // outside 1 to 50 on both sides, and a flag that is not in the accepted form.
    const struct {
        const char* line;
        const char* key;
    } bad[] = {
        {"overtones=1 2", "controls/overtones"},
        {"overtones=3 3", "controls/overtones"},
        {"overtones=11", "controls/overtones"},
        {"overtones=one", "controls/overtones"},
        {"overtone_average=51", "controls/overtone_average"},
        {"overtone_average=0", "controls/overtone_average"},
        {"several_overtones=yes", "controls/several_overtones"},
    };
    int n = 0;
    for (const auto& b : bad) {
        SCOPED_TRACE(b.line);
        // A numbered file per case keeps the good file saved above, and the earlier cases, out of
        // this load.
        const std::string file = path() + "." + std::to_string(++n);
        testsupport::write_file(file,
                                std::string("[General]\nformat=1\n\n[controls]\n") + b.line + "\n");
        // Drops the previous case's warning; otherwise the count of one line below would fail from
        // the second case on.
        console.clear();
        const UserChoices loaded = UserSettings(file).load();
        // Asks whether the settings are present, not what they hold: a rejected line leaves its
        // setting unset rather than replaced by a default.
        EXPECT_FALSE(loaded.overtones || loaded.overtone_average || loaded.several_overtones);
        EXPECT_THAT(console.text(), HasSubstr(std::string("Warning: setting ") + b.key));
        const std::string printed = console.text();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
}

// Ticks the harmonics in the dialog the control window's button opens, sets N and tracks.
void choose_in_dialog(MainWindow& w, const std::vector<int>& harmonics, int average) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OvertoneDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        for (QCheckBox* box : dialog->boxes()) box->setChecked(false);
        for (int n : harmonics) dialog->boxes()[std::size_t(n / 2)]->setChecked(true);
        dialog->average()->setValue(average);
        dialog->stability()->drift_correction()->setChecked(true);
        dialog->track_button()->click();
    });
    w.controls_window().ui1.pButton_Overtones->click();
    EXPECT_TRUE(seen);
}

class OvertoneRuns : public SimulatedRunFixture {};

TEST_F(OvertoneRuns, ChosenOvertonesAreTrackedPlottedTabledAndReferredTogether) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    Ui_Info& info = w.info_window().ui3;
    calibrate(w);
    EXPECT_FALSE(ui.pButton_Overtones->isEnabled()) << "calibration mode";
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    ASSERT_TRUE(ui.pButton_Overtones->isEnabled());

    choose_in_dialog(w, {1, 3, 5}, 5);
    EXPECT_EQ(ui.pButton_Overtones->text(), "n = 1, 3, 5 (N = 5)");
    EXPECT_FALSE(ui.cBox_Speed->isEnabled()) << "its one resonance is not what runs";
    EXPECT_TRUE(ui.pButton_Start->isEnabled());

    w.start();
    ASSERT_TRUE(w.run_active());
    std::vector<int> tracked;
    for (const TrackedResonance& t : w.worker().tracked()) tracked.push_back(t.harmonic);
    EXPECT_EQ(tracked, (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(w.worker().stability().drift_correction) << "the dialog's baseline choice";
    EXPECT_FALSE(ui.pButton_Overtones->isEnabled());
    EXPECT_FALSE(ui.cBox_Speed->isEnabled());

    MainWindowProbe probe(w);
    PlotPanels& panels = probe.panels();
    ASSERT_EQ(panels.overtone_frequencies().size(), 3u);
    ASSERT_EQ(panels.overtone_dissipations().size(), 3u);
    ASSERT_NE(panels.overtone_legend(), nullptr);
    ASSERT_EQ(panels.overtone_legend()->itemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString name = QString("n = %1").arg(2 * i + 1);
        EXPECT_EQ(panels.overtone_frequencies()[std::size_t(i)]->name(), name);
        EXPECT_TRUE(panels.overtone_legend()->hasItemWithPlottable(
            panels.overtone_frequencies()[std::size_t(i)]));
        EXPECT_EQ(panels.overtone_dissipations()[std::size_t(i)]->pen().style(), Qt::DashLine);
        EXPECT_EQ(panels.overtone_dissipations()[std::size_t(i)]->pen().color(),
                  panels.overtone_frequencies()[std::size_t(i)]->pen().color());
    }
    EXPECT_TRUE(info.lovertones->isVisibleTo(&w.info_window()));
    EXPECT_FALSE(info.l7->isVisibleTo(&w.info_window()));

    // Monitoring: every overtone has a combined row, the table a row each.
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    ASSERT_TRUE(tick_until(w, [&] {
        for (QCPGraph* g : panels.overtone_frequencies())
            if (g->data()->size() < 2) return false;
        return true;
    }));
    EXPECT_EQ(info.lovertones->text().count("<tr>"), 5);  // heading, units, three rows
    for (const char* n : {">&nbsp;1<", ">&nbsp;3<", ">&nbsp;5<"})
        EXPECT_TRUE(info.lovertones->text().contains(n)) << n;
    // The baseline rows beside them: a whole window of 10 minutes is not there yet.
    EXPECT_TRUE(info.lstability->isVisibleTo(&w.info_window()));
    EXPECT_EQ(info.lstability->text().count(QString("<font color=") + StabilityPanel::amber), 4)
        << info.lstability->text().toStdString();  // the legend's and a row's each
    // The film rows show the film of the combined row, judged on every harmonic.
    EXPECT_FALSE(info.lmass->text().endsWith("-")) << info.lmass->text().toStdString();
    EXPECT_FALSE(info.lthickness->text().endsWith("-"));
    EXPECT_TRUE(info.lsauerbrey->text().contains("Sauerbrey"))
        << info.lsauerbrey->text().toStdString();
    EXPECT_FALSE(info.lsauerbrey->text().endsWith("-"));
    EXPECT_TRUE(ui.pButton_Reference->isEnabled());

    // The sweep plot shows the chosen harmonic's band.
    panels.show_sweep_of(2);
    probe.tick();
    ASSERT_FALSE(panels.amplitude()->data()->isEmpty());
    EXPECT_NEAR(panels.amplitude()->data()->at(0)->key, 24975000.0, 200000.0);
    panels.show_sweep_of(0);
    probe.tick();
    EXPECT_NEAR(panels.amplitude()->data()->at(0)->key, 4995000.0, 200000.0);

    // A film lands: every harmonic moves by about the same Δf/n against the first row.
    CrystalLoad film;
    film.film_ng_per_cm2 = 500.0;
    instrument->set_load(film);
    const auto moved = [&] {
        const auto c = w.worker().latest_combined();
        if (!c) return false;
        for (const OvertoneRowValues& v : c->values)
            if (v.normalised_shift_hz > -20.0) return false;
        return true;
    };
    ASSERT_TRUE(tick_until(w, moved));
    // The means of N sweeps settle on the film before the reference is taken.
    const auto settle = [&](int rows) {
        for (int i = 0; i < rows; ++i) {
            const auto before = w.worker().latest_combined()->timestamp;
            ASSERT_TRUE(tick_until(w, [&] {
                const auto c = w.worker().latest_combined();
                return c && c->timestamp > before;
            }));
        }
    };
    settle(12);

    // Set Reference: the latest row becomes every harmonic's reference at once.
    w.reference();
    const auto combined = w.worker().latest_combined();
    ASSERT_TRUE(combined);
    for (const OvertoneRowValues& v : combined->values)
        EXPECT_NEAR(v.normalised_shift_hz, 0.0, 1e-9) << "n = " << v.harmonic;
    const auto after = combined->timestamp;
    ASSERT_TRUE(tick_until(w, [&] {
        const auto c = w.worker().latest_combined();
        return c && c->timestamp > after;
    }));
    // The rows after it are against it: their measured f_n / n lies within the noise of the
    // reference's. (Their Δ columns also take off the drift line, which here has the film's
    // step in its window: by how much depends on the time the rows lie apart, which a tick
    // on a loaded machine stretches.)
    const auto referred = w.worker().latest_combined();
    ASSERT_EQ(referred->values.size(), combined->values.size());
    for (std::size_t i = 0; i < referred->values.size(); ++i) {
        const OvertoneRowValues& v = referred->values[i];
        const OvertoneRowValues& r = combined->values[i];
        ASSERT_EQ(v.harmonic, r.harmonic);
        EXPECT_LT(std::abs(v.frequency_hz - r.frequency_hz) / v.harmonic, 5.0)
            << "n = " << v.harmonic;
    }
    EXPECT_TRUE(info.inforef1->text().contains("set by the user"));

    // Reset: back to the run's first row, so the film shows again.
    w.reference();
    ASSERT_TRUE(tick_until(w, moved));
    EXPECT_TRUE(info.inforef1->text().contains("first row of the run"));

    w.stop();
    EXPECT_TRUE(ui.pButton_Start->isEnabled());
    EXPECT_TRUE(ui.pButton_Overtones->isEnabled());

    // The choice is remembered: the next program start shows and tracks the same.
    const std::string file = (dir.path() / "lunaro.conf").string();
    ASSERT_TRUE(UserSettings(file).save(w.choices()));
    MainWindow next(context());
    next.apply(UserSettings(file).load());
    EXPECT_EQ(next.controls_window().ui1.pButton_Overtones->text(), "n = 1, 3, 5 (N = 5)");
    EXPECT_EQ(next.overtone_choice().rows(OvertoneChoice::resonances(five_highest_first)),
              (std::vector<int>{0, 1, 2}));

    // Back to one resonance: the plots and the information window of a single run.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OvertoneDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        dialog->single_button()->click();
    });
    ui.pButton_Overtones->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(ui.pButton_Overtones->text(), OvertoneChoice::invitation);
    EXPECT_TRUE(ui.cBox_Speed->isEnabled());
    start_measurement(w);
    EXPECT_EQ(w.worker().tracked().size(), 1u);
    EXPECT_TRUE(panels.overtone_frequencies().empty());
    EXPECT_EQ(panels.overtone_legend(), nullptr);
    EXPECT_TRUE(panels.frequency()->visible());
    EXPECT_FALSE(info.lovertones->isVisibleTo(&w.info_window()));
    EXPECT_TRUE(info.l7->isVisibleTo(&w.info_window()));
    w.stop();
}

// Constants set with OK during a run of several overtones show at the next tick (the
// electrode area brings the Total Mass row), are recorded as a marker; a combined log that
// cannot be written turns the information bar red until the next START.
TEST_F(OvertoneRuns, ConstantsApplyAtOnceAndAFailedWriteIsShown) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    Ui_Info& info = w.info_window().ui3;
    calibrate(w);
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    choose_in_dialog(w, {1, 3}, 1);
    w.start();
    ASSERT_TRUE(w.run_active());
    const auto log = w.worker().combined_log_path();
    ASSERT_TRUE(log);
    // A directory in the log's place makes opening it as a file fail. The path is known once the
    // run has started, and the directory has to be there before the first combined row is written.
    std::filesystem::create_directories(*log);
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    MainWindowProbe(w).tick();
    EXPECT_FALSE(info.ltotal->isVisibleTo(&w.info_window())) << "no electrode area yet";
    EXPECT_TRUE(ui.infobar->text().contains("Data not saved: "))
        << ui.infobar->text().toStdString();
    EXPECT_TRUE(ui.infobar->text().contains("#ff0000"));

    // Works on a copy of the current constants, so the electrode area is the one value that
    // changes when the set is handed back.
    PhysicsSettings physics = w.physics_settings();
    physics.film.electrode_area_cm2 = 0.25;
    w.set_physics_settings(physics);
    MainWindowProbe(w).tick();
    EXPECT_TRUE(info.ltotal->isVisibleTo(&w.info_window())) << "the new area applies at once";
    EXPECT_EQ(w.worker().physics().film.electrode_area_cm2, 0.25);
    // Read before the stop, while the change of constants is still the newest marker.
    EXPECT_NE(w.worker().markers().back().text.find("electrode area 0.25 cm²"), std::string::npos)
        << w.worker().markers().back().text;
    w.stop();
    EXPECT_TRUE(ui.infobar->text().contains("Data not saved: ")) << "said after STOP too";
}

TEST_F(OvertoneRuns, TheFilmModelOfStartSolvesEveryRowAndSaysWhyNot) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    Ui_Info& info = w.info_window().ui3;
    calibrate(w);
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    // n = 1 and 3 tracked: the 3.5_3 solution lacks n = 5, and every row says so.
    choose_in_dialog(w, {1, 3}, 1);
    w.set_film_model({FilmModelForm::Model::power_law, *SolutionHarmonics::parse("3.5_3")});
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    MainWindowProbe(w).tick();
    const auto combined = w.worker().latest_combined();
    ASSERT_TRUE(combined->film) << "the run solves its rows";
    EXPECT_EQ(combined->film_status.rfind("not solved: too few harmonics", 0), 0u)
        << combined->film_status;
    EXPECT_TRUE(info.lviscoelastic->isVisibleTo(&w.info_window()));
    const QString text = info.lviscoelastic->text();
    EXPECT_TRUE(text.contains("Viscoelastic film (power law, 3.5_3)")) << text.toStdString();
    EXPECT_TRUE(text.contains("not solved: too few harmonics")) << text.toStdString();
    // The fingerprint's tab beside the history plot, drawn while it is shown.
    Ui_Plots& plots = w.plots_window().ui2;
    EXPECT_TRUE(plots.lowerTabs->tabBar()->isVisibleTo(&w.plots_window()));
    plots.lowerTabs->setCurrentWidget(plots.pltF);
    ASSERT_TRUE(tick_until(w, [&] {
        const auto& curves = w.fingerprint_plot().curves();
        return curves.size() == 2 && !curves[0]->data()->isEmpty();
    }));

    // A model chosen during the run is the next START's.
    w.set_film_model({FilmModelForm::Model::voigt, *SolutionHarmonics::parse("1.3_3")});
    MainWindowProbe(w).tick();
    EXPECT_TRUE(info.lviscoelastic->text().contains("(power law, 3.5_3)"));
    w.stop();

    // Sauerbrey: no viscoelastic rows.
    w.set_film_model({});
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    MainWindowProbe(w).tick();
    EXPECT_FALSE(w.worker().latest_combined()->film);
    EXPECT_FALSE(info.lviscoelastic->isVisibleTo(&w.info_window()));
    EXPECT_EQ(plots.lowerTabs->currentWidget(), plots.pltF) << "the user's tab stays";
    w.stop();
}

}  // namespace

namespace {

// A made-up calibration of the 5 MHz crystal: f_n / n falls by 2.5 Hz/K, D stays.
TemperatureCalibration linear_calibration() {
    TemperatureCalibration k;
    k.crystal = "@5MHz_QCM";
    k.min_c = 20.0;
    k.max_c = 30.0;
    for (int n : {1, 3, 5}) {
        HarmonicTemperatureFit h;
        h.harmonic = n;
        h.points = 100;
        h.frequency = TemperaturePolynomial{25.0, {0.0, -2.5}, 0.01};
        h.dissipation = TemperaturePolynomial{25.0, {0.0}, 1e-9};
        k.harmonics.push_back(h);
    }
    return k;
}

}  // namespace

// The temperature compensation of the Baseline box applies to the next START: without the
// crystal's temperature calibration START is refused in a message that says what to do; with
// one the run's combined log is compensated and says so.
TEST_F(OvertoneRuns, TheTemperatureCompensationNeedsTheCrystalsCalibrationAtStart) {
    MainWindow w(context());
    calibrate(w);
    w.controls_window().ui1.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    OvertoneChoice choice;
    choice.several = true;
    choice.harmonics = {1, 3};
    choice.average = 2;
    choice.temperature_compensation = true;
    choice.stability.window_s = 900.0;
    w.set_overtone_choice(choice);
    {
        PopUpRecorder boxes;
        console.clear();
        w.start();
        EXPECT_FALSE(w.run_active());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_THAT(boxes.shown[0].text.toStdString(),
                    HasSubstr("Warning: START refused, no temperature calibration: "
                              "Lunaro/TemperatureCalibration_5MHz.json: cannot be read"));
        EXPECT_THAT(boxes.shown[0].text.toStdString(),
                    HasSubstr(StabilityChoice::compensation_text));
        EXPECT_THAT(console.text(),
                    HasSubstr("Warning: START refused, no temperature calibration"));
        EXPECT_TRUE(w.controls_window().ui1.pButton_Start->isEnabled());
    }
    TemperatureCalibrationFile::save(TemperatureCalibrationFile::path_for("@5MHz_QCM"),
                                     linear_calibration());
    std::filesystem::create_directories(Constants::csv_export_path);
    w.start();
    ASSERT_TRUE(w.run_active());
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    const std::string description = testsupport::read_file(
        std::filesystem::path(*w.worker().combined_log_path()).replace_extension(".json"));
    EXPECT_THAT(description, HasSubstr("\"temperature_compensation\""));
    // The information window's stability says the window the run uses.
    MainWindowProbe(w).tick();
    EXPECT_THAT(w.info_window().ui3.lstability->text().toStdString(), HasSubstr("over 15.0 min"));
    w.stop();
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));
}
