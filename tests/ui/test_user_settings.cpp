// Remembered choices: the settings file's round trip, its checks per choice, window places
// that must fit today's screens, and the controller taking saved choices back. Every test
// uses a settings file in its own temporary directory.
#include "common/console.h"
#include "controllerFixture.h"
#include "ui/mainWindow.h"
#include "ui/userSettings.h"
#include "ui/windowPlacement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>

#include <algorithm>
#include <filesystem>

namespace {

using ::testing::HasSubstr;

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

UserChoices every_choice() {
    UserChoices c;
    c.operation_mode = 1;
    c.port = "/dev/ttyACM1";
    c.crystal_type = "@10MHz_QCM";
    c.resonance = "14994000.0";
    c.export_sweeps = true;
    c.controls_window = QRect(10, 400, 600, 150);
    c.plots_window = QRect(-1900, 0, 700, 500);
    c.info_window = QRect(620, 10, 360, 600);
    c.window_frame = QMargins(1, 20, 1, 5);
    c.stability_window_minutes = 20;
    c.stable_reference = true;
    c.stable_reference_minutes = 3;
    c.drift_correction = true;
    c.temperature_compensation = true;
    return c;
}

void expect_same(const UserChoices& a, const UserChoices& b) {
    EXPECT_EQ(a.operation_mode, b.operation_mode);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.crystal_type, b.crystal_type);
    EXPECT_EQ(a.resonance, b.resonance);
    EXPECT_EQ(a.export_sweeps, b.export_sweeps);
    EXPECT_EQ(a.controls_window, b.controls_window);
    EXPECT_EQ(a.plots_window, b.plots_window);
    EXPECT_EQ(a.info_window, b.info_window);
    EXPECT_EQ(a.window_frame, b.window_frame);
    EXPECT_EQ(a.stability_window_minutes, b.stability_window_minutes);
    EXPECT_EQ(a.stable_reference, b.stable_reference);
    EXPECT_EQ(a.stable_reference_minutes, b.stable_reference_minutes);
    EXPECT_EQ(a.drift_correction, b.drift_correction);
    EXPECT_EQ(a.temperature_compensation, b.temperature_compensation);
}

class UserSettingsFile : public ::testing::Test {
  protected:
    std::string path() const { return (dir.path() / "config" / "lunaro" / "lunaro.conf").string(); }
    testsupport::TempDir dir;
    ConsoleCapture console;
};

TEST_F(UserSettingsFile, EveryChoiceComesBackAsSaved) {
    ASSERT_TRUE(UserSettings(path()).save(every_choice()));
    expect_same(UserSettings(path()).load(), every_choice());
    EXPECT_EQ(console.text(), "");
}

// The choice of the mode not shown is absent when saving: it keeps the value saved before.
TEST_F(UserSettingsFile, AbsentChoicesKeepWhatTheFileHolds) {
    ASSERT_TRUE(UserSettings(path()).save(every_choice()));
    UserChoices measuring;
    measuring.operation_mode = 0;
    measuring.resonance = "4998000.0";
    ASSERT_TRUE(UserSettings(path()).save(measuring));
    UserChoices expected = every_choice();
    expected.operation_mode = 0;
    expected.resonance = "4998000.0";
    expect_same(UserSettings(path()).load(), expected);
}

TEST_F(UserSettingsFile, NoFileGivesNoChoicesAndNoLine) {
    const UserChoices c = UserSettings(path()).load();
    EXPECT_FALSE(c.operation_mode || c.port || c.crystal_type || c.resonance || c.export_sweeps ||
                 c.controls_window || c.plots_window || c.info_window);
    EXPECT_EQ(console.text(), "");
}

// every_choice() as the file holds it (Qt doubles a leading "@" of a text).
const char* kEveryChoice = R"([General]
format=1

[baseline]
drift_correction=true
stable_reference=true
stable_reference_minutes=3
temperature_compensation=true
window_minutes=20

[controls]
crystal_type=@@10MHz_QCM
export_sweeps=true
operation_mode=1
port=/dev/ttyACM1
resonance=14994000.0

[windows]
controls=@Rect(10 400 600 150)
frame=1 20 1 5
information=@Rect(620 10 360 600)
plots=@Rect(-1900 0 700 500)
)";

struct BadChoice {
    const char* key;    // its line in the file begins with "key="
    const char* value;  // what stands after the "=" instead
    std::optional<std::string> UserChoices::*text = nullptr;
    std::optional<int> UserChoices::*number = nullptr;
    std::optional<bool> UserChoices::*flag = nullptr;
    std::optional<QRect> UserChoices::*place = nullptr;
    std::optional<QMargins> UserChoices::*frame = nullptr;
};

std::string with_value(std::string file, const std::string& key, const std::string& value) {
    const std::size_t at = file.find("\n" + key + "=");
    const std::size_t end = file.find('\n', at + 1);
    return file.replace(at + 1, end - at - 1, key + "=" + value);
}

TEST_F(UserSettingsFile, TheWrittenFileReadsAsExpected) {
    ASSERT_TRUE(UserSettings(path()).save(every_choice()));
    EXPECT_EQ(testsupport::read_file(path()), kEveryChoice);
}

// One bad value in an otherwise good file: that choice alone falls back to its default,
// with one line; the program's start is never refused.
TEST_F(UserSettingsFile, EachBadValueIsIgnoredAloneWithOneLine) {
    const BadChoice cases[] = {
        {"operation_mode", "2", nullptr, &UserChoices::operation_mode},
        {"operation_mode", "measurement", nullptr, &UserChoices::operation_mode},
        {"crystal_type", "@@20MHz_QCM", &UserChoices::crystal_type},
        {"resonance", "fundamental", &UserChoices::resonance},
        {"resonance", "60000000.0", &UserChoices::resonance},
        {"resonance", "-4998000.0", &UserChoices::resonance},
        {"port", "\"\"", &UserChoices::port},
        {"export_sweeps", "on", nullptr, nullptr, &UserChoices::export_sweeps},
        {"controls", "@Rect(10 400 0 150)", nullptr, nullptr, nullptr,
         &UserChoices::controls_window},
        {"plots", "left", nullptr, nullptr, nullptr, &UserChoices::plots_window},
        {"information", "@Rect(10 400000000 360 600)", nullptr, nullptr, nullptr,
         &UserChoices::info_window},
        {"frame", "1 20 1", nullptr, nullptr, nullptr, nullptr, &UserChoices::window_frame},
        {"frame", "1 20 1 500", nullptr, nullptr, nullptr, nullptr, &UserChoices::window_frame},
        {"frame", "1 -20 1 5", nullptr, nullptr, nullptr, nullptr, &UserChoices::window_frame},
        {"window_minutes", "0", nullptr, &UserChoices::stability_window_minutes},
        {"window_minutes", "241", nullptr, &UserChoices::stability_window_minutes},
        {"stable_reference_minutes", "-1", nullptr, &UserChoices::stable_reference_minutes},
        {"temperature_compensation", "yes", nullptr, nullptr,
         &UserChoices::temperature_compensation},
        {"drift_correction", "2", nullptr, nullptr, &UserChoices::drift_correction},
    };
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    int case_number = 0;
    for (const BadChoice& bad : cases) {
        SCOPED_TRACE(std::string(bad.key) + "=" + bad.value);
        // A file of its own per case: Qt caches a settings file by its path and may not see
        // a rewrite of the same size within the same second.
        const std::string file = path() + "." + std::to_string(++case_number);
        testsupport::write_file(file, with_value(kEveryChoice, bad.key, bad.value));
        console.clear();
        const UserChoices c = UserSettings(file).load();
        EXPECT_EQ(lines(console.text()), 1) << console.text();
        EXPECT_THAT(console.text(), HasSubstr(std::string(" Warning: setting ")));
        EXPECT_THAT(console.text(), HasSubstr(std::string("/") + bad.key + " = '"));

        UserChoices expected = every_choice();
        if (bad.text) expected.*bad.text = std::nullopt;
        if (bad.number) expected.*bad.number = std::nullopt;
        if (bad.flag) expected.*bad.flag = std::nullopt;
        if (bad.place) expected.*bad.place = std::nullopt;
        if (bad.frame) expected.*bad.frame = std::nullopt;
        expect_same(c, expected);
    }
}

// A remembered choice that is refused is not written back: its warning comes at one start,
// not at every start after it.
TEST_F(UserSettingsFile, ARefusedOvertoneChoiceIsDroppedOnceWarned) {
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    std::string file = kEveryChoice;
    file.insert(file.find("resonance="), "overtones=1 2 3\n");
    testsupport::write_file(path(), file);
    {
        UserSettings settings(path());
        const UserChoices c = settings.load();
        EXPECT_FALSE(c.overtones);
        EXPECT_THAT(console.text(), HasSubstr(" Warning: setting controls/overtones = '1 2 3' "));
        ASSERT_TRUE(settings.save(c));
    }
    console.clear();
    const UserChoices again = UserSettings(path()).load();
    EXPECT_EQ(console.text(), "");
    EXPECT_FALSE(again.overtones);
    expect_same(again, every_choice());
}

class ControllerSettings : public ControllerFixture {
  protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        ports = {"/dev/ttyACM0", "/dev/ttyACM1"};
        write_peaks({4998000.0, 14994000.0, 24990000.0, 34986000.0, 44982000.0});
    }
    // The offscreen platform has one screen of 800 x 600: the plot window (at least
    // 705 x 518) and the information window (at least 268 x 518) fit on it, the control
    // window (at least 980 wide) never does.
};

TEST_F(ControllerSettings, SavedChoicesComeBackIntoTheControls) {
    MainWindow w(context());
    UserChoices saved;
    saved.operation_mode = 0;
    saved.port = "/dev/ttyACM1";
    saved.resonance = "14994000.0";
    saved.export_sweeps = true;
    saved.controls_window = w.choices().controls_window;
    saved.plots_window = QRect(20, 30, 720, 540);
    saved.info_window = QRect(500, 10, 290, 580);
    saved.window_frame = w.choices().window_frame;  // the offscreen platform's
    // The Baseline box's choices, for the next run's stability settings.
    saved.stability_window_minutes = 15;
    saved.stable_reference = true;
    saved.stable_reference_minutes = 4;
    saved.drift_correction = true;
    saved.temperature_compensation = true;
    w.apply(saved);
    QApplication::processEvents();  // a shown window moves when its platform says so

    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(ui.cBox_Port->currentText(), "/dev/ttyACM1");
    EXPECT_EQ(ui.cBox_Speed->currentText(), "14994000.0");
    EXPECT_TRUE(ui.chBox_export->isChecked());
    EXPECT_EQ(w.plots_window().pos(), QPoint(20, 30));
    EXPECT_EQ(w.plots_window().size(), QSize(720, 540));
    EXPECT_EQ(w.info_window().pos(), QPoint(500, 10));
    EXPECT_EQ(w.info_window().size(), QSize(290, 580));
    expect_same(w.choices(), saved);

    // Unticked, the reference's minutes are not kept; the other choices stay.
    UserChoices baseline;
    baseline.stable_reference = false;
    w.apply(baseline);
    EXPECT_EQ(w.choices().stable_reference, false);
    EXPECT_EQ(w.choices().stable_reference_minutes, std::nullopt);
    EXPECT_EQ(w.choices().stability_window_minutes, 15) << "kept";
}

TEST_F(ControllerSettings, CalibrationModeTakesTheCrystalType) {
    MainWindow w(context());
    UserChoices saved;
    saved.operation_mode = 1;
    saved.crystal_type = "@5MHz_QCM";
    saved.resonance = "14994000.0";
    w.apply(saved);
    QComboBox* source = w.controls_window().ui1.cBox_Source;
    EXPECT_EQ(source->currentIndex(), static_cast<int>(SourceType::calibration));
    EXPECT_EQ(w.controls_window().ui1.cBox_Speed->currentText(), "@5MHz_QCM");
    const UserChoices now = w.choices();
    EXPECT_EQ(now.crystal_type, "@5MHz_QCM");
    EXPECT_EQ(now.resonance, std::nullopt) << "the measurement's choice is not on screen";

    // In measurement mode the crystal type is still the one to save, and to show again.
    source->setCurrentIndex(static_cast<int>(SourceType::serial));
    EXPECT_EQ(w.choices().crystal_type, "@5MHz_QCM");
    source->setCurrentIndex(static_cast<int>(SourceType::calibration));
    EXPECT_EQ(w.controls_window().ui1.cBox_Speed->currentText(), "@5MHz_QCM");
}

// A port that is gone and a resonance of an older calibration leave the defaults as the
// controller set them, without a word; places off today's screen are pulled onto it (with
// room for the usual frame, as the file holds none).
TEST_F(ControllerSettings, ChoicesThatDoNotFitTodayLeaveTheDefaultsOrArePulledOnScreen) {
    MainWindow w(context());
    const Ui_Controls& ui = w.controls_window().ui1;
    const QString default_port = ui.cBox_Port->currentText();
    const QString default_resonance = ui.cBox_Speed->currentText();
    console.clear();

    UserChoices saved;
    saved.port = "/dev/ttyUSB7";
    saved.resonance = "5000000.0";
    saved.info_window = QRect(600, 10, 300, 560);    // partly off the 800 x 600 screen
    saved.plots_window = QRect(-2000, 0, 720, 540);  // on a screen unplugged since
    w.apply(saved);
    QApplication::processEvents();

    EXPECT_EQ(ui.cBox_Port->currentText(), default_port);
    EXPECT_EQ(ui.cBox_Speed->currentText(), default_resonance);
    const QMargins frame = WindowPlacement::usual_frame();
    EXPECT_EQ(w.info_window().pos(), QPoint(800 - 300 - frame.left() - frame.right(),
                                            600 - 560 - frame.top() - frame.bottom()));
    EXPECT_EQ(w.info_window().size(), QSize(300, 560));
    EXPECT_EQ(w.plots_window().pos(), QPoint(0, 0));
    EXPECT_EQ(w.plots_window().size(), QSize(720, 540));
    // (The update check may answer meanwhile; the choices themselves say nothing.)
    EXPECT_EQ(console.text().find("Warning"), std::string::npos) << console.text();
}

TEST_F(ControllerSettings, WhatOneRunSavesTheNextRunShows) {
    const std::string file = (dir.path() / "lunaro.conf").string();
    {
        MainWindow first(context());
        Ui_Controls& ui = first.controls_window().ui1;
        ui.cBox_Port->setCurrentIndex(1);
        ui.cBox_Speed->setCurrentIndex(0);
        ui.chBox_export->setChecked(true);
        first.info_window().resize(280, 560);
        first.info_window().move(40, 20);
        ASSERT_TRUE(UserSettings(file).save(first.choices()));
    }
    MainWindow second(context());
    second.apply(UserSettings(file).load());
    QApplication::processEvents();
    const Ui_Controls& ui = second.controls_window().ui1;
    EXPECT_EQ(ui.cBox_Port->currentText(), "/dev/ttyACM1");
    EXPECT_EQ(ui.cBox_Speed->currentText(), "44982000.0");
    EXPECT_TRUE(ui.chBox_export->isChecked());
    EXPECT_EQ(second.info_window().pos(), QPoint(40, 20));
    EXPECT_EQ(second.info_window().size(), QSize(280, 560));
}

}  // namespace
