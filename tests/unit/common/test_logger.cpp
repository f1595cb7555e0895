/*
 * Checks what the logger writes to its file and to the console, and how it behaves before setup,
 * after closing and when setup fails. The logging calls are static and share one configuration,
 * which constructing a Logger sets up and Logger::close() ends. Each fixture test captures the
 * console and reads the log back as text, then compares whole lines. Time stamps vary from run to
 * run, so they are matched by pattern and the rest literally.
 */
#include "common/architecture.h"
#include "common/console.h"
#include "common/logger.h"

#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using testsupport::read_file;

namespace {

const std::string kStamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3})";

// Splits at line feeds and drops them. An empty line in the middle is kept, while a final line
// feed adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // Text after the last line feed still counts as a line, so an unterminated record is not lost.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A record line: time stamp, separator, level, separator, then exactly the message.
bool is_record(const std::string& line, const std::string& sep, const std::string& level,
               const std::string& message) {
    // The message is compared literally from the end of the line, because brackets and dots in it
    // would have a special meaning in a regular expression. The size test comes first, since the
    // subtraction would wrap around for a line shorter than the message.
    if (line.size() < message.size() ||
        line.compare(line.size() - message.size(), message.size(), message) != 0)
        return false;
    // The pattern must match everything before the message, so stray text between the level and
    // the message makes the check fail.
    return std::regex_match(line.substr(0, line.size() - message.size()),
                            std::regex(kStamp + sep + level + sep));
}

class LoggerTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir{true};
    ConsoleCapture console;
    // The configuration outlives the Logger object of a test, so it is closed here, before the
    // fixture's members are destroyed and the next test starts.
    void TearDown() override { Logger::close(); }
    std::string log() const { return read_file(Logger::log_file_path()); }
    // Needs a log with at least three lines, because erase() is given a range of exactly three.
    // Tests that check the banner records themselves use lines_of(log()) instead.
    std::vector<std::string> log_after_banner() const {
        auto lines = lines_of(log());
        lines.erase(lines.begin(), lines.begin() + 3);  // platform, path, runtime records
        return lines;
    }
};

TEST_F(LoggerTest, RecordFormatLevelsAndTags) {
    Logger logger(LoggerLevel::INFO, false);
    Logger::d("", "hidden at INFO");
    Logger::i("", "Clicked START");
    Logger::w("Serial", "slow");
    Logger::e("", "bad");
    const auto lines = log_after_banner();
    // Three of the four calls leave a record, since DEBUG lies below the INFO threshold. The size
    // is asserted first because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u) << log();
    EXPECT_TRUE(is_record(lines[0], ",", "INFO", "[] Clicked START")) << lines[0];
    EXPECT_TRUE(is_record(lines[1], ",", "WARNING", "[Serial] slow")) << lines[1];
    EXPECT_TRUE(is_record(lines[2], ",", "ERROR", "[] bad")) << lines[2];
}

TEST_F(LoggerTest, DebugThresholdKeepsDebugRecords) {
    Logger logger(LoggerLevel::DEBUG, false);
    Logger::d("", "shown at DEBUG");
    const auto lines = log_after_banner();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(is_record(lines[0], ",", "DEBUG", "[] shown at DEBUG")) << lines[0];
}

TEST_F(LoggerTest, MessageEndingInLineBreakLeavesEmptyLine) {
    Logger logger(LoggerLevel::INFO, false);
    Logger::i("", "Application closed\n");
    const std::string text = log();
    // One line feed comes from the message and the other ends the record, which leaves an empty
    // line in the log.
    EXPECT_THAT(text, ::testing::EndsWith(",INFO,[] Application closed\n\n"));
}

TEST_F(LoggerTest, AppendsToLargeExistingLogWithoutRotating) {
    fs::create_directory("logged_data");
    const std::string old(6000, 'x');
    testsupport::write_file(Logger::log_file_path(), old + "\n");
    Logger logger(LoggerLevel::INFO, false);
    Logger::i("", "after");
    Logger::close();
    Logger again(LoggerLevel::INFO, false);
    Logger::i("", "second run");
    Logger::close();
    const std::string text = log();
    // A search backwards from position 0 can match only at the very start, so this proves that the
    // old content is still there, unchanged and in front.
    EXPECT_EQ(text.rfind(old + "\n", 0), 0u);
    EXPECT_THAT(text, ::testing::HasSubstr("[] after\n"));
    EXPECT_THAT(text, ::testing::EndsWith("[] second run\n"));
    // The distance between the begin and end iterators is the number of directory entries, and the
    // log itself is the one expected.
    EXPECT_EQ(std::distance(fs::directory_iterator("logged_data"), fs::directory_iterator()), 1)
        << "no backup file";
}

TEST_F(LoggerTest, BannerWithoutEchoPrintsNoRecords) {
    Logger logger(LoggerLevel::INFO, false);
    // The path is missing from this text on purpose: it is recorded in the log file below, but the
    // console banner doesn't show it.
    EXPECT_EQ(console.text(),
              "-----------------------------\n"
              " Real-Time Lunaro GUI - 2.1\n"
              "-----------------------------\n"
              "\n SYSTEM INFORMATIONS:\n"
              " Platform: " +
                  Architecture::get_os_name() +
                  "\n"
                  " Qt runtime version: " +
                  Architecture::get_runtime_version() + "\n");
    const auto lines = lines_of(log());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(is_record(lines[0], ",", "INFO", "[] Platform: " + Architecture::get_os_name()));
    EXPECT_TRUE(is_record(lines[1], ",", "INFO", "[] Path: " + Architecture::get_path()));
    EXPECT_TRUE(is_record(lines[2], ",", "INFO",
                          "[] Qt runtime version: " + Architecture::get_runtime_version()));
}

TEST_F(LoggerTest, EchoInterleavesRecordsWithConsoleLines) {
    Logger logger(LoggerLevel::INFO, true);
    Logger::report_warning("check the port");
    const auto lines = lines_of(console.text());
    // Five heading lines (the empty one included) come first, then platform line and record, path
    // record, Qt line and record, and finally the warning with its record: 5 + 2 + 1 + 2 + 2 = 12.
    // Echoed records are separated by spaces, those in the file by commas.
    ASSERT_EQ(lines.size(), 12u) << console.text();
    EXPECT_EQ(lines[5], " Platform: " + Architecture::get_os_name());
    EXPECT_TRUE(is_record(lines[6], " ", "INFO", "[] Platform: " + Architecture::get_os_name()));
    EXPECT_TRUE(is_record(lines[7], " ", "INFO", "[] Path: " + Architecture::get_path()));
    EXPECT_EQ(lines[8], " Qt runtime version: " + Architecture::get_runtime_version());
    EXPECT_TRUE(is_record(lines[9], " ", "INFO",
                          "[] Qt runtime version: " + Architecture::get_runtime_version()));
    EXPECT_EQ(lines[10], " check the port");
    EXPECT_TRUE(is_record(lines[11], " ", "WARNING", "[] check the port"));
}

TEST_F(LoggerTest, NothingIsWrittenWhenNotConfiguredOrClosed) {
    // Logging before any setup must not even create the directory.
    Logger::i("", "before");
    EXPECT_FALSE(fs::exists("logged_data"));
    { Logger logger(LoggerLevel::INFO, true); }
    Logger::close();
    const std::string closed_log = log();
    console.clear();
    Logger::report_info("after close");
    EXPECT_EQ(log(), closed_log);
    // The report still reaches the user as a plain console line, but no record is echoed, although
    // the logger had been set up with echo on.
    EXPECT_EQ(console.text(), " after close\n");
    EXPECT_FALSE(Logger::is_configured());
}

// Without its file the log touches nothing on disk, while the banner and the console echo
// of the records stay as they are.
TEST_F(LoggerTest, WithoutItsFileNothingIsWrittenOnDisk) {
    { Logger logger(LoggerLevel::INFO, true, false); }
    // The Logger object is already gone here. Leaving its scope does not end the configuration,
    // only close() does.
    EXPECT_TRUE(Logger::is_configured());
    Logger::report_warning("check the port");
    Logger::close();
    EXPECT_FALSE(fs::exists("logged_data"));
    const auto lines = lines_of(console.text());
    ASSERT_EQ(lines.size(), 12u) << console.text();
    EXPECT_EQ(lines[5], " Platform: " + Architecture::get_os_name());
    EXPECT_TRUE(is_record(lines[11], " ", "WARNING", "[] check the port"));
}

TEST_F(LoggerTest, SetupFailureNamesPathAndLeavesLoggerUnconfigured) {
    // A regular file takes the name of the directory, so the log directory cannot be created.
    testsupport::write_file("logged_data", "a file in the way");
    try {
        Logger logger(LoggerLevel::INFO, false);
        FAIL() << "no error";
    } catch (const LoggerSetupError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("logged_data"));
    }
    EXPECT_FALSE(Logger::is_configured());
    fs::remove("logged_data");
    // The blocking file has to be removed first. Every component becomes a directory, the last one
    // included, so this time the directory is fine and opening the log file itself fails.
    fs::create_directories(Logger::log_file_path());  // a directory where the file belongs
    try {
        Logger logger(LoggerLevel::INFO, false);
        FAIL() << "no error";
    } catch (const LoggerSetupError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Real-Time Lunaro GUI.log: Is a directory"));
    }
    EXPECT_FALSE(Logger::is_configured());
    // Covers both failed attempts, since the capture was not cleared between them.
    EXPECT_EQ(console.text(), "") << "no banner after a failed setup";
}

TEST(LoggerFormat, AscTime) {
    LocalTime t;
    // Year 119 counts from 1900 and month 4 counts from 0, which gives 2019-05. The 7 milliseconds
    // must be padded to three digits, as ",7" would read like 700.
    t.tm.tm_year = 119;
    t.tm.tm_mon = 4;
    t.tm.tm_mday = 3;
    t.tm.tm_hour = 14;
    t.tm.tm_min = 22;
    t.tm.tm_sec = 5;
    t.millis = 7;
    EXPECT_EQ(Logger::format_asctime(t), "2019-05-03 14:22:05,007");
    EXPECT_EQ(Logger::log_file_path(), "logged_data/Real-Time Lunaro GUI.log");
    EXPECT_STREQ(Logger::level_name(LoggerLevel::WARNING), "WARNING");
    EXPECT_EQ(int(LoggerLevel::CRITICAL), 50);
    EXPECT_EQ(int(LoggerLevel::DEBUG), 10);
}

}  // namespace
