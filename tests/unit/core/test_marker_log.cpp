// The event markers of a run: each one in the file the moment it is added, timed from the
// run's START, one row whatever its text, and handed to the observer.
#include "common/console.h"
#include "common/constants.h"
#include "common/fileStorage.h"
#include "core/markerLog.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::int64_t kStart = 1704449472500000LL;  // 2024-01-05 10:11:12.5 local time
const std::string kHeader = "Date,Time,Relative_time,Text\r\n";

std::string marker_file() {
    return testsupport::read_file(MarkerLog::file_path());
}

class MarkerLogTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Constants::csv_export_path); }

    testsupport::TempDir dir{true};
    ConsoleCapture console;
};

TEST_F(MarkerLogTest, EveryMarkerIsInTheFileAsSoonAsItIsAdded) {
    MarkerLog log;
    EXPECT_EQ(MarkerLog::file_path(), "logged_data/" + Constants::csv_filename() + "_markers.csv");
    ASSERT_TRUE(log.start(kStart));
    std::string expected = kHeader + "2024-01-05,10:11:12,0.0,START\r\n";
    EXPECT_EQ(marker_file(), expected);

    // Seconds since START, rounded to two decimals as the measurement log's relative time.
    const struct {
        std::int64_t after_start_us;
        const char* text;
        const char* row;
    } added[] = {
        {4999, "buffer in", "2024-01-05,10:11:12,0.0,buffer in\r\n"},
        {1234567, "rinse", "2024-01-05,10:11:13,1.23,rinse\r\n"},
        {2005000, "protein injected", "2024-01-05,10:11:14,2.0,protein injected\r\n"},
        {86397500000LL, "next day", "2024-01-06,10:11:10,86397.5,next day\r\n"},
    };
    for (const auto& a : added) {
        SCOPED_TRACE(a.text);
        ASSERT_TRUE(log.add(a.text, kStart + a.after_start_us));
        expected += a.row;
        EXPECT_EQ(marker_file(), expected);
    }
    ASSERT_TRUE(log.stop(kStart + 90000000000LL));
    EXPECT_EQ(marker_file(), expected + "2024-01-06,11:11:12,90000.0,STOP\r\n");

    ASSERT_EQ(log.markers().size(), 6u);
    EXPECT_EQ(log.markers()[2].relative_time, 1.23);
    EXPECT_EQ(log.markers()[2].timestamp_us, kStart + 1234567);
}

TEST_F(MarkerLogTest, OnlyAnActiveRunTakesMarkersAndBlankTextsAddNothing) {
    std::vector<SessionMarker> seen;
    MarkerLog log([&](const SessionMarker& m) { seen.push_back(m); });
    EXPECT_FALSE(log.add("before start", kStart - 1));
    EXPECT_FALSE(log.stop(kStart - 1));
    EXPECT_FALSE(log.active());
    EXPECT_FALSE(fs::exists(MarkerLog::file_path()));

    ASSERT_TRUE(log.start(kStart));
    EXPECT_TRUE(log.active());
    EXPECT_FALSE(log.start(kStart + 1)) << "one START per run";
    for (const char* blank : {"", " ", "\t", "\r\n", " \n  \t"})
        EXPECT_FALSE(log.add(blank, kStart + 2)) << '"' << blank << '"';
    EXPECT_TRUE(log.add(" x ", kStart + 3));
    ASSERT_TRUE(log.stop(kStart + 4));
    EXPECT_FALSE(log.active());
    EXPECT_FALSE(log.add("after stop", kStart + 5));
    EXPECT_FALSE(log.stop(kStart + 6)) << "one STOP per run";

    // The observer saw exactly the markers kept, in their order.
    EXPECT_EQ(seen, log.markers());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "START");
    EXPECT_EQ(seen[1].text, " x ");
    EXPECT_EQ(seen[2].text, "STOP");
    EXPECT_EQ(testsupport::csv_records(marker_file()).size(), 4u);  // header and three rows
}

// Whatever was typed, the file holds one record of four fields per marker, and its text
// field is the text the marker keeps (and the observer and the plots are given).
TEST_F(MarkerLogTest, AnyTextStaysOneRowAndTheKeptTextIsTheFilesText) {
    const std::vector<std::string> typed = {
        "rinse, 2 ml",
        "the \"good\" crystal",
        "protein\ninjected",
        "carriage\r\nreturn",
        std::string("bell\x07 and nul") + '\0' + " and esc\x1b",
        std::string(10000, 'y'),
        "\"\"",
        ",,,",
    };
    MarkerLog log;
    ASSERT_TRUE(log.start(kStart));
    for (const std::string& text : typed) ASSERT_TRUE(log.add(text, kStart + 1000000));
    ASSERT_TRUE(log.stop(kStart + 2000000));

    const auto records = testsupport::csv_records(marker_file());
    ASSERT_EQ(records.size(), 1 + log.markers().size());
    EXPECT_EQ(records[0], (std::vector<std::string>{"Date", "Time", "Relative_time", "Text"}));
    for (std::size_t i = 0; i < log.markers().size(); ++i) {
        SCOPED_TRACE(i);
        const auto& record = records[i + 1];
        ASSERT_EQ(record.size(), 4u);
        EXPECT_EQ(record[3], log.markers()[i].text);
    }
    // The long text is cut once, with its note, not cut again because of the note.
    EXPECT_EQ(log.markers()[6].text, std::string(FileStorage::marker_text_limit, 'y') +
                                         " [9000 more characters left out]");
    EXPECT_EQ(log.markers()[5].text, "bell\\x07 and nul\\x00 and esc\\x1B");
    EXPECT_EQ(log.markers()[4].text, "carriage\nreturn");
}

TEST_F(MarkerLogTest, AFailedWriteIsReportedOnceAndTheRunGoesOn) {
    fs::remove_all(Constants::csv_export_path);  // logged_data removed during the run
    std::vector<std::string> seen;
    MarkerLog log([&](const SessionMarker& m) { seen.push_back(m.text); });
    EXPECT_NO_THROW(log.start(kStart));
    EXPECT_NO_THROW(log.add("lost too", kStart + 1));
    const std::string warning = " Warning: cannot write the marker file";
    const std::string text = console.text();
    const auto first = text.find(warning);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;

    // Once the directory is back, the next marker is written; a new failure is told again.
    fs::create_directories(Constants::csv_export_path);
    ASSERT_TRUE(log.add("written", kStart + 2000000));
    EXPECT_EQ(marker_file(), kHeader + "2024-01-05,10:11:14,2.0,written\r\n");
    fs::remove_all(Constants::csv_export_path);
    console.clear();
    EXPECT_NO_THROW(log.stop(kStart + 3000000));
    EXPECT_NE(console.text().find(warning), std::string::npos);

    EXPECT_EQ(seen, (std::vector<std::string>{"START", "lost too", "written", "STOP"}));
    EXPECT_EQ(log.markers().size(), 4u);
}

}  // namespace
