// Measurement runs whose device misbehaves part-way: it falls silent in a reply, sends
// garbage or too many lines or a line end after the terminator, trickles its replies byte
// by byte, or its port vanishes, between replies or in the middle of one. Each run is
// driven through a Worker as the plot timer drives it and ends with STOP, or by itself
// when the port has gone. Whatever happens, the run reports through channel 6 and the
// console, and every sample the Worker drained before, during and after the fault is a
// row of the measurement log.
#include "app/headlessRun.h"
#include "test_faults_support.h"

#include <QCoreApplication>

namespace {

using namespace faults;

const std::string value_warning = " WARNING (ValueError): convert raw to float failed\r";

struct FaultCase {
    const char* label;
    Delivery delivery;
    // Applied once the run has published its first samples.
    std::function<void(UnpluggablePort&)> inject;
    int timeout_ms;                  // bound of the reply wait during the run (scaled)
    bool counts_usb_errors;          // exchange failures, counted on channel 6
    bool warns;                      // the sweep warning on the console
    bool sweeps_go_on;               // the run keeps sweeping after the fault
    bool disconnects = false;        // the port has gone: the run ends by itself
    bool every_reply_fails = false;  // no whole sweep after the fault: no sample either
};

void reply_fault(UnpluggablePort& port, ReplyFault fault, int replies) {
    port.instrument().set_reply_fault(fault, replies);
}

class MeasurementFault : public ::testing::TestWithParam<FaultCase> {
  protected:
    testsupport::TempDir dir{true};
};

TEST_P(MeasurementFault, ReportsKeepsEverySampleAndStops) {
    const FaultCase& c = GetParam();
    SimulatedDevice device;
    UnpluggablePort port(device);
    install_reference_calibration();
    make_log_directory();
    device.instrument().set_delivery(c.delivery);
    device.context.timeouts = reply_bounds(c.timeout_ms);

    ConsoleCapture console;
    DrivenRun run(device);
    ASSERT_TRUE(run.start_until(3));
    const std::vector<std::string> rows_before = lines_of(csv_path());
    const std::size_t samples_before = samples_drained(run.worker);
    ASSERT_EQ(rows_before.size(), samples_before + 1) << "header and one row per sample";
    EXPECT_EQ(run.worker.get_ser_error()[3], 0) << "no failure before the fault";

    // The run may be sweeps ahead of what the Worker drained, so the fault is placed by
    // the commands the device received, counted once the fault is in place: every later
    // command meets it. Sweep index n answers command n + 1.
    c.inject(port);
    const int commands_at_fault = port.plug->writes;
    if (c.disconnects) {
        // No STOP: the run ends at the first exchange that finds the port gone, with the
        // reason, and no sample is made of the failed exchange or of any after it.
        ASSERT_TRUE(drive_until(run.worker, [&] { return !run.worker.is_running(); }));
        Worker::join_all_runs();
        tick(run.worker);
        EXPECT_EQ(run.worker.run_failure(), "Device disconnected: SIMULATED-K5");
        EXPECT_EQ(run.worker.get_ser_error()[3], 1) << "the failed exchange is counted";
        EXPECT_NE(console.text().find(" Warning: Device disconnected: SIMULATED-K5\n"),
                  std::string::npos);
        // Sweep index n answers command n + 1; samples begin with sweep 50.
        const std::size_t whole_before = static_cast<std::size_t>(commands_at_fault);
        EXPECT_LE(samples_drained(run.worker), whole_before - Constants::environment);
        const std::vector<std::string> rows = lines_of(csv_path());
        EXPECT_EQ(rows.size(), samples_drained(run.worker) + 1);
        EXPECT_TRUE(std::equal(rows_before.begin(), rows_before.end(), rows.begin()));
        expect_whole_rows(rows);
        return;
    }
    if (c.sweeps_go_on) {
        // Two whole sweeps after the first one the fault could reach.
        EXPECT_TRUE(run.until_sweep(commands_at_fault + 2));
    } else {
        // Once the next command is out, the run is waiting for a reply that never ends.
        EXPECT_TRUE(drive_until(run.worker, [&] { return port.plug->writes > commands_at_fault; }));
    }
    ASSERT_TRUE(run.stop());

    EXPECT_FALSE(run.worker.is_running());
    EXPECT_FALSE(run.worker.run_failure()) << *run.worker.run_failure();
    const auto status = run.worker.get_ser_error();
    const std::string where = "commands before the fault " + std::to_string(commands_at_fault) +
                              ", commands " + std::to_string(port.plug->writes) +
                              ", last sweep index " + std::to_string(status[2]);
    if (c.counts_usb_errors)
        EXPECT_GE(status[3], 1) << "the failed exchanges are counted; " << where;
    else
        EXPECT_EQ(status[3], 0) << "only exchange failures are counted; " << where;
    if (c.warns)
        EXPECT_NE(console.text().find(value_warning), std::string::npos);
    else
        EXPECT_EQ(console.text().find(value_warning), std::string::npos);

    // A failed sweep enters no average: once every reply fails, no sample follows.
    if (c.every_reply_fails) {
        EXPECT_LE(samples_drained(run.worker),
                  static_cast<std::size_t>(commands_at_fault) - Constants::environment)
            << where;
    }
    // Every drained sample has its row, and the rows from before the fault are untouched.
    const std::vector<std::string> rows = lines_of(csv_path());
    EXPECT_EQ(rows.size(), samples_drained(run.worker) + 1);
    ASSERT_GE(rows.size(), rows_before.size());
    EXPECT_TRUE(std::equal(rows_before.begin(), rows_before.end(), rows.begin()));
    expect_whole_rows(rows);
}

INSTANTIATE_TEST_SUITE_P(
    Device, MeasurementFault,
    ::testing::Values(
        // Half the data lines, then silence: the bounded wait fails the sweep, the next
        // sweep is whole again.
        FaultCase{"falls_silent_in_a_reply_once", Delivery::paced,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::stops_midway, 1); },
                  300, true, true, true},
        // Silent in every reply, far beyond the hang guard: only STOP ends the wait.
        FaultCase{"falls_silent_in_a_reply_until_stop", Delivery::paced,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::stops_midway, -1); },
                  3600000, false, false, false},
        // The same while the reply trickles in one byte at a time.
        FaultCase{"falls_silent_byte_by_byte_until_stop", Delivery::byte_by_byte,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::stops_midway, -1); },
                  3600000, false, false, false},
        // A field that is no number in every reply: conversion failures are not counted.
        FaultCase{
            "garbage_in_every_reply", Delivery::paced,
            [](UnpluggablePort& port) { reply_fault(port, ReplyFault::non_numeric_field, -1); },
            10000, false, true, true, false, true},
        FaultCase{"a_line_without_phase_in_every_reply", Delivery::random_chunks,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::truncated_line, -1); },
                  10000, true, true, true, false, true},
        FaultCase{"too_many_lines_in_every_reply", Delivery::paced,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::too_many_lines, -1); },
                  10000, true, true, true, false, true},
        // "s\n" read at once: one piece too many, an exchange failure.
        FaultCase{"line_end_after_the_terminator", Delivery::paced,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::line_end_after_s, 1); },
                  10000, true, true, true},
        // "s" read alone: the line end waits and comes first in the next reply, which is
        // then one piece too long, an exchange failure.
        FaultCase{"line_end_after_the_terminator_read_later", Delivery::byte_by_byte,
                  [](UnpluggablePort& port) { reply_fault(port, ReplyFault::line_end_after_s, 1); },
                  10000, true, true, true},
        // No fault at all: whole replies in single bytes are whole sweeps.
        FaultCase{"every_reply_byte_by_byte", Delivery::byte_by_byte, [](UnpluggablePort&) {},
                  10000, false, false, true},
        // The port vanishes between replies: the next exchange fails and ends the run.
        FaultCase{"port_vanishes", Delivery::paced,
                  [](UnpluggablePort& port) { port.instrument().set_port_present(false); }, 10000,
                  true, true, false, true},
        // The port vanishes after the first kilobyte of a reply.
        FaultCase{"port_vanishes_in_a_reply", Delivery::random_chunks,
                  [](UnpluggablePort& port) { port.plug->arm_next_reply(); }, 10000, true, true,
                  false, true}),
    [](const auto& p) { return std::string(p.param.label); });

// The run without windows (`lunaro --headless --count 100`) whose device is pulled out in
// its 60th reply: it ends by itself with status 1 and the reason, and its log holds the
// samples of the whole sweeps before the removal, none made after it.
TEST(HeadlessFaults, AnUnpluggedDeviceEndsTheRunWithStatus1AndNoRowAfterIt) {
    testsupport::TempDir dir(true);
    static int argc = 1;
    static char program[] = "test_integration";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    SimulatedDevice device;
    UnpluggablePort port(device);
    install_reference_calibration();
    make_log_directory();
    port.plug->in_reply = 60;

    HeadlessOptions options;
    options.count = 100;
    ConsoleCapture console;
    EXPECT_EQ(HeadlessRun(options, device.context).exec(), 1);
    const std::string out = console.text();
    EXPECT_NE(out.find(" Warning: Device disconnected: SIMULATED-K5\n"), std::string::npos) << out;
    // The 60th reply may still arrive whole before the port is found gone; the next
    // exchange then finds it gone as it drops pending input, before its command goes out.
    // Every reply before the 60th was whole. Sweep index n answers command n + 1, and
    // samples begin with sweep 50.
    ASSERT_EQ(port.plug->writes, 60);
    const std::string failed = " Headless run failed: Device disconnected: SIMULATED-K5\n";
    std::size_t samples = 0;
    for (const std::size_t whole : {59u, 60u}) {
        const std::size_t n = whole - Constants::environment;
        if (out.find(failed + " Samples stored: " + std::to_string(n) + "\n") != std::string::npos)
            samples = n;
    }
    EXPECT_NE(samples, 0u) << out;
    const std::vector<std::string> rows = lines_of(csv_path());
    EXPECT_EQ(rows.size(), samples + 1);
    expect_whole_rows(rows);
}

}  // namespace
