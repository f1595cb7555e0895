// The physical constants: the dialog's rules for its fields, the constants' round trip
// through the settings file, the dialog on the controller, and the film rows of a run
// against the simulated K-5 carrying a film.
#include "controllerFixture.h"
#include "ui/filmDisplay.h"
#include "ui/physicsDialog.h"
#include "ui/physicsForm.h"
#include "ui/statusDisplay.h"
#include "ui/userSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <string>

namespace {

using ::testing::HasSubstr;

// Starts from a default PhysicsSettings and replaces the values the tests vary. An area or a
// liquid of std::nullopt means that none was given, which is a setting in its own right and not a
// request for a default.
PhysicsSettings stated(double impedance, double density, std::optional<double> area,
                       std::optional<NewtonianLiquid> liquid) {
    PhysicsSettings p;
    p.quartz.acoustic_impedance = impedance;
    p.film.density_g_per_cm3 = density;
    p.film.electrode_area_cm2 = area;
    p.liquid = liquid;
    return p;
}

// Compares with EXPECT_EQ and no tolerance, because the round trips through the texts and the file
// must give back the very same doubles. A constant that is not listed here can differ without a
// test failing.
void expect_same(const PhysicsSettings& a, const PhysicsSettings& b) {
    EXPECT_EQ(a.quartz.acoustic_impedance, b.quartz.acoustic_impedance);
    EXPECT_EQ(a.film.density_g_per_cm3, b.film.density_g_per_cm3);
    EXPECT_EQ(a.film.electrode_area_cm2, b.film.electrode_area_cm2);
    // Fatal, unlike the others: the lines below dereference both liquids, so they may run only
    // when both or neither are there. It leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.liquid.has_value(), b.liquid.has_value());
    if (!a.liquid) return;
    EXPECT_EQ(a.liquid->density_kg_per_m3, b.liquid->density_kg_per_m3);
    EXPECT_EQ(a.liquid->viscosity_pa_s, b.liquid->viscosity_pa_s);
}

// Held in Pa·s, like the settings and the file. The dialog's text for the same viscosity is in
// mPa·s: 1412 there is 1.412 here.
const NewtonianLiquid glycerol{1261.3, 1.412};

}  // namespace

// ------------------------------------------------------------------ the dialog's fields

TEST(PhysicsForm, UsableFieldsMakeTheSettings) {
    using L = PhysicsForm::Liquid;
    // The fields are filled by position: impedance, film density, area, choice of liquid, then the
    // liquid's density and viscosity. The "x" texts are no numbers, so the first case passes only
    // if the liquid's fields are not read when no liquid is chosen. The third case also fixes the
    // unit conversion, since "1412" must become exactly 1.412.
    const struct {
        const char* name;
        PhysicsForm::Fields fields;
        PhysicsSettings expected;
    } cases[] = {
        {"bounds inclusive, no area, no liquid",
         {"8.0e6", "0.001", "", L::none, "x", "x"},
         stated(8.0e6, 0.001, std::nullopt, std::nullopt)},
        {"upper bounds, water",
         {"9.5e6", "30", "100", L::water, "", ""},
         stated(9.5e6, 30.0, 100.0, NewtonianLiquid::water_20c())},
        {"blanks around numbers, other liquid in mPa·s",
         {" 8.84e6 ", "2.5", " 0.196 ", L::other, "1261.3", "1412"},
         stated(8.84e6, 2.5, 0.196, glycerol)},
        {"an empty area is no area",
         {"8.834e6", "1", "   ", L::none, "", ""},
         stated(8.834e6, 1.0, std::nullopt, std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PhysicsForm::Outcome out = PhysicsForm::read(c.fields);
        // Acceptance has two sides, settings present and no refusal set; a form that filled both
        // would leave the dialog with contradictory answers.
        EXPECT_FALSE(out.refusals.any());
        ASSERT_TRUE(out.settings);
        expect_same(*out.settings, c.expected);
    }
}

TEST(PhysicsForm, EachUnusableFieldIsRefusedWithItsRange) {
    using L = PhysicsForm::Liquid;
    // Each text here is acceptable, and the liquid is "other" so that its density and viscosity
    // are read at all. With one text replaced per case, a refusal can come only from that text.
    const PhysicsForm::Fields good{"8.834e6", "1", "0.196", L::other, "998.2", "1.002"};
    const struct {
        const char* name;
        // Pointers to members name the field to spoil and the refusal it must raise, so one loop
        // serves all fields.
        std::string PhysicsForm::Fields::*field;
        const char* text;
        std::string PhysicsForm::Refusals::*refusal;
        const char* message;
    } cases[] = {
        {"Z_q below", &PhysicsForm::Fields::quartz_impedance, "7.9e6",
         &PhysicsForm::Refusals::quartz_impedance, "Enter a number from 8.0e6 to 9.5e6"},
        {"Z_q above", &PhysicsForm::Fields::quartz_impedance, "9.6e6",
         &PhysicsForm::Refusals::quartz_impedance, "Enter a number from 8.0e6 to 9.5e6"},
        {"Z_q empty", &PhysicsForm::Fields::quartz_impedance, "",
         &PhysicsForm::Refusals::quartz_impedance, "Enter a number from 8.0e6 to 9.5e6"},
        {"Z_q with unit", &PhysicsForm::Fields::quartz_impedance, "8.8e6 kg",
         &PhysicsForm::Refusals::quartz_impedance, "Enter a number from 8.0e6 to 9.5e6"},
        {"density zero", &PhysicsForm::Fields::film_density, "0",
         &PhysicsForm::Refusals::film_density, "Enter a number from 0.001 to 30"},
        {"density negative", &PhysicsForm::Fields::film_density, "-1",
         &PhysicsForm::Refusals::film_density, "Enter a number from 0.001 to 30"},
        {"density not a number", &PhysicsForm::Fields::film_density, "nan",
         &PhysicsForm::Refusals::film_density, "Enter a number from 0.001 to 30"},
        {"area zero", &PhysicsForm::Fields::electrode_area, "0",
         &PhysicsForm::Refusals::electrode_area, "Enter a number from 0.001 to 100 or leave empty"},
        {"area in words", &PhysicsForm::Fields::electrode_area, "small",
         &PhysicsForm::Refusals::electrode_area, "Enter a number from 0.001 to 100 or leave empty"},
        {"liquid density", &PhysicsForm::Fields::liquid_density, "50",
         &PhysicsForm::Refusals::liquid_density, "Enter a number from 100 to 5000"},
        {"liquid viscosity", &PhysicsForm::Fields::liquid_viscosity, "inf",
         &PhysicsForm::Refusals::liquid_viscosity, "Enter a number from 0.01 to 100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsForm::Fields fields = good;
        // For "density zero" this puts "0" into film_density and leaves the other fields as in
        // good. The copy is taken anew for each case, so no earlier bad text lingers.
        fields.*c.field = c.text;
        const PhysicsForm::Outcome out = PhysicsForm::read(fields);
        EXPECT_FALSE(out.settings);
        EXPECT_EQ(out.refusals.*c.refusal, c.message);
        // The other fields are not blamed.
        PhysicsForm::Refusals only = {};
        // Holds the expected message in one place and the initial empty state elsewhere. Comparing
        // every refusal with it catches a message that lands on the wrong field as well as a
        // surplus one.
        only.*c.refusal = c.message;
        EXPECT_EQ(out.refusals.quartz_impedance, only.quartz_impedance);
        EXPECT_EQ(out.refusals.film_density, only.film_density);
        EXPECT_EQ(out.refusals.electrode_area, only.electrode_area);
        EXPECT_EQ(out.refusals.liquid_density, only.liquid_density);
        EXPECT_EQ(out.refusals.liquid_viscosity, only.liquid_viscosity);
    }
    // Water's own values and no liquid ignore the other liquid's fields.
    for (auto liquid : {L::none, L::water}) {
        PhysicsForm::Fields fields = good;
        fields.liquid = liquid;
        // With "other" chosen this text would be refused, being below 100. Here it must not stand
        // in the way of the settings.
        fields.liquid_density = "-5";
        EXPECT_TRUE(PhysicsForm::read(fields).settings);
    }
}

// The dialog shows constants in six digits; confirming it must not round them.
TEST(PhysicsForm, UnchangedTextsKeepTheirExactValues) {
    // Each of these has more digits than the dialog shows, so a value read back from its text
    // alone would differ: 8833830.426264701 is shown as 8.83383e+06, which reads as 8833830.
    const PhysicsSettings precise = stated(8833830.426264701, 1.0000001, 0.19634954084936207,
                                           NewtonianLiquid{998.2071, 1.0016e-3});
    const PhysicsForm::Fields shown = PhysicsForm::fields(precise);
    EXPECT_EQ(shown.quartz_impedance, "8.83383e+06");
    EXPECT_EQ(shown.electrode_area, "0.19635");
    EXPECT_EQ(shown.liquid, PhysicsForm::Liquid::other);
    EXPECT_EQ(shown.liquid_viscosity, "1.0016");
    // The second argument gives the settings the texts were made from. A field whose text is still
    // the one shown for them keeps their exact value; that is how 1.0000001 survives although six
    // digits show it as 1.
    const auto out = PhysicsForm::read(shown, precise);
    ASSERT_TRUE(out.settings);
    expect_same(*out.settings, precise);
    // A changed text is taken as written.
    PhysicsForm::Fields edited = shown;
    edited.quartz_impedance = "8.84e6";
    EXPECT_EQ(PhysicsForm::read(edited, precise).settings->quartz.acoustic_impedance, 8.84e6);
}

// ------------------------------------------------------------------ the settings file

class PhysicsSettingsFile : public ::testing::Test {
  protected:
    // A number of its own gives each case a separate file, so nothing saved by one case can be
    // read by the next.
    std::string path(int n = 0) const {
        return (dir.path() / ("lunaro." + std::to_string(n) + ".conf")).string();
    }
    testsupport::TempDir dir;
    // Collects what loading and saving print, so that the tests can demand silence for good values
    // and a report for bad ones.
    ConsoleCapture console;
};

TEST_F(PhysicsSettingsFile, ConstantsComeBackAsSaved) {
    const struct {
        const char* name;
        PhysicsSettings physics;
    } cases[] = {
        {"defaults", PhysicsSettings{}},
        {"film on an electrode, under water",
         stated(8.84e6, 2.5, 0.196, NewtonianLiquid::water_20c())},
        {"another liquid, exact to the last bit",
         stated(8833830.426264701, 19.3, 0.19634954084936207, glycerol)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserChoices saved;
        saved.physics = c.physics;
        // The increment comes before the name is made, so the cases use files 1, 2 and 3, and
        // path(n) below still means the file just written.
        ASSERT_TRUE(UserSettings(path(++n)).save(saved));
        // A second UserSettings object does the loading, so the values must come from the file and
        // not from the object that saved them.
        const auto loaded = UserSettings(path(n)).load().physics;
        ASSERT_TRUE(loaded);
        expect_same(*loaded, c.physics);
    }
    EXPECT_EQ(console.text(), "");
    // A later save without an area or liquid forgets them: "none" is a value of its own.
    UserChoices cleared;
    // n still names the file of the last case, which holds an area and a liquid. Saving over it
    // without them must remove both; if the old entries stayed, the next load would bring them
    // back.
    cleared.physics = stated(8.84e6, 2.5, std::nullopt, std::nullopt);
    ASSERT_TRUE(UserSettings(path(n)).save(cleared));
    expect_same(*UserSettings(path(n)).load().physics, *cleared.physics);
    EXPECT_FALSE(UserSettings(path(99)).load().physics) << "no file: the defaults stand";
}

// A file holding what the dialog would refuse: that value alone is reported and left at its
// default; the program starts as always.
TEST_F(PhysicsSettingsFile, ValuesTheDialogWouldRefuseAreReportedAndIgnored) {
    // The complete file from which each case is made by changing one line. Its viscosity is in
    // Pa·s, as in the settings, and not in the mPa·s of the dialog.
    const std::string good =
        "[physics]\nquartz_impedance=8840000.0\nfilm_density=2.5\nelectrode_area=0.196\n"
        "liquid=other\nliquid_density=1261.3\nliquid_viscosity=1.412\n";
    // What the unchanged file must give. It is checked before the cases, so that a later
    // difference can be put down to the one changed line.
    const PhysicsSettings stated_in_file = stated(8.84e6, 2.5, 0.196, glycerol);
    // Each expectation differs from the good settings only in what the bad line touches: impedance
    // and film density fall back to their defaults, the area to none. A bad density or viscosity
    // of the liquid takes the whole liquid with it, as half a liquid cannot be kept.
    const struct {
        const char* key;
        const char* value;
        PhysicsSettings expected;
    } cases[] = {
        {"quartz_impedance", "9.6e6",
         stated(PhysicsSettings{}.quartz.acoustic_impedance, 2.5, 0.196, glycerol)},
        {"quartz_impedance", "stiff",
         stated(PhysicsSettings{}.quartz.acoustic_impedance, 2.5, 0.196, glycerol)},
        {"film_density", "0", stated(8.84e6, 1.0, 0.196, glycerol)},
        {"electrode_area", "-0.196", stated(8.84e6, 2.5, std::nullopt, glycerol)},
        {"liquid", "oil", stated(8.84e6, 2.5, 0.196, std::nullopt)},
        // Another liquid without a usable viscosity is no liquid the physics can use.
        {"liquid_viscosity", "0", stated(8.84e6, 2.5, 0.196, std::nullopt)},
        {"liquid_density", "1e9", stated(8.84e6, 2.5, 0.196, std::nullopt)},
    };
    int n = 0;
    // The files are written directly here, not through UserSettings::save, so the directory is
    // made first. The call does no harm if it exists already.
    std::filesystem::create_directories(dir.path());
    testsupport::write_file(path(n), good);
    expect_same(*UserSettings(path(n)).load().physics, stated_in_file);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        std::string text = good;
        // The "=" belongs to the search, so that "liquid" matches the line liquid=other and cannot
        // match liquid_density=.
        const std::size_t at = text.find(std::string(c.key) + "=");
        // Replaces from the key up to, but not including, the line's end, so the following lines
        // stay intact: film_density=2.5 becomes film_density=0.
        text.replace(at, text.find('\n', at) - at, std::string(c.key) + "=" + c.value);
        testsupport::write_file(path(++n), text);
        // Emptied for each case, since the line count below must see only the report of this load.
        console.clear();
        const auto loaded = UserSettings(path(n)).load().physics;
        ASSERT_TRUE(loaded);
        expect_same(*loaded, c.expected);
        const std::string said = console.text();
        EXPECT_THAT(said, HasSubstr(std::string("physics/") + c.key + " = '"));
        // One newline means one report. A viscosity of 0 drops the whole liquid, yet only the
        // viscosity is reported, not the loss of the liquid as well.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// ------------------------------------------------------------------ the dialog

namespace {

class PhysicsDialogOnController : public ControllerFixture {
  protected:
    std::string file() const { return (dir.path() / "lunaro.conf").string(); }

    // Opens the dialog the way the program does, through the controller, and checks that it is
    // visible and has the controls window as its parent. The reference is good only while the
    // dialog lives; tests that look at it after OK hold a QPointer instead.
    PhysicsDialog& open(MainWindow& w) {
        w.edit_physics();
        PhysicsDialog* dialog = w.physics_dialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->parentWidget(), &w.controls_window());
        return *dialog;
    }

    // Types texts in the dialog's own units, so eta is in mPa·s. A null rho or eta leaves that
    // field's text as it was, for the cases where the liquid's fields do not count.
    static void fill(const PhysicsDialog& d, const char* impedance, const char* density,
                     const char* area, PhysicsForm::Liquid liquid, const char* rho = nullptr,
                     const char* eta = nullptr) {
        const auto& ui = d.widgets();
        ui.quartz_impedance->setText(impedance);
        ui.film_density->setText(density);
        ui.electrode_area->setText(area);
        // The enumerator serves as the index, so the entries of the combo box must stand in the
        // order of PhysicsForm::Liquid.
        ui.liquid->setCurrentIndex(static_cast<int>(liquid));
        if (rho) ui.liquid_density->setText(rho);
        if (eta) ui.liquid_viscosity->setText(eta);
    }

    static void press(const PhysicsDialog& d, QDialogButtonBox::StandardButton button) {
        // Clicks the real button, so the test also covers the way from the button box to the
        // dialog's handling of OK, Cancel and Restore Defaults.
        d.widgets().buttons->button(button)->click();
    }
};

}  // namespace

TEST_F(PhysicsDialogOnController, OkTakesTheValuesIntoTheControllerAndTheFile) {
    MainWindow w(context());
    w.remember_in(file());
    // A QPointer turns null when its object is deleted. The dialog may be hidden or already gone
    // after OK, and the check below accepts either without touching a deleted object.
    QPointer<PhysicsDialog> dialog = &open(w);
    EXPECT_EQ(dialog->windowTitle(), "Physical Constants");
    EXPECT_EQ(dialog->widgets().electrode_area->text(), "") << "no area until one is given";
    // The density field is closed to input until "other" is chosen; fill() chooses it, and the
    // next check sees the field open.
    EXPECT_FALSE(dialog->widgets().liquid_density->isEnabled());
    fill(*dialog, "8.84e6", "2.5", "0.196", PhysicsForm::Liquid::other, "1261.3", "1412");
    EXPECT_TRUE(dialog->widgets().liquid_density->isEnabled());
    press(*dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    // The controller must forget the closed dialog, so that the next edit_physics() opens a fresh
    // one, as the end of this test does.
    EXPECT_EQ(w.physics_dialog(), nullptr);

    const PhysicsSettings expected = stated(8.84e6, 2.5, 0.196, glycerol);
    // The values must arrive in three places: the controller's settings, the file as read by a
    // separate UserSettings, and the choices the controller keeps.
    expect_same(w.physics_settings(), expected);
    const auto saved = UserSettings(file()).load().physics;
    ASSERT_TRUE(saved);
    expect_same(*saved, expected);
    expect_same(*w.choices().physics, expected);

    // Before a run has a reference the film section holds nothing to read: it stays out of
    // the way, whatever rows the settings will give it.
    const Ui_Info& info = w.info_window().ui3;
    for (const QLabel* row : {info.lfilm, info.lmass, info.ltotal, info.lliquidf})
        EXPECT_TRUE(row->isHidden()) << row->objectName().toStdString();

    // Opened again, the dialog shows what was taken.
    PhysicsDialog& again = open(w);
    // The texts are made anew from the stored values and not kept as typed: "8.84e6" comes back as
    // "8.84e+06", and 1.412 Pa·s is shown as 1412.
    EXPECT_EQ(again.widgets().quartz_impedance->text(), "8.84e+06");
    EXPECT_EQ(again.widgets().electrode_area->text(), "0.196");
    EXPECT_EQ(again.widgets().liquid->currentIndex(), int(PhysicsForm::Liquid::other));
    EXPECT_EQ(again.widgets().liquid_viscosity->text(), "1412");
    press(again, QDialogButtonBox::Cancel);
}

TEST_F(PhysicsDialogOnController, CancelAndRefusedValuesChangeNothing) {
    MainWindow w(context());
    w.remember_in(file());
    const PhysicsSettings before = w.physics_settings();

    PhysicsDialog& cancelled = open(w);
    fill(cancelled, "8.9e6", "3", "1", PhysicsForm::Liquid::water);
    press(cancelled, QDialogButtonBox::Cancel);
    expect_same(w.physics_settings(), before);
    // No file existed before, so its absence proves that Cancel saved nothing.
    EXPECT_FALSE(std::filesystem::exists(file()));

    QPointer<PhysicsDialog> refused = &open(w);
    // Only the impedance is out of range, as 9.9e6 exceeds 9.5e6. The usable density of 2 must
    // neither be blamed nor be taken over by itself: settings are taken whole or not at all.
    fill(*refused, "9.9e6", "2", "", PhysicsForm::Liquid::none);
    press(*refused, QDialogButtonBox::Ok);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isVisible()) << "a refused value keeps the dialog open";
    const QLabel* why = refused->widgets().quartz_impedance_refusal;
    EXPECT_FALSE(why->isHidden());
    EXPECT_EQ(why->text(), "Enter a number from 8.0e6 to 9.5e6");
    EXPECT_TRUE(refused->widgets().film_density_refusal->isHidden());
    expect_same(w.physics_settings(), before);
    EXPECT_FALSE(std::filesystem::exists(file()));

    // Restore Defaults puts the defaults back, which OK then takes as they are.
    fill(*refused, "9.0e6", "4", "2", PhysicsForm::Liquid::water);
    // Restore Defaults refills the fields and takes back the refusal, but leaves the dialog open;
    // nothing reaches the controller before OK is pressed.
    refused->widgets().buttons->button(QDialogButtonBox::RestoreDefaults)->click();
    EXPECT_TRUE(why->isHidden());
    EXPECT_EQ(refused->widgets().electrode_area->text(), "");
    EXPECT_EQ(refused->widgets().liquid->currentIndex(), int(PhysicsForm::Liquid::none));
    press(*refused, QDialogButtonBox::Ok);
    expect_same(w.physics_settings(), PhysicsSettings{});
}

// ------------------------------------------------------------------ a run with a film

class FilmRun : public SimulatedRunFixture {};

namespace {

// The number after the caption: "<font ...> Areal Mass </font>19876.5 ng/cm²" -> 19876.5.
double value_of(const QLabel* label) {
    const QString text = label->text();
    const int at = text.indexOf("</font>") + 7;
    return text.mid(at, text.indexOf(' ', at) - at).toDouble();
}

}  // namespace

TEST_F(FilmRun, AfterTheReferenceALoadedFilmShowsItsMass) {
    MainWindow w(context());
    PhysicsSettings physics;
    // Only the area is set. The density stays at its default of 1 g/cm³, on which the thickness
    // check below relies.
    physics.film.electrode_area_cm2 = 0.196;
    w.set_physics_settings(physics);
    monitor(w);
    const Ui_Info& info = w.info_window().ui3;
    EXPECT_EQ(info.lmass->text().toStdString(), FilmDisplay::without_reference(physics).areal_mass)
        << "no reference: no mass";
    EXPECT_EQ(info.lsauerbrey->styleSheet(), UiTexts::field_style);

    w.reference();
    // The labels are brought up to date by the tick, so one is needed after reference(). Nothing
    // has been loaded yet, so the shift is still too small for a verdict.
    MainWindowProbe(w).tick();
    EXPECT_THAT(info.lsauerbrey->text().toStdString(),
                HasSubstr(std::string("Sauerbrey: </font>") + FilmDisplay::too_small));
    // The tool tip says the verdict of the moment in one line.
    EXPECT_EQ(info.lsauerbrey->toolTip().toStdString(),
              std::string("Sauerbrey: ") + FilmDisplay::too_small);

    // 20 µg/cm², about -1.1 kHz on the fundamental; the averages of 50 sweeps must have
    // taken in the new resonance before the mass is read. The sweep count of the last tick
    // says nothing of where the load came: the run went on sweeping while that tick drew
    // (on a loaded machine, a hundred sweeps and more). Every exchange counted after the
    // first drain that follows the load was made on the loaded crystal.
    constexpr double film = 20000.0;
    instrument->set_load({film, std::nullopt});
    MainWindowProbe(w).tick();
    // Read after the tick that drains the worker, this count is the starting point for the wait.
    // Taken before that tick, it could let sweeps of the unloaded crystal count as loaded ones.
    const std::int64_t loaded_at = w.worker().get_ser_error()[2];
    // Waits for more than twice Constants::environment further exchanges, so that the averages no
    // longer hold values from before the load. The wait goes by sweeps and not by time, which
    // keeps it valid on a slow machine.
    ASSERT_TRUE(tick_until(
        w, [&] { return w.worker().get_ser_error()[2] > loaded_at + 2 * Constants::environment; }));
    // Three percent of 20000 is 600, so 19400 to 20600 ng/cm² passes. The same margin gives 194 to
    // 206 nm for the thickness.
    EXPECT_NEAR(value_of(info.lmass), film, 0.03 * film) << info.lmass->text().toStdString();
    // Density 1 g/cm³: 100 ng/cm² is 1 nm.
    EXPECT_NEAR(value_of(info.lthickness), film / 100, 0.03 * film / 100);
    EXPECT_FALSE(info.ltotal->isHidden());
    // The total is the areal mass times the electrode area: 20000 ng/cm² on 0.196 cm² is 3920 ng.
    // The row is visible only because an area was set.
    EXPECT_NEAR(value_of(info.ltotal), film * 0.196, 0.03 * film * 0.196);
    EXPECT_EQ(info.lsauerbrey->text().toStdString(),
              "<font color=#000000 > Sauerbrey: </font>applies");
    EXPECT_EQ(info.lsauerbrey->styleSheet(), StatusDisplay::style_green);
    EXPECT_EQ(info.lsauerbrey->toolTip().toStdString(), "Sauerbrey: applies");
    // No liquid was set, so its row stays hidden even while the other film rows are filled.
    EXPECT_TRUE(info.lliquidf->isHidden());

    w.stop();
    // Stopping the run ends the validity of the reference, and the row returns to the text it had
    // before one was set.
    EXPECT_EQ(info.lmass->text().toStdString(), FilmDisplay::without_reference(physics).areal_mass);
}
