/*
 * Drives a MainWindow through its widgets, start() and stop(), and checks what a user would see:
 * lists, control states, status texts, message boxes and console lines. Each test first prepares
 * what the window reads, the peak file or `ports`, then builds the window as a local, so it is
 * gone before the fixture's TearDown and its directory. The peak file decides whether the
 * measurement list has entries. No test here gets a run going: they cover the idle state, refused
 * starts and a stop without a run.
 */
#include "common/console.h"
#include "common/numberFormat.h"
#include "controllerFixture.h"
#include "core/worker.h"
#include "ui/mainWindow.h"
#include "ui/statusDisplay.h"
#include "ui/windowPlacement.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The frequencies written in ascending order come back reversed and with one decimal, so the
// fundamental, 4998000.0, is at index 4.
const QStringList five_peaks_highest_first = {"44982000.0", "34986000.0", "24990000.0",
                                              "14994000.0", "4998000.0"};

QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    return list;
}

}  // namespace

class Controller : public ControllerFixture {};

TEST_F(Controller, ConstructionPlacesTheWindowsAndLeavesTheControlsIdle) {
    write_peaks({4998000.0, 14994000.0, 24990000.0, 34986000.0, 44982000.0});
    MainWindow w(context(), 1000);
    // Placed for the screen the program runs on (the test platform's screen is too small
    // for the usual places; the placement itself is tested on screens of every size).
    const auto wanted = [](const QWidget& window) {
        // The minimum takes the larger width and the larger height of the two: 700x500 and a hint
        // of 650x520 give 700x520.
        return WindowPlacement::Wanted{window.size(),
                                       window.minimumSize().expandedTo(window.minimumSizeHint())};
    };
    // Unplaced windows supply the wanted sizes; those of w were already placed, so they would feed
    // the result back in as the request.
    const ControlsWindow controls;
    const PlotsWindow plots;
    const InfoWindow info;
    const WindowPlacement::Places places =
        WindowPlacement::place(QGuiApplication::primaryScreen()->availableGeometry(),
                               wanted(controls), wanted(plots), wanted(info));
    const struct {
        const QWidget* window;
        QRect frame;
    } placed[] = {{&w.controls_window(), places.controls},
                  {&w.plots_window(), places.plots},
                  {&w.info_window(), places.info}};
    for (const auto& p : placed) {
        SCOPED_TRACE(p.window->windowTitle().toStdString());
        EXPECT_TRUE(p.window->isVisible());
        // pos() counts from the window frame and size() leaves the frame out, so one is checked
        // against the frame's corner and the other against the content size.
        EXPECT_EQ(p.window->pos(), p.frame.topLeft());
        EXPECT_EQ(p.window->size(), WindowPlacement::content_size(p.frame));
    }
    EXPECT_FALSE(w.isVisible());

    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(items(ui.cBox_Source),
              QStringList({"Measurement Lunaro K-5 Device", "Calibration Lunaro K-5 Device"}));
    EXPECT_EQ(ui.cBox_Source->currentIndex(), static_cast<int>(SourceType::serial));
    EXPECT_EQ(ui.sBox_Samples->value(), 1000);
    // The spin box's change gave the start-up Worker buffers of that size.
    EXPECT_EQ(w.worker().get_value1_buffer().size(), 1000u);
    EXPECT_FALSE(w.run_active());
    EXPECT_EQ(ui.infobar->text(), "<font color=#0000ff > Infobar </font>");
    EXPECT_NE(console.text().find(" Scanning the source: Measurement Lunaro K-5 Device\n"),
              std::string::npos);
    expect_idle(w);
}

TEST_F(Controller, SourceSwitchRefillsPortAndResonanceLists) {
    write_peaks({4998000.0, 14994000.0, 24990000.0, 34986000.0, 44982000.0});
    // The port listing reads this member at each scan through the lambda in context(), so it has
    // to be filled before the window is built or a source is switched.
    ports = {"/dev/ttyACM0", "/dev/ttyACM1"};
    MainWindow w(context());
    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(items(ui.cBox_Speed), five_peaks_highest_first);
    // The crystal type chosen in calibration mode is shown again when the user comes back
    // to it; the measurement list starts at the fundamental each time.
    const struct {
        int source;
        QStringList speeds;
        int current;
        const char* console;
        int choose;  // the entry the user then picks, -1 for none
    } steps[] = {
        {1,
         {"@10MHz_QCM", "@5MHz_QCM"},
         0,
         " Scanning the source: Calibration Lunaro K-5 Device\n",
         1},
        {0, five_peaks_highest_first, 4, " Scanning the source: Measurement Lunaro K-5 Device\n",
         2},
        {1,
         {"@10MHz_QCM", "@5MHz_QCM"},
         1,
         " Scanning the source: Calibration Lunaro K-5 Device\n",
         0},
        {0, five_peaks_highest_first, 4, " Scanning the source: Measurement Lunaro K-5 Device\n",
         -1},
        {1,
         {"@10MHz_QCM", "@5MHz_QCM"},
         0,
         " Scanning the source: Calibration Lunaro K-5 Device\n",
         -1},
    };
    // The steps share one window, so their order matters. Step 0 picks entry 1 in calibration mode
    // and step 2 finds it again, then picks 0, which step 4 finds. Step 1 picks entry 2 of the
    // measurement list, yet step 3 expects 4, the fundamental.
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(&step - steps));
        console.clear();
        ui.cBox_Source->setCurrentIndex(step.source);
        EXPECT_EQ(items(ui.cBox_Speed), step.speeds);
        EXPECT_EQ(ui.cBox_Speed->currentIndex(), step.current);
        if (step.choose >= 0) ui.cBox_Speed->setCurrentIndex(step.choose);
        EXPECT_EQ(items(ui.cBox_Port), QStringList({"/dev/ttyACM0", "/dev/ttyACM1"}));
        // rfind with position 0 matches at the very start, so the scan line must be the first
        // output after the clear.
        EXPECT_EQ(console.text().rfind(step.console, 0), 0u) << console.text();
        EXPECT_NE(console.text().find(" Port connected: ['/dev/ttyACM0', '/dev/ttyACM1']\n"),
                  std::string::npos);
    }
}

TEST_F(Controller, StartWithoutPortIsRefusedAndTheControlsStayIdle) {
    write_peaks({4998000.0, 14994000.0, 24990000.0, 34986000.0, 44982000.0});
    MainWindow w(context());
    console.clear();
    w.start();

    const std::string out = console.text();
    const auto clicked = out.find(" Clicked START\n");
    // The two warnings differ in the "!" before the line break; the "\n" in this pattern keeps it
    // from matching the controller's line.
    const auto worker_line = out.find(" Warning: port is not available\n");
    const auto controller_line = out.find(" Warning: port is not available!\n");
    // Checked before the order, because npos is the largest value and a missing last line would
    // pass EXPECT_LT.
    ASSERT_NE(clicked, std::string::npos);
    ASSERT_NE(worker_line, std::string::npos);
    ASSERT_NE(controller_line, std::string::npos);
    EXPECT_LT(clicked, worker_line);
    EXPECT_LT(worker_line, controller_line);

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown[0].title, "Real-Time Lunaro GUI");
    EXPECT_EQ(boxes.shown[0].text, "Warning: Selected Port [] is not available!");
    EXPECT_EQ(boxes.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(w.run_active());
    EXPECT_FALSE(w.worker().is_running());
    expect_idle(w);
}

TEST_F(Controller, WithoutCalibrationMeasurementCannotStartUntilOneExists) {
    ports = {"/dev/ttyACM0"};
    MainWindow w(context());
    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(ui.cBox_Speed->count(), 0);
    EXPECT_EQ(ui.infobar->text().toStdString(), StatusDisplay::no_calibration_infobar());

    // The address shows that a refused start keeps the same Worker instead of making a new one.
    const Worker* before = &w.worker();
    w.start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.shown[0].text.contains("No calibration found"))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(&w.worker(), before);
    EXPECT_FALSE(w.run_active());
    expect_idle(w);

    // The calibration source does not need the file; its notice stays until a list exists.
    ui.cBox_Source->setCurrentIndex(1);
    EXPECT_EQ(ui.cBox_Speed->count(), 2);
    EXPECT_EQ(ui.infobar->text().toStdString(), StatusDisplay::no_calibration_infobar());

    // Written while the window is open: switching the source back is enough to read the file
    // again, with no new window.
    write_peaks({9990000.0, 29970000.0, 49950000.0});
    ui.cBox_Source->setCurrentIndex(0);
    EXPECT_EQ(items(ui.cBox_Speed), QStringList({"49950000.0", "29970000.0", "9990000.0"}));
    EXPECT_EQ(ui.cBox_Speed->currentText(), "9990000.0");
    EXPECT_EQ(ui.infobar->text(), "<font color=#0000ff > Infobar </font>");
}

// A damaged peak-frequency file is no missing calibration: the windows say what is wrong
// with it and that a new calibration mends it.
TEST_F(Controller, DamagedPeakFileIsNamedWithItsReasonOnTheBarAndAtStart) {
    struct Case {
        const char* label;
        std::string contents;
        std::string reason;
    };
    // Serves both as the path below the temporary directory and as the name each reason starts
    // with; the two agree because that directory is the working directory.
    const std::string file = "Lunaro/PeakFrequencies.txt";
    for (const Case& c :
         {Case{"not_a_number", "not a number\n", file + ": line 1: not a number: \"not\""},
          Case{"short_row", "1 2\n3 4\n5\n", file + ": line 3: expected 2 fields, found 1"},
          Case{"nan", "4.995e6 1\nnan 1\n", file + ": line 2: not a finite number: \"nan\""}}) {
        SCOPED_TRACE(c.label);
        write_file(file, c.contents);
        boxes.shown.clear();
        MainWindow w(context());
        Ui_Controls& ui = w.controls_window().ui1;
        EXPECT_EQ(ui.cBox_Speed->count(), 0);
        // Expected text comes from StatusDisplay itself, so the contains() checks after it pin the
        // wording a user reads.
        EXPECT_EQ(ui.infobar->text().toStdString(),
                  StatusDisplay::no_calibration_infobar(c.reason));
        EXPECT_TRUE(ui.infobar->text().contains("Calibration file damaged"));
        EXPECT_TRUE(ui.infobar->text().contains("please run a calibration again"));

        console.clear();
        w.start();
        EXPECT_FALSE(w.run_active());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text.toStdString(),
                  StatusDisplay::no_calibration_dialog(c.reason));
        EXPECT_TRUE(boxes.shown[0].text.contains("damaged"));
        EXPECT_FALSE(boxes.shown[0].text.contains("No calibration found"));
        EXPECT_NE(console.text().find(" Warning: damaged calibration file, please run a "
                                      "calibration again: " +
                                      c.reason + "\n"),
                  std::string::npos)
            << console.text();
    }
}

TEST_F(Controller, StopResetsTheStatusTextsAndReturnsToIdle) {
    write_peaks({4998000.0, 14994000.0, 24990000.0, 34986000.0, 44982000.0});
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    // Set by hand to values that stop() has to replace, so no run is needed and texts left from
    // construction cannot pass the test.
    ui.infostatus->setStyleSheet(StatusDisplay::style_green);
    ui.infostatus->setText("<font color=#000000 > Program Status </font>Monitoring");
    ui.infobar->setText("something else");
    w.info_window().ui3.inforef1->setText("x");
    w.info_window().ui3.inforef2->setText("y");
    console.clear();
    w.stop();

    EXPECT_EQ(ui.infostatus->styleSheet(),
              "background: white; padding: 1px; border: 1px solid #cccccc");
    EXPECT_EQ(ui.infostatus->text(), "<font color=#000000 > Program Status Stanby</font>");
    EXPECT_EQ(ui.infobar->text(), "<font color=#0000ff > Infobar </font>");
    EXPECT_EQ(w.info_window().ui3.inforef1->text(), "<font color=#0000ff > Ref. Frequency </font>");
    EXPECT_EQ(w.info_window().ui3.inforef2->text(),
              "<font color=#0000ff > Ref. Dissipation </font>");
    // Compared whole, so stop() may print nothing else, and these lines appear although no run was
    // active.
    EXPECT_EQ(console.text(),
              "\n Clicked STOP\n Running processes stopped...\n Processes finished\n");
    expect_idle(w);
}
