/*
 * Pins the fixed values and derived texts that the rest of the program takes from Constants: the
 * start stamp, the paths, the calibration frequencies and the source names. The stamp is checked
 * first with given moments, then as the run's own file name, which in turn is part of the sweep
 * export path. One test changes the locale of the whole process and has to put it back before it
 * ends, since later tests share it.
 */
#include "common/architecture.h"
#include "common/constants.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The month counts from 0 as in std::tm while the day counts from 1, so moment(2019, 4, 3, ...) is
// 3 May. The braces zero the fields that are not set here.
std::tm moment(int year, int mon, int day, int h, int m, int s) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

TEST(StartStamp, Format) {
    EXPECT_EQ(Constants::format_start_stamp(moment(2019, 4, 3, 14, 22, 5)), "2019-May-03_14-22-05");
    EXPECT_EQ(Constants::format_start_stamp(moment(2020, 0, 1, 0, 0, 0)), "2020-Jan-01_00-00-00");
    EXPECT_EQ(Constants::format_start_stamp(moment(2021, 11, 31, 23, 59, 59)),
              "2021-Dec-31_23-59-59");
}

TEST(StartStamp, EnglishMonthWhateverTheLocale) {
    // A null locale only queries the current one. The result is copied because a later setlocale
    // call may overwrite the text it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    // A name that is not installed returns null and leaves the locale unchanged, so the loop stops
    // at the first one that works.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name)) {
            switched = true;
            break;
        }
    // Both stamps have to be made before the locale is restored, or they would prove nothing about
    // a foreign one.
    const std::string may = Constants::format_start_stamp(moment(2019, 4, 3, 1, 2, 3));
    const std::string oct = Constants::format_start_stamp(moment(2019, 9, 3, 1, 2, 3));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(may, "2019-May-03_01-02-03");
    EXPECT_EQ(oct, "2019-Oct-03_01-02-03");  // "Okt" in German, "oct." in French
    // The skip comes last, so the expectations above have already run in the unchanged locale.
    if (!switched)
        GTEST_SKIP() << "no non-English locale installed; format checked in C locale only";
}

TEST(StartStamp, FixedOncePerRun) {
    // Equal addresses mean both calls refer to one stored string. Its content depends on the start
    // time, so only its length of 20 can be compared.
    EXPECT_EQ(&Constants::csv_filename(), &Constants::csv_filename());
    EXPECT_EQ(Constants::csv_filename().size(), std::string("2019-May-03_14-22-05").size());
}

TEST(Constants, DerivedPaths) {
    const std::string s =
        Architecture::get_os() == OSType::linux || Architecture::get_os() == OSType::macosx ? "/"
                                                                                            : "\\";
    EXPECT_EQ(Constants::slash(), s);
    EXPECT_EQ(Constants::csv_sweeps_export_path(), "logged_data" + s + Constants::csv_filename());
    EXPECT_EQ(Constants::csv_calibration_path(), "Lunaro" + s + "Calibration_5MHz.txt");
    EXPECT_EQ(Constants::csv_calibration_path10(), "Lunaro" + s + "Calibration_10MHz.txt");
    EXPECT_EQ(Constants::cvs_peakfrequencies_path(), "Lunaro" + s + "PeakFrequencies.txt");
    EXPECT_EQ(std::string(Constants::log_filename), std::string(Constants::app_title) + ".log");
}

TEST(Constants, CalibrationGrid) {
    const auto& grid = Constants::calibration_readFREQ();
    // Both ends are included: 50000 steps of 1 kHz from 1 MHz to 51 MHz make 50001 points. The
    // check comes first because the indexing below relies on it.
    ASSERT_EQ(grid.size(), 50001u);
    EXPECT_EQ(Constants::calibration_fStep, 1000.0);
    EXPECT_EQ(grid.front(), 1000000.0);
    EXPECT_EQ(grid[5000], 6000000.0);
    EXPECT_EQ(grid.back(), 51000000.0);
    // Every point a whole number of hertz, 1 kHz apart: the ten 5001-point sections
    // joined with their shared end points.
    for (std::size_t i = 0; i < grid.size(); ++i)
        ASSERT_EQ(grid[i], 1000000.0 + 1000.0 * double(i)) << i;
    // Each section adds 5000 new points and the last end point adds one: 10 * 5000 + 1 = 50001.
    EXPECT_EQ(Constants::calib_sections * (Constants::calib_samples - 1) + 1,
              Constants::calibration_default_samples);
}

TEST(Constants, SourcesAndVersion) {
    // The SourceType values serve as indices into this list. SocketClient is 2 and so has no entry
    // in it.
    ASSERT_EQ(Constants::app_sources.size(), 2u);
    EXPECT_STREQ(Constants::app_sources[int(SourceType::serial)], "Measurement Lunaro K-5 Device");
    EXPECT_STREQ(Constants::app_sources[int(SourceType::calibration)],
                 "Calibration Lunaro K-5 Device");
    EXPECT_EQ(int(SourceType::SocketClient), 2);
    EXPECT_EQ(MinimalVersion::major, 3);
    EXPECT_EQ(MinimalVersion::minor, 2);
}

}  // namespace
