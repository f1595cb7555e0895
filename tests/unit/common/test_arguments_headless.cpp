// The options of runs without windows, raw recording and replay.
#include "common/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;
using ::testing::EndsWith;
using ::testing::StartsWith;

// An empty command line must be accepted and leave each choice unmade. Options that take a value
// report nullopt, which keeps "not given" apart from a given value. The source falls back to
// serial, and the system ports are the one switch that starts on, as its option turns it off.
TEST(HeadlessArguments, DefaultsLeaveTheWindowedProgramAsItWas) {
    Arguments args;
    ASSERT_FALSE(args.create_from({}));
    EXPECT_FALSE(args.get_headless());
    EXPECT_EQ(args.get_source(), SourceType::serial);
    EXPECT_EQ(args.get_port(), std::nullopt);
    EXPECT_EQ(args.get_speed(), std::nullopt);
    EXPECT_FALSE(args.get_export());
    EXPECT_EQ(args.get_count(), std::nullopt);
    EXPECT_EQ(args.get_duration(), std::nullopt);
    EXPECT_FALSE(args.get_markers_stdin());
    EXPECT_EQ(args.get_record_raw(), std::nullopt);
    EXPECT_EQ(args.get_replay(), std::nullopt);
    EXPECT_EQ(args.get_sim_point_us(), std::nullopt);
    EXPECT_TRUE(args.get_system_ports());
}

// Both times are typed in minutes and handed out in seconds: 2.5 minutes become 150 and the 1.5 of
// stable:1.5 become 90. Code that uses these getters must not multiply by 60 again.
TEST(HeadlessArguments, TheBaselinesStabilityChoicesInSeconds) {
    Arguments args;
    ASSERT_FALSE(args.create_from({"--headless", "--stability-window", "2.5", "--reference",
                                   "stable:1.5", "--drift-correction", "--stability-status"}));
    EXPECT_EQ(args.get_stability_window_s(), 150.0);
    EXPECT_EQ(args.get_stable_reference_s(), 90.0);
    EXPECT_TRUE(args.get_drift_correction());
    EXPECT_TRUE(args.get_stability_status());
    // A headless run alone turns none of these choices on, and the two times stay empty instead of
    // becoming 0.
    Arguments none;
    ASSERT_FALSE(none.create_from({"--headless"}));
    EXPECT_EQ(none.get_stability_window_s(), std::nullopt);
    EXPECT_EQ(none.get_stable_reference_s(), std::nullopt);
    EXPECT_FALSE(none.get_drift_correction());
    EXPECT_FALSE(none.get_stability_status());
}

// One line with as many choices as go together, in both spellings, "--duration=90.5" and a value
// as its own argument. The port and the speed come back as typed, while the source becomes an enum
// value and the duration a number.
TEST(HeadlessArguments, AHeadlessRunTakesEveryChoice) {
    Arguments args;
    ASSERT_FALSE(args.create_from({"--headless", "--source", "calibration", "--port",
                                   "/dev/ttyACM1", "--speed", "@10MHz_QCM", "--duration=90.5",
                                   "--record-raw", "raw", "--replay", "old", "--simulate",
                                   "--sim-point-us", "0", "--no-system-ports"}));
    EXPECT_TRUE(args.get_headless());
    EXPECT_EQ(args.get_source(), SourceType::calibration);
    EXPECT_EQ(args.get_port(), "/dev/ttyACM1");
    EXPECT_EQ(args.get_speed(), "@10MHz_QCM");
    EXPECT_EQ(args.get_duration(), 90.5);
    EXPECT_EQ(args.get_record_raw(), "raw");
    EXPECT_EQ(args.get_replay(), "old");
    // 0 is a valid value here and must not be mistaken for an option left out; an empty optional
    // would not equal 0.
    EXPECT_EQ(args.get_sim_point_us(), 0);
    EXPECT_FALSE(args.get_system_ports());

    EXPECT_FALSE(args.get_markers_stdin());

    // These three options are refused with --source calibration, so they need a line of their own.
    // Reading it into the same object also shows that create_from starts afresh: the source is
    // serial again, not the calibration of the line before.
    ASSERT_FALSE(args.create_from({"--headless", "--count", "100", "--export", "--markers-stdin"}));
    EXPECT_EQ(args.get_source(), SourceType::serial);
    EXPECT_EQ(args.get_count(), 100);
    EXPECT_TRUE(args.get_export());
    EXPECT_TRUE(args.get_markers_stdin());
}

// Recording, replay and the simulation's port choice do not need --headless, unlike most options
// in the table below. get_headless is checked to show that --replay does not switch the windows
// off by itself.
TEST(HeadlessArguments, RecordingAndReplayWorkWithTheWindowsToo) {
    Arguments args;
    EXPECT_FALSE(args.create_from({"--record-raw", "raw"}));
    EXPECT_FALSE(args.create_from({"--replay", "raw"}));
    EXPECT_FALSE(args.get_headless());
    EXPECT_FALSE(args.create_from({"--simulate", "--no-system-ports"}));
    EXPECT_FALSE(args.get_system_ports());
}

// The error is the complete text after "lunaro: error: ", up to the end of the output, so a row
// must carry any hint in brackets too.
struct RejectCase {
    V args;
    const char* error;
};

// The suite has a name of its own because GoogleTest tells suites apart by their name, which the
// unnamed namespace does not hide, while RejectCase may be declared again in another test file.
class HeadlessArgumentsReject : public ::testing::TestWithParam<RejectCase> {};

// A refusal has status 2, writes nothing to standard output, and puts the usage first and the
// error last on standard error. The object then counts as not created.
TEST_P(HeadlessArgumentsReject, IsAUsageError) {
    Arguments args;
    const auto exit = args.create_from(GetParam().args);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 2);
    EXPECT_EQ(exit->out, "");
    EXPECT_THAT(exit->err, StartsWith("usage: lunaro "));
    EXPECT_THAT(exit->err, EndsWith(std::string("\nlunaro: error: ") + GetParam().error + "\n"));
    EXPECT_FALSE(args.is_created());
}

// The rows cover options that need another one, options that exclude each other, and bad values.
// Rows about a bad value also give the option it depends on, so that the value is what gets
// refused: --count 0 is an int but too small, 2.5 is no int, 1min has text left over, and inf is
// no usable duration. --drift-window needs both --reanalyse and --drift-correction, and each lack
// has its own error. Lists are strict: "1,,3" has an empty entry, and ALL is not all. Port 65536
// is one above the highest.
INSTANTIATE_TEST_SUITE_P(
    Options, HeadlessArgumentsReject,
    ::testing::Values(
        // The windows make these choices in the control window.
        RejectCase{{"--source", "measurement"}, "argument --source: only with --headless"},
        RejectCase{{"--port", "/dev/ttyACM0"}, "argument --port: only with --headless"},
        RejectCase{{"--speed", "4995000.0"}, "argument --speed: only with --headless"},
        RejectCase{{"--count", "5"}, "argument --count: only with --headless"},
        RejectCase{{"--duration", "5"}, "argument --duration: only with --headless"},
        RejectCase{{"--export"}, "argument --export: only with --headless"},
        RejectCase{{"--markers-stdin"}, "argument --markers-stdin: only with --headless"},
        RejectCase{
            {"--headless", "--source", "calibration", "--speed", "@5MHz_QCM", "--markers-stdin"},
            "argument --markers-stdin: not with --source calibration"},
        RejectCase{{"--headless", "--source", "socket"},
                   "argument --source: invalid choice: 'socket' (choose from 'measurement', "
                   "'calibration')"},
        RejectCase{{"--headless", "--count", "0"}, "argument --count: must be at least 1: '0'"},
        RejectCase{{"--headless", "--count", "2.5"}, "argument --count: invalid int value: '2.5'"},
        RejectCase{{"--headless", "--duration", "0"},
                   "argument --duration: must be more than 0 seconds: '0'"},
        RejectCase{{"--headless", "--duration", "1min"},
                   "argument --duration: invalid number of seconds: '1min'"},
        RejectCase{{"--headless", "--duration", "inf"},
                   "argument --duration: invalid number of seconds: 'inf'"},
        RejectCase{{"--stability-window", "5"},
                   "argument --stability-window: only with --headless"},
        RejectCase{{"--headless", "--stability-window", "0"},
                   "argument --stability-window: must be more than 0 minutes: '0'"},
        RejectCase{{"--reference", "stable:5"},
                   "argument --reference: only with --headless or --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--reference", "stable:5"},
                   "argument --reference: stable:MINUTES not with --reanalyse"},
        RejectCase{{"--headless", "--reference", "stable:-1"},
                   "argument --reference: invalid reference: 'stable:-1' (stable:MINUTES, 0 or "
                   "more minutes)"},
        RejectCase{{"--drift-correction"},
                   "argument --drift-correction: only with --headless or --reanalyse"},
        RejectCase{{"--headless", "--drift-correction", "--drift-window", "60-600"},
                   "argument --drift-window: only with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--drift-window", "60-600"},
                   "argument --drift-window: only with --drift-correction"},
        RejectCase{{"--stability-status"}, "argument --stability-status: only with --headless"},
        RejectCase{{"--headless", "--source", "calibration", "--count", "3"},
                   "argument --count: not with --source calibration"},
        RejectCase{{"--headless", "--source", "calibration", "--export"},
                   "argument --export: not with --source calibration"},
        RejectCase{{"--record-raw="}, "argument --record-raw: expected a directory"},
        RejectCase{{"--sim-point-us", "10"}, "argument --sim-point-us: only with --simulate"},
        RejectCase{{"--simulate", "--sim-point-us", "-1"},
                   "argument --sim-point-us: must be at least 0: '-1'"},
        RejectCase{{"--overtones", "1,3"}, "argument --overtones: only with --headless"},
        RejectCase{{"--average", "20"}, "argument --average: only with --headless"},
        RejectCase{{"--headless", "--overtones", "1;3"},
                   "argument --overtones: invalid harmonic list: '1;3' (such as 1,3,5, or all)"},
        RejectCase{{"--headless", "--overtones", "1,,3"},
                   "argument --overtones: invalid harmonic list: '1,,3' (such as 1,3,5, or all)"},
        RejectCase{{"--headless", "--overtones", "ALL"},
                   "argument --overtones: invalid harmonic list: 'ALL' (such as 1,3,5, or all)"},
        RejectCase{{"--headless", "--average", "twenty"},
                   "argument --average: invalid int value: 'twenty'"},
        RejectCase{{"--headless", "--overtones", "1,3", "--speed", "4995000.0"},
                   "argument --overtones: not with --speed"},
        RejectCase{{"--headless", "--source", "calibration", "--overtones", "1"},
                   "argument --overtones: not with --source calibration"},
        RejectCase{{"--headless", "--source", "calibration", "--average", "5"},
                   "argument --average: not with --source calibration"},
        // The exports, the figures and the control port.
        RejectCase{{"--export-format", "csv"},
                   "argument --export-format: only with --headless or --reanalyse"},
        RejectCase{{"--headless", "--export-format", "ods"},
                   "argument --export-format: invalid choice: 'ods' (choose from 'csv', 'xlsx')"},
        RejectCase{{"--headless", "--source", "calibration", "--export-format", "csv"},
                   "argument --export-format: not with --source calibration"},
        RejectCase{{"--save-plots", "figures"},
                   "argument --save-plots: only with --headless or --reanalyse"},
        RejectCase{{"--headless", "--plot-dpi", "300"},
                   "argument --plot-dpi: only with --save-plots"},
        RejectCase{{"--headless", "--save-plots", "f", "--plot-dpi", "50"},
                   "argument --plot-dpi: must be a whole number from 72 to 1200: '50'"},
        RejectCase{{"--control", "65536"},
                   "argument --control: expected a port (0 to 65535), HOST:PORT or unix:PATH: "
                   "'65536'"},
        RejectCase{{"--control", "unix:"},
                   "argument --control: expected unix:PATH, the socket's path"},
        RejectCase{{"--control-token"}, "argument --control-token: only with --control"},
        RejectCase{{"--headless", "--control", "0", "--markers-stdin"},
                   "argument --markers-stdin: not with --control"},
        RejectCase{{"--reanalyse", "raw", "--control", "5000"},
                   "argument --control: not with --reanalyse"},
        RejectCase{{"--headless", "--source", "calibration", "--control", "5000"},
                   "argument --control: not with --source calibration"}));

// The range of --average and the harmonics of --overtones are judged against the
// crystal's calibration when the run starts (a one-line refusal, status 1), so the
// command line takes any whole number and any list of them.
TEST(HeadlessArguments, OvertonesAndAverageAreTakenAsGiven) {
    // The harmonics stay a text for later reading, while the average is already turned into an
    // int.
    Arguments args;
    ASSERT_FALSE(args.create_from({"--headless", "--overtones", "1,3,5", "--average", "20"}));
    EXPECT_EQ(args.get_overtones(), "1,3,5");
    EXPECT_EQ(args.get_average(), 20);
    // "all" is passed on as a word, not expanded into a list. An average of 0 is stored as 0, so
    // whoever starts the run can tell it from no average and refuse it there.
    ASSERT_FALSE(args.create_from({"--headless", "--overtones", "all", "--average", "0"}));
    EXPECT_EQ(args.get_overtones(), "all");
    EXPECT_EQ(args.get_average(), 0);
    // The values of the line before must be gone, not carried over.
    ASSERT_FALSE(args.create_from({"--headless"}));
    EXPECT_EQ(args.get_overtones(), std::nullopt);
    EXPECT_EQ(args.get_average(), std::nullopt);
}

// The end of each fragment tells where the help text goes. Two blanks must fit between an option's
// head and column 24: "  --replay REPLAY_DIR" has 21 characters and is followed by blanks, but "
// --overtones HARMONICS" has 23, so a line break comes right after it. A longer placeholder can
// thus change the expected fragment.
TEST(HeadlessArguments, HelpNamesTheNewOptions) {
    Arguments args;
    const auto exit = args.create_from({"--help"});
    ASSERT_TRUE(exit);
    for (const char* part :
         {"\n  --headless ", "\n  --source SOURCE ", "\n  --port PORT ", "\n  --speed SPEED ",
          "\n  --export ", "\n  --count COUNT ", "\n  --duration SECONDS ", "\n  --markers-stdin ",
          "\n  --record-raw RECORD_DIR\n", "\n  --replay REPLAY_DIR ",
          "\n  --sim-point-us MICROSECONDS\n", "\n  --no-system-ports ",
          "\n  --overtones HARMONICS\n", "\n  --average SWEEPS "})
        EXPECT_THAT(exit->out, ::testing::HasSubstr(part)) << part;
}

}  // namespace
