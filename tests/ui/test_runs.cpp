/*
 * Drives the main window through calibration and measurement runs and compares what the user sees
 * with what the worker, the CSV export, the log and the console hold. The fixture supplies the
 * simulated instrument, the captured console and the temporary directory that these tests share. A
 * test presses START through the window, ticks until a condition holds, then checks the status,
 * the colours and which controls are enabled. A measurement needs the sweep that a calibration
 * saves, so the measurement tests calibrate first. A run may end by STOP, by its own outcome, by a
 * fault set on the instrument or by closing the window, and each way must bring the window out of
 * its running state.
 */
#include "common/logger.h"
#include "controllerFixture.h"
#include "simulator/simulatedInstrument.h"
#include "ui/elidingLabel.h"
#include "ui/setupInformation.h"
#include "ui/statusDisplay.h"

#include <QApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <chrono>
#include <functional>
#include <thread>

// Whole runs against the simulated K-5, from START to STOP or to the calibration outcome.
// The tests call the tick themselves rather than waiting for the timer; between ticks
// they only give the acquisition thread room to work.

namespace {

// The style sheets are compared as whole strings, so a change of padding or border fails the tests
// as a change of colour does. Yellow goes with processing, red with a warning or a run that ended
// by itself, green with success and monitoring.
const char* const yellow = "background: #ffff00; padding: 1px; border: 1px solid #cccccc";
const char* const red = "background: #ff0000; padding: 1px; border: 1px solid #cccccc";
const char* const green = "background: #00ff72; padding: 1px; border: 1px solid #cccccc";

// QObject::receivers is protected; a member pointer formed in a derived class reaches it.
struct Receivers : QObject {
    // The signal is the string that SIGNAL() builds. The result counts connections, so the same
    // slot connected twice counts as 2.
    static int of(const QObject& sender, const char* signal) {
        return (sender.*(&Receivers::receivers))(signal);
    }
};

// A control that START and STOP flip. when_idle is its enabled state with no run active; during a
// run the opposite is expected.
struct ControlState {
    const char* name;
    QWidget* control;
    bool when_idle;
};

// Only controls whose state depends on nothing but the run belong here. Clear and Reference also
// wait for the first averaged sample, and the sample count stays disabled in both states, so they
// are checked elsewhere.
std::vector<ControlState> switched_controls(const Ui_Controls& ui) {
    return {
        {"cBox_Port", ui.cBox_Port, true},         {"cBox_Speed", ui.cBox_Speed, true},
        {"pButton_Start", ui.pButton_Start, true}, {"chBox_export", ui.chBox_export, true},
        {"cBox_Source", ui.cBox_Source, true},     {"pButton_Stop", ui.pButton_Stop, false},
    };
}

}  // namespace

// Gives the tests below their suite name; all the set-up comes from the fixture.
class Runs : public SimulatedRunFixture {};

TEST_F(Runs, CalibrationRunEndsItselfWithSuccessAndFillsTheResonanceList) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    Ui_Info& info = w.info_window().ui3;
    EXPECT_EQ(ui.infobar->text().toStdString(), StatusDisplay::no_calibration_infobar());

    ui.cBox_Source->setCurrentIndex(1);
    EXPECT_EQ(ui.cBox_Port->currentText(), "SIMULATED-K5");
    // The sensor type has to be chosen after the source, because switching the source fills this
    // list anew. Index 1 is the 5 MHz crystal whose set-up texts are expected below.
    ui.cBox_Speed->setCurrentIndex(1);
    w.start();

    const auto setup = SetupInformation::calibration("@5MHz_QCM");
    EXPECT_EQ(info.info1a->text().toStdString(), setup.info1a);
    EXPECT_EQ(info.info3->text().toStdString(), setup.info3);
    EXPECT_EQ(info.info7->text().toStdString(), setup.info7);
    EXPECT_TRUE(w.run_active());
    EXPECT_TRUE(ui.pButton_Stop->isEnabled());  // until the first tick
    // The casts give the list one element type, since the controls are of different widget
    // classes.
    for (QWidget* off :
         {static_cast<QWidget*>(ui.pButton_Start), static_cast<QWidget*>(ui.cBox_Source),
          static_cast<QWidget*>(ui.sBox_Samples), static_cast<QWidget*>(ui.pButton_Clear),
          static_cast<QWidget*>(ui.pButton_Reference)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();

    // The progress seen at the previous tick, so that the bar can be required never to move
    // backwards, and a count of the ticks.
    int last_progress = 0, ticks = 0;
    const bool ended = tick_until(
        w, [&] { return !w.run_active(); },
        [&] {
            ++ticks;
            EXPECT_FALSE(ui.pButton_Stop->isEnabled());
            EXPECT_GE(ui.progressBar->value(), last_progress);
            EXPECT_LE(ui.progressBar->value(), 100);
            last_progress = ui.progressBar->value();
            // The tick that ends the run already shows the outcome, so the processing texts hold
            // only while the run is active.
            if (w.run_active()) {
                EXPECT_EQ(status(w),
                          "<font color=#000000> Program Status </font>Calibration Processing");
                EXPECT_EQ(ui.infostatus->styleSheet(), yellow);
                ui.pButton_Stop->setEnabled(
                    true);  // whatever enables it, the next tick disables it
            }
        });
    ASSERT_TRUE(ended);
    // Proves that the checks made at each tick ran at least once.
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(status(w), "<font color=#000000> Program Status </font>Calibration Success");
    EXPECT_EQ(ui.infostatus->styleSheet(), green);
    EXPECT_EQ(ui.infobar->text().toStdString(),
              StatusDisplay::infobar("#000000", "Calibration Success for baseline correction!"));
    EXPECT_EQ(ui.progressBar->value(), 100);
    EXPECT_EQ(info.l7->text(), "<font color=#0000ff>  Resonance Frequency </font>not available");
    expect_idle(w);

    // The measurement list is read again on the switch; the outcome stays on screen.
    ui.cBox_Source->setCurrentIndex(0);
    // Back on the measurement source the list holds five entries with the last one selected, in
    // place of the sensor types.
    EXPECT_EQ(ui.cBox_Speed->count(), 5);
    EXPECT_EQ(ui.cBox_Speed->currentIndex(), 4);
    EXPECT_EQ(status(w), "<font color=#000000> Program Status </font>Calibration Success");
}

TEST_F(Runs, CalibrationWhoseSectionsFailEndsWithTheWarning) {
    // Declared before the window so that it is destroyed after it, and the window can log until
    // its end.
    auto logger = std::make_unique<Logger>(LoggerLevel::INFO, false);
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    ui.cBox_Source->setCurrentIndex(1);
    // Set before START, so that the very first section already receives the bad reply and the
    // message names section 1 of 10.
    instrument->set_reply_fault(ReplyFault::non_numeric_field);
    w.start();
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));
    EXPECT_EQ(status(w), "<font color=#000000> Program Status </font>Calibration Warning");
    EXPECT_EQ(ui.infostatus->styleSheet(), red);
    // The first section's garbage, with the section and the line that were at fault.
    EXPECT_TRUE(ui.infobar->text().contains(
        "Calibration Warning: calibration section 1 of 10 failed: line "))
        << ui.infobar->text().toStdString();
    expect_idle(w);
    // The log is closed before it is read back, so that the check does not depend on lines still
    // buffered.
    Logger::close();
    const std::string log = testsupport::read_file(dir.path() / Logger::log_file_path());
    EXPECT_NE(log.find(",WARNING,[] Calibration failed: calibration section 1 of 10 failed: line "),
              std::string::npos)
        << log;
}

TEST_F(Runs, MeasurementEndsWhenTheDeviceIsUnpluggedAndSaysSo) {
    auto logger = std::make_unique<Logger>(LoggerLevel::INFO, false);
    MainWindow w(context());
    calibrate(w);
    start_measurement(w);
    // Waits for averaged values first, so that the unplugging interrupts a run that has already
    // stored samples.
    ASSERT_TRUE(tick_until(w, [&] { return status(w).endsWith("Monitoring"); }));
    instrument->set_port_present(false);
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));

    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(ui.infostatus->styleSheet(), red);
    EXPECT_EQ(status(w).toStdString(), StatusDisplay::run_ended_status());
    EXPECT_TRUE(ui.infobar->text().contains("Device disconnected: SIMULATED-K5"))
        << ui.infobar->text().toStdString();
    expect_idle(w);
    // Every sample the windows took is a row, and nothing was made of the failed exchange.
    std::size_t samples = 0;
    // Slots of the time buffer that no sample has filled hold NaN, so the remaining ones are the
    // samples taken.
    for (double t : w.worker().get_t3_buffer()) samples += std::isnan(t) ? 0 : 1;
    const std::string csv = testsupport::read_file(
        dir.path() / Constants::csv_export_path / (Constants::csv_filename() + "_fundamental.csv"));
    // The extra line is the CSV header: 12 samples make 13 line ends.
    EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), samples + 1);
    EXPECT_EQ(w.worker().get_ser_error()[3], 1);
    Logger::close();
    const std::string log = testsupport::read_file(dir.path() / Logger::log_file_path());
    EXPECT_NE(log.find("Device disconnected: SIMULATED-K5"), std::string::npos) << log;
}

// The simulated K-5 carries a 5 MHz crystal: calibrated as a 10 MHz one, its peak search
// finds one peak where three are expected, and the information bar says so in full.
TEST_F(Runs, CalibrationForTheWrongCrystalTypeSaysWhatWasFound) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::calibration));
    // The entry is looked up by its text, so the test does not depend on its place in the list.
    ui.cBox_Speed->setCurrentIndex(ui.cBox_Speed->findText("@10MHz_QCM"));
    w.start();
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));
    EXPECT_EQ(status(w), "<font color=#000000> Program Status </font>Calibration Warning");
    const QString bar = ui.infobar->text();
    // The number of peaks and their positions are left open, since they depend on the simulated
    // sweep. The positions are optional as a group because a search that finds no peak has none to
    // list.
    EXPECT_TRUE(bar.contains(QRegularExpression(
        "Calibration Warning: 3 peaks expected for @10MHz_QCM, \\d+ found( at [0-9, ]+ Hz)?: "
        "check the quartz sensor type")))
        << bar.toStdString();
    // Shown whole in the control window at its usual width, or else in the tool tip.
    auto* label = static_cast<ElidingLabel*>(ui.infobar);
    w.controls_window().resize(980, w.controls_window().height());
    // The layout must hand the label its new width before elided() is asked.
    QApplication::processEvents();
    EXPECT_TRUE(!label->elided() || label->plain_text().contains("check the quartz sensor type"));
    EXPECT_FALSE(label->elided()) << label->width();
    expect_idle(w);
}

TEST_F(Runs, MeasurementRunFromStartToStop) {
    MainWindow w(context());
    calibrate(w);
    Ui_Controls& ui = w.controls_window().ui1;
    Ui_Info& info = w.info_window().ui3;
    start_measurement(w);

    // A missing range becomes an empty grid, which fails the size check below instead of being
    // dereferenced.
    const std::vector<double> grid =
        w.worker().get_frequency_range().value_or(std::vector<double>{});
    ASSERT_EQ(grid.size(), 501u);
    const auto [name, overtone, step] = w.worker().get_overtone();
    EXPECT_EQ(name, "fundamental");
    // The expected texts are built from the worker's own overtone and grid, so the check is that
    // the window shows the values the run really uses.
    const auto setup = SetupInformation::measurement(5, name, overtone, step, grid);
    EXPECT_EQ(info.info1a->text(), "<font color=#0000ff > Device Setup </font>@5MHz_QCM");
    EXPECT_EQ(info.info11->text(),
              "<font color=#0000ff > Operation Mode </font>Measurement Lunaro K-5");
    EXPECT_EQ(info.info2->text().toStdString(), setup.info2);
    EXPECT_EQ(info.info3->text().toStdString(), setup.info3);
    EXPECT_EQ(info.info4a->text().toStdString(), setup.info4a);
    EXPECT_EQ(info.info7->text(), "<font color=#0000ff > Sample Number </font>500");
    EXPECT_EQ(MainWindowProbe(w).reference().frequency_text, "not set");
    EXPECT_TRUE(ui.pButton_Stop->isEnabled());
    // Nothing to refer to or clear before the first averaged sample: the buttons say so.
    for (QWidget* off :
         {static_cast<QWidget*>(ui.pButton_Start), static_cast<QWidget*>(ui.cBox_Source),
          static_cast<QWidget*>(ui.cBox_Port), static_cast<QWidget*>(ui.cBox_Speed),
          static_cast<QWidget*>(ui.chBox_export), static_cast<QWidget*>(ui.sBox_Samples),
          static_cast<QWidget*>(ui.pButton_Clear), static_cast<QWidget*>(ui.pButton_Reference)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_FALSE(ui.pButton_Reference->toolTip().isEmpty());

    const QRegularExpression value(
        "^<font color=#0000ff > Resonance Frequency </font>\\d+\\.\\d+ Hz$");
    // Until the first averaged sample the window may show Processing or Warning. Each tick checks
    // that the colour matches the status and that no reference appears by itself.
    const bool monitoring = tick_until(
        w, [&] { return status(w).endsWith("Monitoring"); },
        [&] {
            EXPECT_LE(ui.progressBar->value(), 100);
            const QString s = status(w);
            if (s.endsWith("Processing")) {
                EXPECT_EQ(ui.infostatus->styleSheet(), yellow);
                EXPECT_FALSE(ui.pButton_Reference->isEnabled());
                EXPECT_FALSE(ui.pButton_Clear->isEnabled());
                EXPECT_EQ(info.l7->text(),
                          "<font color=#0000ff > Resonance Frequency </font>processing...");
            } else if (s.endsWith("Warning")) {
                EXPECT_EQ(ui.infostatus->styleSheet(), red);
            }
            EXPECT_EQ(info.inforef1->text(), "<font color=#0000ff > Ref. Frequency </font>not set");
        });
    ASSERT_TRUE(monitoring);
    EXPECT_EQ(ui.infostatus->styleSheet(), green);
    EXPECT_TRUE(value.match(info.l7->text()).hasMatch()) << info.l7->text().toStdString();
    EXPECT_TRUE(info.l6a->text().endsWith(" °C"));
    EXPECT_TRUE(ui.pButton_Reference->isEnabled());
    EXPECT_TRUE(ui.pButton_Clear->isEnabled());
    EXPECT_GE(w.worker().get_ser_error()[2], 49);
    // Ticks may skip sweep indexes, so the bar's last in-range value is all that is certain.
    EXPECT_LE(ui.progressBar->value(), 100);

    // Samples published after the last tick are stored at STOP, not left in the channels.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Drops the output of the start, so that the search below sees only what STOP prints.
    console.clear();
    w.stop();
    // The acquisition thread must have finished before the channels are counted; otherwise it
    // could still publish a sample after the check.
    Worker::join_all_runs();
    EXPECT_EQ(w.worker().channels()->samples_waiting(), 0u)
        << "samples of the run were left unstored at STOP";
    EXPECT_FALSE(w.run_active());
    // Compared letter for letter with the text on screen, spelling included.
    EXPECT_EQ(status(w), "<font color=#000000 > Program Status Stanby</font>");
    // Searched as one string, so the three lines must follow each other with nothing printed
    // between them.
    EXPECT_NE(
        console.text().find(" Clicked STOP\n Running processes stopped...\n Processes finished\n"),
        std::string::npos);
    expect_idle(w);
}

TEST_F(Runs, EveryStartReplacesTheWorkerAndTheTimerStillTicksOnce) {
    MainWindow w(context());
    calibrate(w);
    MainWindowProbe probe(w);
    // The first pass replaces the calibration's worker, the second that of a measurement.
    for (int run = 0; run < 2; ++run) {
        // Kept only to compare addresses. After the start the old worker may be gone, so this
        // pointer must not be dereferenced.
        const Worker* previous = &w.worker();
        start_measurement(w);
        EXPECT_NE(&w.worker(), previous);
        // Starting again must not add a connection: with two, each timeout would run the tick
        // twice.
        EXPECT_EQ(Receivers::of(probe.timer(), SIGNAL(timeout())), 1);
        probe.tick();
        w.stop();
    }
}

TEST_F(Runs, StartAndStopSwitchTheControlsBetweenIdleAndRunning) {
    MainWindow w(context());
    calibrate(w);
    const Ui_Controls& ui = w.controls_window().ui1;
    // The second round shows that STOP leaves the window in a state from which a run can start
    // again.
    for (bool running : {true, false, true, false}) {
        if (running)
            start_measurement(w);
        else
            w.stop();
        // Stop has when_idle false, so it is expected enabled while running and disabled when
        // idle; the port list is the reverse.
        for (const ControlState& row : switched_controls(ui))
            EXPECT_EQ(row.control->isEnabled(), running ? !row.when_idle : row.when_idle)
                << row.name << (running ? " running" : " idle");
        // The sample count sizes the buffers only; it is never changed during a run.
        EXPECT_FALSE(ui.sBox_Samples->isEnabled());
    }
}

TEST_F(Runs, RunThatEndsByItselfReturnsTheControlsToIdleWithTheReason) {
    MainWindow w(context());
    calibrate(w);
    // Without the calibration sweep the measurement cannot correct its baseline and ends.
    std::filesystem::remove(dir.path() / Constants::csv_calibration_path());
    // The sweep file is removed between calibration and start: calibrating afterwards would write
    // it again.
    start_measurement(w);
    ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));

    const Ui_Controls& ui = w.controls_window().ui1;
    EXPECT_EQ(ui.infostatus->styleSheet(), red);
    EXPECT_EQ(status(w).toStdString(), StatusDisplay::run_ended_status());
    EXPECT_TRUE(ui.infobar->text().contains("Acquisition stopped: cannot read the calibration"))
        << ui.infobar->text().toStdString();
    // The console carries the same reason as the information bar, but with a small letter after
    // the Warning prefix.
    EXPECT_NE(console.text().find(" Warning: acquisition stopped: cannot read the calibration"),
              std::string::npos);
    expect_idle(w);
}

TEST_F(Runs, QuittingDuringARunStopsItAndLogsInOrder) {
    auto logger = std::make_unique<Logger>(LoggerLevel::INFO, false);
    {
        // The inner scope destroys the window before the log is closed and read, so whatever it
        // logs on the way out is included.
        MainWindow w(context());
        calibrate(w);
        start_measurement(w);
        MainWindowProbe(w).tick();
        // Makes sure that closing meets a live acquisition; a run that had already ended would
        // prove nothing here.
        ASSERT_TRUE(w.worker().is_running());
        console.clear();
        w.close();
        EXPECT_FALSE(w.run_active());
    }
    Logger::close();
    // In the order in which they must appear, both in the log and on the console.
    const std::string expected[] = {
        "Window closed without stopping the capture, application will stop...", "Clicked STOP",
        "Running processes stopped...", "Processes finished"};
    const std::string log = testsupport::read_file(dir.path() / Logger::log_file_path());
    const std::string out = console.text();
    std::size_t in_log = log.find(",INFO,[] " + expected[0]),
                in_console = out.find(" " + expected[0]);
    ASSERT_NE(in_log, std::string::npos);
    ASSERT_NE(in_console, std::string::npos);
    for (const std::string& line : expected) {
        // Each search begins where the previous line was found, which is what checks the order.
        // The first pass finds expected[0] again at its own position. Once a line is missing the
        // position is npos, and the lines after it fail as well.
        in_log = log.find(",INFO,[] " + line + "\n", in_log);
        in_console = out.find(" " + line + "\n", in_console);
        EXPECT_NE(in_log, std::string::npos) << line;
        EXPECT_NE(in_console, std::string::npos) << line;
    }
}
