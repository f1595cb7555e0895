#pragma once
#include "common/console.h"
#include "common/numberFormat.h"
#include "core/worker.h"
#include "popUpRecorder.h"
#include "test_ports.h"
#include "test_support.h"
#include "ui/mainWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
        const Ui_Controls& ui = w.ControlsWin.ui1;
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
        };
        for (const auto& row : idle) EXPECT_EQ(row.control->isEnabled(), row.enabled) << row.name;
    }

    testsupport::TempDir dir{true};
    ConsoleCapture console;
    PopUpRecorder boxes;
    std::vector<std::string> ports;  // what the port listing finds
};
