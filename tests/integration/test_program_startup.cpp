// The lunaro program run end to end in a fresh working directory, with its windows drawn
// off screen.
#include "test_headless_program.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// With windows the program runs until it is told to end; an interrupt is the one way a
// test can tell it, and it must lead through the normal shutdown. A program that ends by
// itself (help, usage errors, an unusable log) is just collected.
program::Outcome run_lunaro(const fs::path& working_dir, const QStringList& args,
                            int signal_number = SIGTERM) {
    // Off-screen display, so the windowed start needs no real display; the harness also points
    // home and configuration into `working_dir`.
    program::Program p(working_dir, args, program::Display::offscreen);
    // The wait is false as soon as the program has ended, so an early exit gets no signal and
    // costs no full bound. A program still silent at the bound gets none either: finish() then
    // waits out its own bound, kills it and leaves status -1.
    if (p.wait_for_output(" Application started\n")) p.send(signal_number);
    return p.finish();
}

// Relative to the run's working directory. The last test also expects this exact spelling in an
// error message, so the program must report the path unresolved.
const char* kLog = "logged_data/Real-Time Lunaro GUI.log";

TEST(ProgramStartup, InterruptedRunEndsWithClosedRecordAndEmptyLine) {
    testsupport::TempDir dir;
    const program::Outcome r = run_lunaro(dir.path(), {});
    // Status 0 also shows that the signal was handled: death by an unhandled SIGTERM counts as a
    // crash, and finish() then leaves the status at -1.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, StartsWith("-----------------------------\n Real-Time Lunaro GUI - 2.1\n"));
    EXPECT_THAT(r.out, HasSubstr("\n Path: "));
    EXPECT_THAT(r.out, HasSubstr("\n\n Application started\n"));
    EXPECT_THAT(r.out, HasSubstr("\n Finishing Application...\n Application closed\n"));
    // Needs the presence checks above: for a missing text find() gives npos, the largest value,
    // and a missing second text would still compare as later.
    EXPECT_LT(r.out.find(" Application started\n"), r.out.find(" Finishing Application...\n"));
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr(",INFO,"))) << "records are echoed only with -v";
    const std::string log = testsupport::read_file(dir.path() / kLog);
    EXPECT_THAT(log, HasSubstr(",INFO,[] Application started\n"));
    // Two newlines: the record's own end and an empty line after it. The closing record below must
    // end the same way, as the last bytes of the log.
    EXPECT_THAT(log, HasSubstr(",INFO,[] Finishing Application...\n\n"));
    EXPECT_THAT(log, EndsWith(",INFO,[] Application closed\n\n"));
}

TEST(ProgramStartup, ControlCEndsTheWindowsLikeTermination) {
    testsupport::TempDir dir;
    const program::Outcome r = run_lunaro(dir.path(), {}, SIGINT);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n Finishing Application...\n Application closed\n"));
    EXPECT_THAT(testsupport::read_file(dir.path() / kLog),
                EndsWith(",INFO,[] Application closed\n\n"));
}

TEST(ProgramStartup, SecondRunAppendsToTheLog) {
    testsupport::TempDir dir;
    ASSERT_EQ(run_lunaro(dir.path(), {}).status, 0);
    const std::string first = testsupport::read_file(dir.path() / kLog);
    ASSERT_EQ(run_lunaro(dir.path(), {"-v", "-s", "1000"}).status, 0);
    const std::string both = testsupport::read_file(dir.path() / kLog);
    // rfind() from position 0 can match only at the very start, so 0 means that the first run's
    // bytes are an untouched prefix. An overwritten log gives npos.
    EXPECT_EQ(both.rfind(first, 0), 0u);
    // The prefix check alone would pass if the second run had logged nothing.
    EXPECT_GT(both.size(), first.size());
}

TEST(ProgramStartup, VerboseEchoesRecordsAfterTheirLines) {
    testsupport::TempDir dir;
    const program::Outcome r = run_lunaro(dir.path(), {"-v"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The bracket matches the time stamp, its last hyphen being literal. No other line fits
    // between the plain line and its record, so the echo must follow at once.
    EXPECT_THAT(r.out, ::testing::ContainsRegex(
                           "\n Application started\n[0-9: ,-]+ INFO \\[\\] Application started\n"));
    EXPECT_THAT(r.out, EndsWith(" INFO [] Application closed\n\n"));
}

// `out_start` must begin standard output; `err_part` may stand anywhere in standard error.
struct EarlyExitCase {
    QStringList args;
    int status;
    const char* out_start;
    const char* err_part;
};

class ProgramEarlyExit : public ::testing::TestWithParam<EarlyExitCase> {};

// Had the program started after all, it would be signalled and end normally, but its log directory
// would fail the last check.
TEST_P(ProgramEarlyExit, LeavesNoLogBehind) {
    testsupport::TempDir dir;
    const program::Outcome r = run_lunaro(dir.path(), GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_THAT(r.out, StartsWith(GetParam().out_start));
    EXPECT_THAT(r.err, HasSubstr(GetParam().err_part));
    EXPECT_FALSE(fs::exists(dir.path() / "logged_data"));
}

// Help ends with status 0 even behind another option; a usage error ends with 2, unlike the 1 of
// an unusable log below.
INSTANTIATE_TEST_SUITE_P(
    Options, ProgramEarlyExit,
    ::testing::Values(
        EarlyExitCase{{"-h"}, 0, "usage: lunaro [-h]", ""},
        EarlyExitCase{{"-d", "--help"}, 0, "usage: lunaro [-h]", ""},
        EarlyExitCase{{"--nope"}, 2, "", "lunaro: error: unrecognized arguments: --nope\n"},
        EarlyExitCase{
            {"-s"}, 2, "", "lunaro: error: argument -s/--samples: expected one argument\n"},
        EarlyExitCase{{"-s", "1.5"},
                      2,
                      "",
                      "lunaro: error: argument -s/--samples: invalid int value: '1.5'\n"}));

TEST(ProgramStartup, UnusableLogLocationIsOneLineErrorStatus1) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "logged_data", "a file where the directory belongs");
    program::Outcome r = run_lunaro(dir.path(), {});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, StartsWith("lunaro: error: cannot create directory logged_data"));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    // The file must go first, or the directories below could not be made. With a directory under
    // the log's own name, `logged_data` is usable and opening the log is what fails.
    fs::remove(dir.path() / "logged_data");
    fs::create_directories(dir.path() / kLog);
    r = run_lunaro(dir.path(), {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("lunaro: error: cannot open ") + kLog + ": Is a directory\n");
    EXPECT_EQ(r.out, "") << "no banner without a log";
}

}  // namespace
