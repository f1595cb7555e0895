// Calibration runs against the simulated K-5 whose device misbehaves in a section: it
// falls silent, sends garbage, too many lines or a line end after the terminator, trickles
// its replies byte by byte, or its port vanishes in the middle of a section. A broken
// section ends the scan with the error outcome and stores nothing; STOP ends a scan that
// waits for a section.
#include "app/headlessRun.h"
#include "processors/calibrationProcess.h"
#include "test_faults_support.h"

#include <QCoreApplication>

namespace {

using namespace faults;

struct Scan {
    std::vector<SweepArray> ch1;
    std::vector<CalibrationOutcome> ch5;
    std::vector<StatusMessage> ch6;
    std::string console;
    std::optional<std::string> failure;
};

// Runs a 5 MHz calibration until it ends by itself, or until `stop_when` holds and STOP
// has ended it.
Scan calibrate(const RunContext& context, const std::function<bool()>& stop_when = nullptr) {
    auto channels = std::make_shared<ChannelSet>();
    CalibrationProcess process{ParserProcess(channels), context};
    Scan out;
    ConsoleCapture console;
    EXPECT_TRUE(process.open(SimulatedDevice::port(), std::string("@5MHz_QCM")));
    process.start();
    if (stop_when) {
        EXPECT_TRUE(wait_until(stop_when)) << "the scan never got there";
        process.stop();
        EXPECT_TRUE(wait_until([&] { return !process.is_alive(); }, stop_bound()))
            << "STOP did not end the scan within the bound";
    }
    EXPECT_TRUE(wait_until([&] { return !process.is_alive(); })) << "the scan hangs";
    out.console = console.text();
    out.failure = process.failure();
    out.ch1 = amplitudes(drain(channels->sweeps));
    out.ch5 = drain(channels->outcome);
    out.ch6 = drain(channels->status);
    return out;
}

const std::string section_warning =
    " WARNING: ValueError during calibration!\n"
    " Please, repeat the calibration after disconnecting/reconnecting device!\n";

struct SectionFaultCase {
    const char* label;
    Delivery delivery;
    std::function<void(UnpluggablePort&)> inject;  // before the scan starts
    int failed_section;                            // -1: the scan succeeds
    const char* reason;                            // the outcome's reason begins so
    int timeout_ms = ExchangeTimeouts::calibration_default_ms;
};

class CalibrationFault : public ::testing::TestWithParam<SectionFaultCase> {
  protected:
    testsupport::TempDir dir{true};
};

TEST_P(CalibrationFault, EndsTheScanWithTheOutcomeItDeserves) {
    const SectionFaultCase& c = GetParam();
    SimulatedDevice device;
    UnpluggablePort port(device);
    fs::create_directories(Constants::csv_calibration_export_path);
    device.instrument().set_delivery(c.delivery);
    device.context.timeouts = reply_bounds(c.timeout_ms);
    c.inject(port);

    const Scan scan = calibrate(device.context);
    EXPECT_FALSE(scan.failure) << *scan.failure;
    ASSERT_EQ(scan.ch5.size(), 1u) << "exactly one outcome";
    if (c.failed_section < 0) {
        EXPECT_EQ(scan.ch5[0].error, 0) << scan.console;
        EXPECT_EQ(scan.ch6.size(), 10u);
        EXPECT_EQ(scan.console.find(section_warning), std::string::npos);
        EXPECT_TRUE(fs::exists(Constants::cvs_peakfrequencies_path()));
        return;
    }
    EXPECT_EQ(scan.ch5[0].error, 1);
    EXPECT_EQ(scan.ch5[0].peak_error, 0);
    // Which section failed and why, not just that it did.
    EXPECT_EQ(scan.ch5[0].reason.rfind(with_scaled_bound(c.reason, c.timeout_ms), 0), 0u)
        << scan.ch5[0].reason;
    ASSERT_EQ(scan.ch6.size(), static_cast<std::size_t>(c.failed_section + 1));
    EXPECT_EQ(scan.ch6.back(), (StatusMessage{1, 0, 0, c.failed_section}));
    // The joined sweep holds the sections before the broken one, and nothing of it.
    const std::size_t joined = c.failed_section == 0 ? 0 : 5001 + 5000 * (c.failed_section - 1);
    ASSERT_FALSE(scan.ch1.empty());
    EXPECT_EQ(scan.ch1.back().size(), joined);
    EXPECT_NE(scan.console.find(section_warning), std::string::npos) << scan.console;
    EXPECT_EQ(scan.console.find("Baseline Correction"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Constants::csv_calibration_export_path)) << "nothing is stored";
}

INSTANTIATE_TEST_SUITE_P(
    Device, CalibrationFault,
    ::testing::Values(
        SectionFaultCase{
            "falls_silent_in_a_section", Delivery::paced,
            [](UnpluggablePort& port) {
                port.instrument().set_reply_fault(ReplyFault::stops_midway, 3);
            },
            0,
            "calibration section 1 of 10 failed: time-out: no complete reply within 300 ms (3 "
            "tries)",
            300},
        // Once, then whole again: the section is asked for again and the scan succeeds.
        SectionFaultCase{"falls_silent_in_a_section_once", Delivery::paced,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::stops_midway, 1);
                         },
                         -1, "", 300},
        SectionFaultCase{"garbage_in_a_section", Delivery::random_chunks,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::non_numeric_field, 3);
                         },
                         0, "calibration section 1 of 10 failed: line "},
        SectionFaultCase{"too_many_lines_in_a_section", Delivery::paced,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::too_many_lines, 3);
                         },
                         0, "calibration section 1 of 10 failed: the reply has 5003 lines"},
        // "s\n" in one read, in every try: "s" is not the last character.
        SectionFaultCase{"line_end_after_the_terminator", Delivery::paced,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::line_end_after_s, 3);
                         },
                         0, "calibration section 1 of 10 failed: \"s\" is not alone"},
        // "s" read alone: the line end comes after the next command and spoils that
        // section's first try; the line is quiet before the second.
        SectionFaultCase{"line_end_after_the_terminator_read_later", Delivery::byte_by_byte,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::line_end_after_s, 1);
                         },
                         -1, ""},
        // Short and "s"-only sections are no sections: no zeros are ever stored.
        SectionFaultCase{"short_section_every_try", Delivery::random_chunks,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::short_reply, 3);
                         },
                         0, "calibration section 1 of 10 failed: the reply has 2501 lines"},
        SectionFaultCase{"s_only_every_try", Delivery::paced,
                         [](UnpluggablePort& port) {
                             port.instrument().set_reply_fault(ReplyFault::only_s, -1);
                         },
                         0, "calibration section 1 of 10 failed: the reply has 0 lines"},
        // The port is pulled out after 2000 bytes of the fourth section.
        SectionFaultCase{"port_vanishes_in_a_section", Delivery::random_chunks,
                         [](UnpluggablePort& port) {
                             port.plug->after_bytes = 2000;
                             port.plug->in_reply = 4;
                         },
                         3,
                         "calibration section 4 of 10 failed: Device disconnected: "
                         "SIMULATED-K5"},
        // Fifty thousand single bytes per section still make a whole calibration.
        SectionFaultCase{"every_section_byte_by_byte", Delivery::byte_by_byte,
                         [](UnpluggablePort&) {}, -1, ""}),
    [](const auto& p) { return std::string(p.param.label); });

// STOP while a section trickles in byte by byte and then stops: the scan ends within the
// bound with the failed outcome, and the sections before are not evaluated.
TEST(CalibrationFaults, StopWhileASectionTricklesInEndsTheScan) {
    testsupport::TempDir dir(true);
    SimulatedDevice device;
    UnpluggablePort port(device);
    fs::create_directories(Constants::csv_calibration_export_path);
    device.instrument().set_delivery(Delivery::byte_by_byte);
    device.context.timeouts = {3600000, 3600000};  // only STOP can end the wait
    device.instrument().set_reply_fault(ReplyFault::stops_midway, -1);

    const Scan scan = calibrate(device.context, [&] { return port.plug->writes >= 1; });
    ASSERT_EQ(scan.ch5.size(), 1u);
    EXPECT_EQ(scan.ch5[0].error, 1);
    EXPECT_NE(
        scan.console.find(" Warning: calibration stopped before all sections were acquired!\n"),
        std::string::npos)
        << scan.console;
    EXPECT_EQ(scan.console.find("Baseline Correction"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(Constants::csv_calibration_export_path));
}

// The run without windows (`lunaro --headless --source calibration`) says which section
// failed and why, and exits with 1.
TEST(HeadlessCalibrationFaults, TheFailedSectionAndItsReasonAreTheClosingLine) {
    struct Case {
        const char* label;
        std::function<void(UnpluggablePort&)> inject;
        int timeout_ms;
        std::string line;
    };
    static int argc = 1;
    static char program[] = "test_integration";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    const Case cases[] = {
        {"time_out",
         [](UnpluggablePort& port) {
             port.instrument().set_reply_fault(ReplyFault::stops_midway, 3);
         },
         300,
         " Headless run failed: calibration section 1 of 10 failed: time-out: no complete "
         "reply within 300 ms (3 tries)\n"},
        {"unplugged",
         [](UnpluggablePort& port) {
             port.plug->after_bytes = 2000;
             port.plug->in_reply = 2;
         },
         ExchangeTimeouts::calibration_default_ms,
         " Headless run failed: calibration section 2 of 10 failed: Device disconnected: "
         "SIMULATED-K5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir(true);
        SimulatedDevice device;
        UnpluggablePort port(device);
        fs::create_directories(Constants::csv_calibration_export_path);
        device.instrument().set_delivery(Delivery::random_chunks);
        device.context.timeouts = reply_bounds(c.timeout_ms);
        c.inject(port);
        HeadlessOptions options;
        options.source = SourceType::calibration;
        options.speed = std::string("@5MHz_QCM");
        ConsoleCapture console;
        EXPECT_EQ(HeadlessRun(options, device.context).exec(), 1);
        EXPECT_NE(console.text().find(with_scaled_bound(c.line, c.timeout_ms)), std::string::npos)
            << console.text();
    }
}

}  // namespace
