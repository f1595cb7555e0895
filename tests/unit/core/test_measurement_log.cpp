// The measurement log of a run: a row per sample and, with export on, the sweep file of
// that very sample, numbered after the files an earlier run left.
#include "common/console.h"
#include "common/constants.h"
#include "common/numericTable.h"
#include "core/measurementLog.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path sweep_file(long number) {
    return fs::path(Constants::csv_sweeps_export_path() + "_fundamental") /
           ("sweep_fundamental_" + std::to_string(number) + ".txt");
}

TEST(MeasurementLog, EverySweepFileHoldsItsOwnSamplesSweepAfterTheEarlierFiles) {
    struct Case {
        std::vector<long> earlier;  // sweep files already in the directory
        long first;                 // number of this run's first file
    };
    for (const Case& c : {Case{{}, 0}, Case{{0, 1, 2}, 3}, Case{{4}, 5}}) {
        testsupport::TempDir dir(true);
        fs::create_directories(Constants::csv_export_path);
        fs::create_directories(sweep_file(0).parent_path());
        for (long n : c.earlier) testsupport::write_file(sweep_file(n), "earlier\n");
        ConsoleCapture console;
        MeasurementLog log("fundamental", true, {1.0, 2.0, 3.0});
        for (int k = 0; k < 3; ++k)
            log.store(Sample{k, 4995000.0 + k, 3e-4, 25.0}, SweepArray(3, double(k)),
                      SweepArray(3, -double(k)));
        EXPECT_EQ(log.stored(), 3);
        for (long n : c.earlier) EXPECT_EQ(testsupport::read_file(sweep_file(n)), "earlier\n");
        for (int k = 0; k < 3; ++k) {
            const auto columns = NumericTable::read_columns(sweep_file(c.first + k).string());
            ASSERT_EQ(columns.size(), 3u);
            EXPECT_EQ(columns[0], (std::vector<double>{1.0, 2.0, 3.0}));
            EXPECT_EQ(columns[1], std::vector<double>(3, double(k))) << "file " << c.first + k;
            EXPECT_EQ(columns[2], std::vector<double>(3, -double(k))) << "file " << c.first + k;
        }
    }
}

// Rows written in one go (a late drain, a re-analysis) still carry each sample's own date,
// time and relative time, taken from its stamp, never from the moment of writing.
TEST(MeasurementLog, RowsCarryTheirSamplesOwnTimes) {
    testsupport::TempDir dir(true);
    fs::create_directories(Constants::csv_export_path);
    ConsoleCapture console;
    MeasurementLog log("fundamental", false, {1.0});
    const std::int64_t start = 1704449472500000LL;  // 2024-01-05 10:11:12.5 local time
    const double nan = std::nan("");
    // The first sample's temperature is no number: its row counts as the clock's start.
    for (const Sample& s :
         {Sample{start - 200000, 4995000.0, 3e-4, nan}, Sample{start, 4995001.0, 3e-4, 25.0},
          Sample{start + 199999, 4995002.0, 3e-4, 25.0},
          Sample{start + 86400000000LL - 2500000, 4995003.0, 3e-4, 25.0}})
        log.store(s, {1.0}, {2.0});
    EXPECT_EQ(testsupport::read_file(fs::path(Constants::csv_export_path) /
                                     (Constants::csv_filename() + "_fundamental.csv")),
              "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n"
              "2024-01-05,10:11:12,0.0,nan,4995000.0,0.0003\r\n"
              "2024-01-05,10:11:12,0.0,25.0,4995001.0,0.0003\r\n"
              "2024-01-05,10:11:12,0.2,25.0,4995002.0,0.0003\r\n"
              "2024-01-06,10:11:10,86397.5,25.0,4995003.0,0.0003\r\n");
}

TEST(MeasurementLog, WithoutExportOnlyRowsAreWrittenAndCounted) {
    testsupport::TempDir dir(true);
    fs::create_directories(Constants::csv_export_path);
    ConsoleCapture console;
    MeasurementLog log("fundamental", false, {1.0});
    log.store(Sample{1, 4995000.0, 3e-4, 25.0}, {1.0}, {2.0});
    log.store(Sample{2, 4995001.0, 3e-4, 25.0}, {1.0}, {2.0});
    EXPECT_EQ(log.stored(), 2);
    EXPECT_FALSE(fs::exists(sweep_file(0).parent_path()));
    EXPECT_TRUE(fs::exists(fs::path(Constants::csv_export_path) /
                           (Constants::csv_filename() + "_fundamental.csv")));
}

}  // namespace
