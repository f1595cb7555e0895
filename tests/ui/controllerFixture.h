#pragma once
#include "common/console.h"
#include "common/numberFormat.h"
#include "core/worker.h"
#include "mainWindowProbe.h"
#include "popUpRecorder.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedPorts.h"
#include "test_ports.h"
#include "test_support.h"
#include "ui/mainWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A controller test runs in a fresh working directory (the program's data files live
// there), with the console captured, the message boxes answered and the port listing
// under the test's control.
class ControllerFixture : public ::testing::Test {
  protected:
    void TearDown() override {
        // Runs still finishing their sweep end before their directory goes.
        Worker::join_all_runs();
    }

    // The windows' run context: the ports listed are what `ports` holds at each listing.
    virtual RunContext context() {
        RunContext context;
        context.links.add(std::make_shared<testsupport::TestPorts>([this] { return ports; }));
        return context;
    }

    void write_file(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = dir.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::write_file(path, text);
    }

    // The peak-frequency file as a calibration writes it: "%.18e %.18e" rows.
    void write_peaks(const std::vector<double>& peaks) {
        std::string rows;
        for (double peak : peaks)
            rows += NumberFormat::sci18(peak) + " " + NumberFormat::sci18(-12.5) + "\n";
        write_file("Lunaro/PeakFrequencies.txt", rows);
    }

    static void expect_idle(const MainWindow& w) {
        const Ui_Controls& ui = w.controls_window().ui1;
        const struct {
            const char* name;
            const QWidget* control;
            bool enabled;
        } idle[] = {
            {"cBox_Port", ui.cBox_Port, true},
            {"cBox_Speed", ui.cBox_Speed, true},
            {"pButton_Start", ui.pButton_Start, true},
            {"chBox_export", ui.chBox_export, true},
            {"cBox_Source", ui.cBox_Source, true},
            {"pButton_Stop", ui.pButton_Stop, false},
            {"sBox_Samples", ui.sBox_Samples, false},
            {"pButton_Clear", ui.pButton_Clear, false},
            {"pButton_Reference", ui.pButton_Reference, false},
            {"lEdit_Marker", ui.lEdit_Marker, false},
            {"pButton_Marker", ui.pButton_Marker, false},
        };
        for (const auto& row : idle) EXPECT_EQ(row.control->isEnabled(), row.enabled) << row.name;
    }

    testsupport::TempDir dir{true};
    ConsoleCapture console;
    PopUpRecorder boxes;
    std::vector<std::string> ports;  // what the port listing finds
};

// Whole runs against the simulated K-5 at full speed (no time per sweep point). The tests
// call the tick themselves rather than waiting for the timer; between ticks they only give
// the acquisition thread room to work.
class SimulatedRunFixture : public ControllerFixture {
  protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        InstrumentSettings settings;
        settings.crystal = CrystalType::MHz5;
        settings.point_time_s = 0.0;
        instrument->configure(settings);
    }

    // The simulated K-5 first, then the listed ports, as the program offers them.
    RunContext context() override {
        RunContext context;
        context.links.add(std::make_shared<SimulatedPorts>(instrument));
        context.links.add(std::make_shared<testsupport::TestPorts>([this] { return ports; }));
        return context;
    }

    std::shared_ptr<SimulatedInstrument> instrument = std::make_shared<SimulatedInstrument>();

    // Ticks until `done` holds; the bound only keeps a broken run from hanging the suite.
    static bool tick_until(MainWindow& w, const std::function<bool()>& done,
                           const std::function<void()>& after_each_tick = {}) {
        MainWindowProbe probe(w);
        for (int i = 0; i < 20000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            probe.tick();
            if (after_each_tick) after_each_tick();
            if (done()) return true;
        }
        return false;
    }

    static QString status(const MainWindow& w) {
        return w.controls_window().ui1.infostatus->text();
    }

    // Runs a 5 MHz calibration through the windows and checks its successful end.
    void calibrate(MainWindow& w) {
        Ui_Controls& ui = w.controls_window().ui1;
        ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::calibration));
        ASSERT_EQ(ui.cBox_Port->currentText(), "SIMULATED-K5");
        ui.cBox_Speed->setCurrentIndex(ui.cBox_Speed->findText("@5MHz_QCM"));
        w.start();
        ASSERT_TRUE(w.run_active());
        ASSERT_TRUE(tick_until(w, [&] { return !w.run_active(); }));
        ASSERT_EQ(status(w), "<font color=#000000> Program Status </font>Calibration Success");
    }

    void start_measurement(MainWindow& w) {
        Ui_Controls& ui = w.controls_window().ui1;
        ui.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
        w.start();
        ASSERT_TRUE(w.run_active());
    }

    // Calibrates, starts a measurement and ticks until it monitors.
    void monitor(MainWindow& w) {
        calibrate(w);
        start_measurement(w);
        ASSERT_TRUE(tick_until(w, [&] { return status(w).endsWith("Monitoring"); }));
    }
};
