// The real serial path end to end: the simulated K-5 served on a pseudo-terminal by the
// lunaro_simdevice program, reached through the QtSerialPort link.
#include "link/qtSerialLink.h"
#include "processors/sweepExchange.h"
#include "protocol/sweepCommand.h"

#include "device_program.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using testsupport::DeviceProgram;

// The sample count must match the command it goes with, both ends included: 4989500 to 4997500 Hz
// in steps of 16 is 8000 / 16 + 1 = 501 points, and 1 to 6 MHz in steps of 1000 is 5001.
ExchangeOptions options(std::size_t samples, bool temperature) {
    ExchangeOptions o;
    o.samples = samples;
    o.read_temperature = temperature;
    o.timeout_ms = 20000;
    return o;
}

// The first maximum wins a tie. Empty input gives 0, which is no valid index, so the tests assert
// the exchange status before they use the result.
std::size_t peak_index(const std::vector<double>& values) {
    return std::size_t(std::max_element(values.begin(), values.end()) - values.begin());
}

TEST(PtyLink, MeasurementSweepAndCalibrationSectionThroughTheSerialPort) {
    DeviceProgram device({"--point-time", "0.02"});
    ASSERT_FALSE(device.path().empty());
    PortSettings settings;
    settings.name = device.path();
    QtSerialLink link(settings);
    ASSERT_NO_THROW(link.open());
    link.discard();

    // Around the fundamental of the simulated 5 MHz crystal (near 4995000 Hz).
    const ConvertedSweep sweep = SweepExchange::run(
        link, SweepCommand::measurement(4989500.0, 4997500.0, 16.0), options(501, true));
    // Fatal on purpose: the lines below dereference the temperature and index the vectors, which
    // needs a successful exchange.
    ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
    ASSERT_TRUE(sweep.temperature);
    EXPECT_NEAR(*sweep.temperature, 25.0, 0.5);
    EXPECT_NE(sweep.amplitude.back(), 0.0);  // every point arrived
    // Index back to frequency: 4995000 Hz lies 343.75 steps above the start, so the nearest point
    // is 344, at 4995004 Hz. The tolerance is about six steps.
    const double resonance = 4989500.0 + 16.0 * double(peak_index(sweep.amplitude));
    EXPECT_NEAR(resonance, 4995000.0, 100.0);
    // A clear peak: well above both ends of the band.
    EXPECT_GT(sweep.amplitude[peak_index(sweep.amplitude)], sweep.amplitude.front() + 10);
    EXPECT_GT(sweep.phase[peak_index(sweep.phase)], 80.0);

    const ConvertedSweep section = SweepExchange::run(
        link, SweepCommand::calibration(1000000, 6000000, 1000), options(5001, false));
    ASSERT_EQ(section.status, ExchangeStatus::ok) << section.reason;
    // 4995000 Hz is exactly point 3995 of this grid, and the tolerance is one step to either side.
    EXPECT_NEAR(1000000.0 + 1000.0 * double(peak_index(section.amplitude)), 4995000.0, 1000.0);
    EXPECT_EQ(peak_index(section.phase), peak_index(section.amplitude));
    link.close();
    EXPECT_EQ(device.terminate(), 0);
}

TEST(PtyLink, SymbolicLinkAndByteByByteDelivery) {
    testsupport::TempDir dir;
    const fs::path alias = dir.path() / "ttyK5";
    DeviceProgram device({"--point-time", "0", "--delivery", "bytes", "--crystal", "10", "--link",
                          QString::fromStdString(alias.string())});
    ASSERT_FALSE(device.path().empty());
    // Checked while the device program runs, since the link is expected to be gone after it ends.
    ASSERT_TRUE(fs::is_symlink(alias));
    PortSettings settings;
    settings.name = alias.string();
    QtSerialLink link(settings);
    ASSERT_NO_THROW(link.open());
    const ConvertedSweep sweep = SweepExchange::run(
        link, SweepCommand::measurement(9982500.0, 9992500.0, 20.0), options(501, true));
    ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
    // The expected peak is point 375: 9982500 + 20 * 375 = 9990000.
    EXPECT_NEAR(9982500.0 + 20.0 * double(peak_index(sweep.amplitude)), 9990000.0, 100.0);
    link.close();
    EXPECT_EQ(device.terminate(), 0);
    // symlink_status looks at the link itself. A plain exists(alias) follows it and would also be
    // false for a dangling link left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(alias)));  // removed on the way out
}

TEST(PtyLink, FaultsArriveOverTheWire) {
    // The three runs below depend on this order: one faulty reply, one good one, then no device.
    DeviceProgram device({"--point-time", "0", "--fault", "truncated-line", "--fault-count", "1",
                          "--vanish-after", "2"});
    ASSERT_FALSE(device.path().empty());
    PortSettings settings;
    settings.name = device.path();
    QtSerialLink link(settings);
    ASSERT_NO_THROW(link.open());
    const std::string command = SweepCommand::measurement(4989500.0, 4997500.0, 16.0);
    EXPECT_EQ(SweepExchange::run(link, command, options(501, true)).status,
              ExchangeStatus::exchange_failure);
    // Same link, not reopened: a broken reply must not spoil the next exchange.
    EXPECT_EQ(SweepExchange::run(link, command, options(501, true)).status, ExchangeStatus::ok);
    // The device has gone: the port fails instead of waiting for a reply forever.
    ExchangeOptions bounded = options(501, true);
    bounded.timeout_ms = 5000;
    const ConvertedSweep gone = SweepExchange::run(link, command, bounded);
    EXPECT_EQ(gone.status, ExchangeStatus::exchange_failure);
    // The truncated line gave the same status, so this flag is what shows that the port itself was
    // lost.
    EXPECT_TRUE(gone.port_gone) << gone.reason;
}

}  // namespace
