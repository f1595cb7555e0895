/*
 * Checks FileStorage by calling it on temporary directories and reading the resulting files back
 * byte by byte. The text builders (csv_row, marker_row, format_columns) are tested alone first;
 * the saving calls are then tested for what they add around that text: one header per file, an
 * announcement on the console, and errors that name the path. Failing calls are followed by a look
 * at the disk, since a refusal has to leave earlier contents as they were. TempDir(true) goes with
 * tests that use relative paths, while the others build their paths from dir.path().
 */
#include "common/console.h"
#include "common/fileStorage.h"
#include "common/logger.h"
#include "common/numericTable.h"

#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Takes calendar values as people write them and shifts them to the offsets of std::tm: the year
// counts from 1900 and the month from 0, so 2019 and 5 are stored as 119 and 4.
LocalTime at(int y, int mo, int d, int h, int mi, int s) {
    LocalTime t;
    t.tm.tm_year = y - 1900;
    t.tm.tm_mon = mo - 1;
    t.tm.tm_mday = d;
    t.tm.tm_hour = h;
    t.tm.tm_min = mi;
    t.tm.tm_sec = s;
    return t;
}

// The fields text holds the numbers only; the test puts the fixed date and time before it and the
// line end after it.
struct RowCase {
    double relative_time, temperature, frequency, dissipation;
    const char* fields;  // the four number fields as written
};

class CsvRowTest : public ::testing::TestWithParam<RowCase> {};

// The clock value is passed in, so the whole row can be compared exactly, including its CRLF.
TEST_P(CsvRowTest, RoundsAndFormatsToTheByte) {
    const RowCase& c = GetParam();
    EXPECT_EQ(FileStorage::csv_row(at(2019, 5, 3, 14, 22, 6), c.relative_time, c.temperature,
                                   c.frequency, c.dissipation),
              std::string("2019-05-03,14:22:06,") + c.fields + "\r\n");
}

const double kNaN = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Rounding, CsvRowTest,
    ::testing::Values(
        RowCase{0.0, 25.31, 4994512.346, 3.4567e-05, "0.0,25.31,4994512.35,3.4567e-05"},
        RowCase{12.3, 12.0, 4994512.0, 0.5, "12.3,12.0,4994512.0,0.5"},
        RowCase{2.675, -0.004, 25.005, 1e-3, "2.67,-0.0,25.0,0.001"},
        RowCase{kNaN, HUGE_VAL, -HUGE_VAL, kNaN, "nan,inf,-inf,nan"},
        RowCase{1.005, 25.004999, 1e16, 1.0 / 3, "1.0,25.0,1e+16,0.3333333333333333"}));

TEST(CsvRow, SingleDigitDateAndTimeArePadded) {
    EXPECT_THAT(FileStorage::csv_row(at(2020, 1, 2, 3, 4, 5), 1, 2, 3, 4),
                ::testing::StartsWith("2020-01-02,03:04:05,"));
}

// The relative paths in these tests need logged_data to exist, because CSVsave does not create it.
// TearDown runs before the member dir is destroyed, so the log file is closed before its directory
// goes away.
class CsvSaveTest : public ::testing::Test {
  protected:
    TempDir dir{true};
    void SetUp() override { fs::create_directory("logged_data"); }
    void TearDown() override { Logger::close(); }
};

TEST_F(CsvSaveTest, FirstRowAnnouncedWithHeaderLaterRowsAppendOnly) {
    {
        // Takes up what the Logger prints while it is set up, so that the capture below holds only
        // the output of CSVsave. The Logger object ends with this block, yet the log check at the
        // end of the test still expects lines written after it.
        ConsoleCapture banner;
        Logger logger(LoggerLevel::INFO, false);
    }
    const std::string path = "logged_data/2019-May-03_14-22-05_3th Overtone.csv";
    ConsoleCapture console;
    FileStorage::CSVsave("2019-May-03_14-22-05_3th Overtone", "logged_data", 0.0, 25.31,
                         4994512.346, 3.4567e-05);
    EXPECT_EQ(console.text(), "\n\n Exporting data to CSV file...\n Storing in: " + path + "\n");
    // Without this, the check after the second call would still see the announcement of the first.
    console.clear();
    FileStorage::CSVsave("2019-May-03_14-22-05_3th Overtone", "logged_data", 0.2, 25.005, 4994512.0,
                         1e-5);
    EXPECT_EQ(console.text(), "");

    // CSVsave takes no time argument, so date and time are matched by their shape only, while the
    // numbers are fixed. 25.005 appears as 25.0 here too, by the same rounding as in csv_row.
    const std::regex expected(
        "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n"
        "\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d,0\\.0,25\\.31,4994512\\.35,3\\.4567e-05\r\n"
        "\\d{4}-\\d\\d-\\d\\d,\\d\\d:\\d\\d:\\d\\d,0\\.2,25\\.0,4994512\\.0,1e-05\r\n");
    EXPECT_TRUE(std::regex_match(read_file(path), expected)) << read_file(path);

    // The log is closed before it is read, so that the check does not depend on lines still held
    // in a buffer.
    Logger::close();
    const std::string log = read_file(Logger::log_file_path());
    EXPECT_THAT(log, ::testing::HasSubstr(",INFO,[] Storing in: " + path + "\n"));
}

// Both calls name the same file, as a restarted run would. The second must find the header already
// there and add only its row.
TEST_F(CsvSaveTest, StoppedAndRestartedRunContinuesWithoutSecondHeader) {
    ConsoleCapture quiet;
    for (int run = 0; run < 2; ++run)
        FileStorage::CSVsave("s_fundamental", "logged_data", run, 1, 2, 3);
    const std::string text = read_file("logged_data/s_fundamental.csv");
    EXPECT_EQ(text.find("Date,"), 0u);
    // The search starts at 1 to pass over the header found at position 0.
    EXPECT_EQ(text.find("Date,", 1), std::string::npos);
    // Three line ends: one header and two rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// No test body before this call sets up a Logger, so CSVsave must write its row without creating a
// log file as a side effect.
TEST_F(CsvSaveTest, LoggingWithoutConfiguredLoggerDoesNothing) {
    ConsoleCapture quiet;
    FileStorage::CSVsave("x", "logged_data", 1, 2, 3, 4);
    EXPECT_FALSE(fs::exists(Logger::log_file_path()));
}

// The exception is caught by hand because its text matters: it has to give both the full path and
// the system's reason.
TEST_F(CsvSaveTest, MissingDirectoryIsReportedNotIgnored) {
    ConsoleCapture quiet;
    try {
        FileStorage::CSVsave("x", "no_such_dir", 1, 2, 3, 4);
        FAIL() << "no error";
    } catch (const FileStorageError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("no_such_dir/x.csv"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No such file or directory"));
    }
    // The failed save must not have created the directory either; that differs from
    // TXT_sweeps_save, which does create its directory.
    EXPECT_FALSE(fs::exists("no_such_dir"));
}

// -- appending to a CSV file with a header --------------------------------------------

TEST_F(CsvSaveTest, AppendIsAnnouncedAndHeadedOnce) {
    const std::string path = "logged_data/2019-May-03_14-22-05_overtones.csv";
    const std::string header = "Date,Time,A1,A3\r\n";
    ConsoleCapture console;
    FileStorage::csv_append(path, header, "2019-05-03,14:22:05,1.0,2.0\r\n");
    EXPECT_EQ(console.text(), "\n\n Exporting data to CSV file...\n Storing in: " + path + "\n");
    // Emptied so that the next check proves the second append prints nothing.
    console.clear();
    FileStorage::csv_append(path, header, "2019-05-03,14:22:06,3.0,4.0\r\n");
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(read_file(path), header +
                                   "2019-05-03,14:22:05,1.0,2.0\r\n"
                                   "2019-05-03,14:22:06,3.0,4.0\r\n");
}

// Rows under the wrong header would be read as other quantities, so the header passed in must
// equal the one in the file. The three headers tried differ in one name, lack a column and have
// one too many; the shorter one shows that a matching beginning is not enough.
TEST_F(CsvSaveTest, AppendToAFileOfOtherColumnsIsRefusedAndKept) {
    ConsoleCapture quiet;
    const std::string path = "logged_data/s_overtones.csv";
    FileStorage::csv_append(path, "Date,F1,F3\r\n", "x,1,3\r\n");
    const std::string before = read_file(path);
    for (const char* other : {"Date,F1,F5\r\n", "Date,F1\r\n", "Date,F1,F3,F5\r\n"})
        EXPECT_THROW(FileStorage::csv_append(path, other, "y\r\n"), FileStorageError) << other;
    EXPECT_EQ(read_file(path), before);
    // A refusal does not spoil the file for later use: the matching header is still accepted and
    // adds only its row.
    FileStorage::csv_append(path, "Date,F1,F3\r\n", "z,1,3\r\n");
    EXPECT_EQ(read_file(path), before + "z,1,3\r\n");
}

TEST(CsvFields, DateAndTimeOfALogRow) {
    EXPECT_EQ(FileStorage::csv_date(at(2019, 5, 3, 4, 2, 6)), "2019-05-03");
    EXPECT_EQ(FileStorage::csv_time(at(2019, 5, 3, 4, 2, 6)), "04:02:06");
}

// A full disk is simulated with links to /dev/full, which accepts the open and the
// buffered write and fails only at the flush.
TEST(FileStorageFailure, FullDiskIsReported) {
    // The device exists only on some systems; elsewhere the test is skipped instead of failing.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    TempDir dir;
    // Two links, because the two savers add different endings to the same base name "full".
    fs::create_symlink("/dev/full", dir.path() / "full.csv");
    fs::create_symlink("/dev/full", dir.path() / "full.txt");
    ConsoleCapture quiet;
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have two
    // different types, and the braced list needs a single one.
    for (auto attempt : {+[](const std::string& d) { FileStorage::CSVsave("full", d, 1, 2, 3, 4); },
                         +[](const std::string& d) {
                             FileStorage::TXT_sweeps_save("full", d, {1.0}, {2.0}, {3.0});
                         }}) {
        try {
            attempt(dir.path().string());
            FAIL() << "no error";
        } catch (const FileStorageError& e) {
            // Ends at the dot so that it matches both full.csv and full.txt.
            EXPECT_THAT(e.what(), ::testing::HasSubstr("full."));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("No space left on device"));
        }
    }
}

// The outer list holds columns, not rows: three columns of two values become two lines of three
// numbers. Both NaN and the infinities are written as bare words.
TEST(NumericText, Sci18RowsWithSystemLineEnd) {
    // Asked of FileStorage instead of written here, since the line end of text files depends on
    // the system.
    const std::string eol = FileStorage::text_line_end();
    EXPECT_EQ(FileStorage::format_columns(
                  {{4994500.0, 0.0}, {-12.5, std::nan("")}, {HUGE_VAL, -HUGE_VAL}}),
              "4.994500000000000000e+06 -1.250000000000000000e+01 inf" + eol +
                  "0.000000000000000000e+00 nan -inf" + eol);
}

// The second save is shorter than the first, so a row left over from the earlier file would show
// up as {3, 6, 9}.
TEST(NumericText, SweepFileCreatesDirectoryAndReplacesEarlierFile) {
    TempDir dir;
    const fs::path sub = dir.path() / "2019-May-03_14-22-05_3th Overtone";
    FileStorage::TXT_sweeps_save("sweep_3th Overtone_0", sub.string(), {1, 2, 3}, {4, 5, 6},
                                 {7, 8, 9});
    FileStorage::TXT_sweeps_save("sweep_3th Overtone_0", sub.string(), {1, 2}, {4, 5}, {7, 8});
    const auto rows = NumericTable::read_rows((sub / "sweep_3th Overtone_0.txt").string());
    EXPECT_EQ(rows, (NumericTable::Rows{{1, 4, 7}, {2, 5, 8}}));
    // Counts the directory's entries: only the sweep file itself may be there.
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1)
        << "no temporary file may stay behind";
}

// The lengths have to be compared before the file is opened for writing, or the old calibration
// would be lost to a call that then fails. Both savers are aimed at the same file, so one look at
// its contents covers both.
TEST(NumericText, UnequalColumnsFailBeforeTheFileIsTouched) {
    TempDir dir;
    const fs::path file = dir.path() / "Calibration_5MHz.txt";
    write_file(file, "old\n");
    EXPECT_THROW(
        FileStorage::TXT_sweeps_save("Calibration_5MHz", dir.path().string(), {1, 2}, {1, 2}, {1}),
        FileStorageError);
    EXPECT_THROW(FileStorage::peak_frequencies_save(file.string(), {1, 2, 3}, {1, 2}),
                 FileStorageError);
    EXPECT_EQ(read_file(file), "old\n");
}

// A missing parent directory is an error here, unlike with TXT_sweeps_save. The same call succeeds
// once the directory exists, which shows that nothing else was wrong with it.
TEST(NumericText, PeakFileCreatesNoDirectory) {
    TempDir dir;
    const fs::path file = dir.path() / "Lunaro" / "PeakFrequencies.txt";
    try {
        FileStorage::peak_frequencies_save(file.string(), {1, 2, 3}, {4, 5, 6});
        FAIL() << "no error";
    } catch (const FileStorageError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("PeakFrequencies.txt"));
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Lunaro"));
    fs::create_directory(dir.path() / "Lunaro");
    FileStorage::peak_frequencies_save(file.string(), {1, 2, 3}, {4, 5, 6});
    // Columns count from 0, so 1 is the second list that was passed in.
    EXPECT_EQ(NumericTable::read_column(file.string(), 1), (std::vector<double>{4, 5, 6}));
}

// Each row of the peak-frequency file stands for a harmonic by its place: the rows must rise.
TEST(NumericText, PeakFileRowsOutOfOrderOrRepeatedAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string text;
        // Follows the file's path in the message. It may be just the beginning of the rest, as in
        // the "repeated" case.
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {"ascending", "4995000 4995100\n14985000 14985100\n24975000 24975000\n", ""},
        {"out of order", "4995000 1\n24975000 1\n14985000 1\n",
         ": line 3: peak frequency 14985000.0 Hz does not lie above the one before it "
         "(24975000.0 Hz)"},
        {"repeated", "4995000 1\n4995000 1\n", ": line 2: peak frequency 4995000.0 Hz"},
        // Lines are those of the file, comments and empty lines counted.
        {"after a comment and an empty line", "# peaks\n14985000 1\n\n4995000 1\n",
         ": line 4: peak frequency 4995000.0 Hz does not lie above the one before it "
         "(14985000.0 Hz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "PeakFrequencies.txt";
        write_file(file, c.text);
        if (c.error.empty()) {
            // Only the first column is returned; the second one, 4995100 and so on, is not part of
            // the result.
            EXPECT_EQ(FileStorage::peak_frequencies_load(file.string()),
                      (std::vector<double>{4995000, 14985000, 24975000}));
            continue;
        }
        try {
            FileStorage::peak_frequencies_load(file.string());
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const NumericTableError& e) {
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // "starts with" test.
            EXPECT_EQ(std::string(e.what()).rfind(file.string() + c.error, 0), 0u) << e.what();
        }
    }
}

// Eighteen decimals in scientific notation give 19 significant digits. A double needs 17 to be
// read back unchanged, so the columns are compared for exact equality and not within a tolerance.
TEST(NumericText, CalibrationFileRoundTrips) {
    TempDir dir;
    // 50001 points in steps of 1000 Hz run from 1e6 to 1e6 + 1000 * 50000 = 5.1e7, the two ends
    // looked for in the text below.
    std::vector<double> f(50001), a(50001), p(50001);
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = 1e6 + 1000.0 * double(i);
        // Dividing by 7 gives values without a short decimal form, which a writer with too few
        // digits would change.
        a[i] = -40.0 + 1e-3 * double(i) / 7.0;
        p[i] = std::sin(double(i));
    }
    FileStorage::TXT_sweeps_save("Calibration_5MHz", dir.path().string(), f, a, p);
    const std::string text = read_file(dir.path() / "Calibration_5MHz.txt");
    EXPECT_EQ(text.rfind("1.000000000000000000e+06 ", 0), 0u);
    // The line end in front makes sure that the last frequency starts a row.
    EXPECT_NE(text.find(FileStorage::text_line_end() + std::string("5.100000000000000000e+07 ")),
              std::string::npos);
    const auto cols = NumericTable::read_columns((dir.path() / "Calibration_5MHz.txt").string());
    EXPECT_EQ(cols.at(0), f);
    EXPECT_EQ(cols.at(1), a);
    EXPECT_EQ(cols.at(2), p);
}

}  // namespace

// Marker file: every text stays one CSV field of one row, whatever the user typed.
struct MarkerTextCase {
    // Becomes part of the test's name, where GoogleTest allows only letters, digits and
    // underscores.
    const char* name;
    std::string typed;
    std::string field;  // as written in the row
};

class MarkerRowTest : public ::testing::TestWithParam<MarkerTextCase> {};

// The relative time is rounded as in the data rows, 12.345 to 12.35, while the text goes through
// quoting and escaping.
TEST_P(MarkerRowTest, TextBecomesOneSafeField) {
    const MarkerTextCase& c = GetParam();
    EXPECT_EQ(FileStorage::marker_row(at(2026, 12, 15, 9, 8, 7), 12.345, c.typed),
              "2026-12-15,09:08:07,12.35," + c.field + "\r\n");
}

// A comma, quote or line break puts the field in quotes, with inner quotes doubled; CRLF shrinks
// to a single line feed. Other control characters become visible \xHH text, and each invalid byte
// turns into U+FFFD. The NUL is added as a char because a literal would end there. The UTF-8
// literals are split since a hex escape would swallow a following f or C as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkerRowTest,
    ::testing::Values(
        MarkerTextCase{"plain", "buffer in", "buffer in"},
        MarkerTextCase{"comma", "rinse, 2 ml", "\"rinse, 2 ml\""},
        MarkerTextCase{"quote", "the \"good\" crystal", "\"the \"\"good\"\" crystal\""},
        MarkerTextCase{"line_break", "protein\ninjected", "\"protein\ninjected\""},
        MarkerTextCase{"crlf", "a\r\nb", "\"a\nb\""},
        MarkerTextCase{"control", std::string("bell\x07 esc\x1b nul") + '\0' + "!",
                       "bell\\x07 esc\\x1B nul\\x00!"},
        MarkerTextCase{"not_utf8", "bad \xff\xfe byte", "bad \xEF\xBF\xBD\xEF\xBF\xBD byte"},
        MarkerTextCase{"utf8_kept",
                       "\xCE\x94"
                       "f at 25 \xC2\xB0"
                       "C",
                       "\xCE\x94"
                       "f at 25 \xC2\xB0"
                       "C"},
        MarkerTextCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<MarkerTextCase>& p) { return p.param.name; });

// The limit counts characters, not bytes: 10000 typed less the 1000 kept leaves 9000 for the note.
TEST(MarkerRow, LongTextIsCutWithANoteOfWhatWasLeftOut) {
    const std::string typed(10000, 'x');
    const std::string row = FileStorage::marker_row(at(2026, 1, 1, 0, 0, 0), 0.0, typed);
    EXPECT_EQ(row, "2026-01-01,00:00:00,0.0," + std::string(FileStorage::marker_text_limit, 'x') +
                       " [9000 more characters left out]\r\n");
    // A cut never splits a multi-byte character: 999 ASCII then a two-byte one fits whole.
    const std::string mixed = std::string(999, 'a') + "\xC2\xB0" + "tail";
    // The two-byte sign is character number 1000 and is kept whole, so 1001 bytes stay and only
    // the four of "tail" are reported.
    EXPECT_EQ(FileStorage::marker_text(mixed),
              std::string(999, 'a') + "\xC2\xB0" + " [4 more characters left out]");
}

// The file is read after each call with nothing closed in between, so a marker must have reached
// the file when markers_save returns.
TEST(MarkersSave, EveryMarkerIsInTheFileAtOnceBelowOneHeader) {
    TempDir dir(true);
    fs::create_directory("logged_data");
    FileStorage::markers_save("stamp_markers", "logged_data", at(2026, 12, 15, 10, 0, 0), 0.0,
                              "START");
    EXPECT_EQ(read_file("logged_data/stamp_markers.csv"),
              "Date,Time,Relative_time,Text\r\n2026-12-15,10:00:00,0.0,START\r\n");
    FileStorage::markers_save("stamp_markers", "logged_data", at(2026, 12, 15, 10, 0, 5), 5.0,
                              "rinse, then \"buffer\"");
    EXPECT_EQ(read_file("logged_data/stamp_markers.csv"),
              "Date,Time,Relative_time,Text\r\n2026-12-15,10:00:00,0.0,START\r\n"
              "2026-12-15,10:00:05,5.0,\"rinse, then \"\"buffer\"\"\"\r\n");
}

TEST(MarkersSave, AMissingDirectoryIsReportedNotIgnored) {
    TempDir dir(true);
    EXPECT_THROW(FileStorage::markers_save("stamp_markers", "no_such_dir",
                                           at(2026, 12, 15, 10, 0, 0), 0.0, "START"),
                 FileStorageError);
}

namespace {

// Counts direct entries only, without going into subdirectories. A link counts as one entry.
std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

// A new file is created or nothing is touched: an existing file (or link, or directory)
// keeps its bytes, a failed write leaves nothing behind.
TEST(CreateFile, WritesANewFileAndNeverOverwritesOne) {
    TempDir dir;
    const fs::path made = dir.path() / "solutions.csv";
    FileStorage::create_file(made.string(), "a,b\n1,2\n");
    EXPECT_EQ(testsupport::read_file(made), "a,b\n1,2\n");
    EXPECT_EQ(entries(dir.path()), 1u);

    // The link makes the name taken. Were it followed and written to, the error would speak of a
    // full device and not of an existing file.
    fs::create_symlink("/dev/full", dir.path() / "full.csv");
    fs::create_directory(dir.path() / "taken.csv");
    for (const fs::path& taken : {made, dir.path() / "full.csv", dir.path() / "taken.csv"}) {
        SCOPED_TRACE(taken.string());
        try {
            FileStorage::create_file(taken.string(), "other\n");
            ADD_FAILURE() << "overwritten";
        } catch (const FileStorageError& e) {
            // The exact text is compared, so a refusal for another reason does not pass.
            EXPECT_EQ(std::string(e.what()), taken.string() + " exists: not overwritten");
        }
    }
    EXPECT_EQ(testsupport::read_file(made), "a,b\n1,2\n");
    // Still the file, the link and the directory: the refused calls left no helper file.
    EXPECT_EQ(entries(dir.path()), 3u);

    // Here the parent directory is missing; it must not be created on the way to the error.
    const fs::path nowhere = dir.path() / "missing" / "solutions.csv";
    EXPECT_THROW(FileStorage::create_file(nowhere.string(), "x\n"), FileStorageError);
    EXPECT_EQ(entries(dir.path()), 3u);
}
