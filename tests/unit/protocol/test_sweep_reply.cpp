// Sweep replies: how the device writes one, and how the application converts it.
#include "protocol/sweepReply.h"

#include "protocol/converterCounts.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ten sections of 5001 points share nine boundary points, so the joined sweep has 10 * 5001 - 9 =
// 50001.
TEST(SweepExchangeGolden, CalibrationSectionsJoinToTheCalibrationSweep) {
    const fs::path dir = testsupport::golden_dir() / "crystal5" / "calibration";
    std::vector<double> amplitude, phase;
    for (int k = 0; k < 10; ++k) {
        const std::string reply =
            testsupport::read_file(dir / ("section_" + std::to_string(k) + ".reply"));
        // The last argument says whether a temperature is wanted. With false the sweep converts
        // without one and leaves the optional empty.
        const ConvertedSweep sweep = SweepReply::convert(reply, 5001, false);
        ASSERT_EQ(sweep.status, ExchangeStatus::ok) << "section " << k << ": " << sweep.reason;
        EXPECT_FALSE(sweep.temperature.has_value());
        // Each section repeats the last point of the one before it.
        const std::size_t first = k == 0 ? 0 : 1;
        amplitude.insert(amplitude.end(), sweep.amplitude.begin() + first, sweep.amplitude.end());
        phase.insert(phase.end(), sweep.phase.begin() + first, sweep.phase.end());
    }
    const auto table = testsupport::read_table(dir / "Calibration.txt");
    const auto expected_amplitude = testsupport::column(table, 1);
    const auto expected_phase = testsupport::column(table, 2);
    // The sizes are asserted first because the loop below indexes the expected values by the
    // length of the joined sweep.
    ASSERT_EQ(amplitude.size(), 50001u);
    ASSERT_EQ(expected_amplitude.size(), 50001u);
    for (std::size_t i = 0; i < amplitude.size(); ++i) {
        // ASSERT rather than EXPECT stops at the first differing row instead of reporting up to
        // 50001 of them.
        ASSERT_NEAR(amplitude[i], expected_amplitude[i], 1e-12) << "row " << i;
        ASSERT_NEAR(phase[i], expected_phase[i], 1e-12) << "row " << i;
    }
}

TEST(SweepReplyFormat, LinesAsTheDeviceWritesThem) {
    EXPECT_EQ(SweepReply::data_line(4096, 4100), "4096;4100\n");
    EXPECT_EQ(SweepReply::data_line(0, 8191), "0;8191\n");
    struct Case {
        double celsius;
        const char* line;
    };
    // Temperatures are rounded to two decimals, and trailing zeros are kept. A small negative
    // value that rounds to zero loses its sign: -0.004 is written as 0.00, not -0.00.
    const Case cases[] = {
        {25.0, "25.00\n"},   {24.999, "25.00\n"}, {3.14159, "3.14\n"}, {0.05, "0.05\n"},
        {100.1, "100.10\n"}, {-0.5, "-0.50\n"},   {-7.25, "-7.25\n"},  {-0.004, "0.00\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(SweepReply::temperature_line(c.celsius), c.line);
}

TEST(SweepReplyFormat, AWrittenReplyConvertsToItsCounts) {
    // Every count of the scale, in a reply of the device's own form.
    std::vector<int> counts;
    // Steps of 13 sample the scale from 0 up to 8190, which keeps the reply short.
    for (int count = 0; count <= ConverterCounts::max_count; count += 13) counts.push_back(count);
    std::string reply;
    // The second field runs through the counts backwards, so a conversion that swapped amplitude
    // and phase would be caught.
    for (std::size_t i = 0; i < counts.size(); ++i)
        reply += SweepReply::data_line(counts[i], counts[counts.size() - 1 - i]);
    // The order matters: data lines first, then the temperature, then the terminator that closes
    // the reply.
    reply += SweepReply::temperature_line(-3.456);
    reply += SweepReply::terminator;

    const ConvertedSweep sweep = SweepReply::convert(reply, counts.size(), true);
    ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Compared exactly, so the conversion must give the same last digits as ConverterCounts
        // does for the count that was written.
        EXPECT_EQ(sweep.amplitude[i], ConverterCounts::to_gain_db(counts[i])) << i;
        EXPECT_EQ(sweep.phase[i], ConverterCounts::to_phase_deg(counts[counts.size() - 1 - i]))
            << i;
    }
    // The value comes back as -3.46, not -3.456, since only two decimals travel in the text. An
    // empty optional would fail here too.
    EXPECT_EQ(sweep.temperature, -3.46);
    // The same text is a calibration section too: the temperature line is then not read.
    const ConvertedSweep section = SweepReply::convert(reply, counts.size(), false);
    EXPECT_EQ(section.status, ExchangeStatus::ok) << section.reason;
    EXPECT_FALSE(section.temperature);
    // One point more or fewer than the reply holds: not this sweep.
    EXPECT_EQ(SweepReply::convert(reply, counts.size() + 1, true).status,
              ExchangeStatus::exchange_failure);
    // A wrong point count is reported through the status, so callers must look at it before using
    // the vectors.
    EXPECT_EQ(SweepReply::convert(reply, counts.size() - 1, true).status,
              ExchangeStatus::exchange_failure);
}

}  // namespace
