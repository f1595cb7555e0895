// Sweep commands: what the application writes, and how the device reads it.
#include "protocol/sweepCommand.h"

#include "common/overtoneTables.h"
#include "protocol/sweepRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Start and stop are written with the fewest digits that read back to the same double. A whole
// number keeps its ".0", and very large or small values take exponent form. The step is cut toward
// zero to an integer, so 20.999 becomes 20 and -7.9 becomes -7, where rounding down would give -8.
TEST(SweepCommand, MeasurementUsesRoundTripDecimalsAndAWholeStep) {
    struct Case {
        double start, stop, step;
        const char* expected;
    };
    const Case cases[] = {
        {4989500.0, 4997500.0, 16.0, "4989500.0;4997500.0;16\n"},
        {14977500.5, 14987500.25, 20.999, "14977500.5;14987500.25;20\n"},
        {39955000.0, 45055000.0, 10200.0, "39955000.0;45055000.0;10200\n"},
        {1e16, 2.5e-5, -7.9, "1e+16;2.5e-05;-7\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SweepCommand::measurement(c.start, c.stop, c.step), c.expected);
}

// NaN and infinity have no integer value to write as the step, so the call must throw rather than
// return a command.
TEST(SweepCommand, MeasurementRefusesAStepWithoutWholePart) {
    EXPECT_THROW(SweepCommand::measurement(1, 2, std::nan("")), std::invalid_argument);
    EXPECT_THROW(SweepCommand::measurement(1, 2, std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
}

// Calibration fields carry no ".0", unlike the start and stop of a measurement. That difference in
// the text is what lets parse_measurement refuse a calibration command.
TEST(SweepCommand, CalibrationUsesIntegers) {
    EXPECT_EQ(SweepCommand::calibration(1000000, 6000000, 1000), "1000000;6000000;1000\n");
    EXPECT_EQ(SweepCommand::calibration(46000000, 51000000, 1000), "46000000;51000000;1000\n");
}

TEST(SimulatedCommand, EveryMeasurementBandAndCalibrationSectionHasItsPointCount) {
    std::vector<std::string> commands;
    const std::vector<double> peaks5{4995000, 14985000, 24975000, 34965000, 44955000};
    const std::vector<double> peaks10{9990000, 29970000, 49950000};
    for (std::size_t i = 0; i < peaks5.size(); ++i) {
        const auto w = Overtone_Switcher_5MHz(peaks5).overtone5MHz_to_freq_range(int(i));
        ASSERT_TRUE(w);
        // The step is a 500th of the band, which gives 501 points with both ends counted. This
        // holds only while the width is a multiple of 500 Hz: a width of 8250 would give 16.5, cut
        // to 16, and so 516 points.
        commands.push_back(
            SweepCommand::measurement(w->start, w->stop, (w->stop - w->start) / 500));
    }
    for (std::size_t i = 0; i < peaks10.size(); ++i) {
        const auto w = Overtone_Switcher_10MHz(peaks10).overtone10MHz_to_freq_range(int(i));
        ASSERT_TRUE(w);
        commands.push_back(
            SweepCommand::measurement(w->start, w->stop, (w->stop - w->start) / 500));
    }
    for (const std::string& command : commands) {
        // SweepRequest::parse takes the line without its terminator, so the last character is
        // dropped first. The second argument is the largest point count accepted.
        const auto request = SweepRequest::parse(command.substr(0, command.size() - 1), 200001);
        ASSERT_TRUE(request) << command;
        EXPECT_EQ(request->points, 501u) << command;
    }
    const auto section = SweepRequest::parse("46000000;51000000;1000", 200001);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->points, 5001u);
    // Points count from zero, so the last of 5001 is index 5000: 46000000 + 5000 * 1000 =
    // 51000000, exactly the stop.
    EXPECT_EQ(section->frequency(5000), 51000000.0);
}

TEST(SimulatedCommand, LinesThatAreNoSweep) {
    const char* lines[] = {"",
                           "1000;2000",
                           "1000;2000;10;5",
                           "a;2000;10",
                           "2000;1000;10",
                           "1000;2000;0",
                           "1000;2000;0.9",
                           "1000;2000;-10",
                           "0;2000;10",
                           "1000;9000000;10" /* more points than the device holds */};
    for (const char* line : lines) EXPECT_FALSE(SweepRequest::parse(line, 200001)) << line;
    // The step is truncated to whole hertz, the stop need not lie on the grid.
    const auto r = SweepRequest::parse("1000;1100;33.7", 200001);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->step_hz, 33.0);
    // The points are 1000, 1033, 1066 and 1099; the next, 1132, would pass the stop.
    EXPECT_EQ(r->points, 4u);
}

TEST(SweepCommand, TheDeviceReadsWhatTheApplicationWrites) {
    // Start, whole step and point count survive the trip through the text, including
    // starts that need every digit and steps the device truncates.
    struct Case {
        double start, stop, step;
        double step_read;
        std::size_t points;
    };
    // Points are the whole steps that fit, plus one for the start. In the second row 9999.75 / 20
    // = 499.99, so 499 steps and 500 points; in the last the band is just under one step wide,
    // which leaves the start alone.
    const Case cases[] = {
        {4989500.0, 4997500.0, 16.0, 16.0, 501},
        {14977500.5, 14987500.25, 20.999, 20.0, 500},
        {0.1 + 0.2, 1000.3, 9.99, 9.0, 112},
        {1.0000000000000002, 2.0, 1.0, 1.0, 1},
    };
    for (const Case& c : cases) {
        const std::string command = SweepCommand::measurement(c.start, c.stop, c.step);
        ASSERT_EQ(command.back(), SweepCommand::line_end);
        const auto request = SweepRequest::parse(command.substr(0, command.size() - 1), 200001);
        ASSERT_TRUE(request) << command;
        // Compared exactly, not within a tolerance: one lost digit in the text would turn 0.1 +
        // 0.2 into 0.3 and fail here.
        EXPECT_EQ(request->start_hz, c.start) << command;
        EXPECT_EQ(request->step_hz, c.step_read) << command;
        EXPECT_EQ(request->points, c.points) << command;
    }
    const std::string section = SweepCommand::calibration(1000000, 6000000, 1000);
    const auto request = SweepRequest::parse(section.substr(0, section.size() - 1), 200001);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->points, 5001u);
}

}  // namespace

// A recording's command read back as the band it asked for: only what the application
// writes is a band, so a re-analysis cannot process a sweep over another grid than swept.
TEST(SweepCommand, AMeasurementCommandReadsBackAsItsBand) {
    // Unlike SweepRequest::parse, this reader needs the line end kept on the command.
    const auto band = SweepCommand::parse_measurement("44950249.0;44959749.0;19\n");
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->start, 44950249.0);
    EXPECT_EQ(band->stop, 44959749.0);
    EXPECT_EQ(band->step, 19.0);
    const auto exact = SweepCommand::parse_measurement(SweepCommand::measurement(0.1, 0.7, 3));
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->start, 0.1);
    // In order: a start without ".0", no line end, a step with a decimal part, a missing step, a
    // calibration command, fields that are no numbers, and empty text. The first three hold the
    // right numbers and are refused for their spelling alone.
    for (const char* other :
         {"44950249;44959749.0;19\n", "44950249.0;44959749.0;19", "44950249.0;44959749.0;19.0\n",
          "44950249.0;44959749.0\n", "1000000;6000000;1000\n", "a;b;c\n", ""})
        EXPECT_FALSE(SweepCommand::parse_measurement(other).has_value()) << other;
}
