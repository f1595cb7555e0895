/*
 * Hands argument lists to Arguments::create_from and checks how each one ends: with no exit and
 * the settings stored, or with an exit that carries a status and the texts for standard output and
 * standard error. Accepted and refused lines run through two parameterised tables, and help is the
 * exit with status 0. Two tests use ArgumentParser directly, registering options of their own to
 * check the lookup by name and the wrapping of the usage. The getters give what the last
 * successful create_from stored, or the defaults before it, which the last test reads.
 */
#include "common/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One command line and all four settings expected after it. Each row states the settings it does
// not touch too, so an option that disturbs another one shows.
struct OptionCase {
    std::vector<std::string> args;
    LoggerLevel threshold;
    bool console;
    int samples;
    bool simulate;
};

class ArgumentsAccept : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ArgumentsAccept, ParsesIntoSettings) {
    const OptionCase& c = GetParam();
    Arguments args;
    const auto exit = args.create_from(c.args);
    // No exit means the line was accepted. The assertion stops here otherwise, since the settings
    // would say nothing, and prints the error text, which exists only in that case.
    ASSERT_FALSE(exit) << exit->err;
    EXPECT_EQ(args.log_level(), c.threshold);
    EXPECT_EQ(args.get_user_console_log(), c.console);
    EXPECT_EQ(args.get_user_samples(), c.samples);
    EXPECT_EQ(args.get_simulate(), c.simulate);
}

using V = std::vector<std::string>;
constexpr auto INFO = LoggerLevel::INFO;
constexpr auto DEBUG = LoggerLevel::DEBUG;

// The first row gives the defaults the others depart from. -i beats -d in either order, while a
// repeated -s keeps its last value, 20. In a bundle such as -vds7 the letters are flags up to s,
// which takes what is left, 7, or else the next argument. Blanks around a number are ignored, and
// a long option may be shortened as long as it stays unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsAccept,
    ::testing::Values(OptionCase{V{}, INFO, false, 501, false},
                      OptionCase{V{"-i"}, INFO, false, 501, false},
                      OptionCase{V{"-d"}, DEBUG, false, 501, false},
                      OptionCase{V{"-i", "-d"}, INFO, false, 501, false},
                      OptionCase{V{"-d", "-i"}, INFO, false, 501, false},
                      OptionCase{V{"-di"}, INFO, false, 501, false},
                      OptionCase{V{"--debug", "--verbose"}, DEBUG, true, 501, false},
                      OptionCase{V{"-v"}, INFO, true, 501, false},
                      OptionCase{V{"-s", "1000"}, INFO, false, 1000, false},
                      OptionCase{V{"-s1000"}, INFO, false, 1000, false},
                      OptionCase{V{"--samples=1000"}, INFO, false, 1000, false},
                      OptionCase{V{"--samples", " 250 "}, INFO, false, 250, false},
                      OptionCase{V{"-s", "10", "-s", "20"}, INFO, false, 20, false},
                      OptionCase{V{"-vds", "7"}, DEBUG, true, 7, false},
                      OptionCase{V{"-vds7"}, DEBUG, true, 7, false},
                      OptionCase{V{"--verb", "--sam", "3"}, INFO, true, 3, false},
                      OptionCase{V{"--simulate", "-d"}, DEBUG, false, 501, true}));

// The error is the text after "lunaro: error: "; the test adds that prefix itself.
struct RejectCase {
    std::vector<std::string> args;
    const char* error;
};

class ArgumentsReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ArgumentsReject, UsageAndErrorOnStandardErrorStatus2) {
    Arguments args;
    const auto exit = args.create_from(GetParam().args);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 2);
    EXPECT_EQ(exit->out, "");
    EXPECT_THAT(exit->err, StartsWith("usage: lunaro [-h] [-i] [-d] [-v] [-s USER_SAMPLES]"));
    // The line breaks on both sides pin the whole error line, so extra words before or after the
    // expected text fail too.
    EXPECT_THAT(exit->err, HasSubstr(std::string("\nlunaro: error: ") + GetParam().error + "\n"));
    EXPECT_FALSE(args.is_created());
}

// -s takes -5 as its value and refuses it by range, but it does not take -v, a known option, and
// so reports a lacking argument. 99999999999 does not fit a 32-bit int and is refused, not
// wrapped. The last row lists the options that begin with --s in order, so adding another such
// option changes that text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsReject,
    ::testing::Values(
        RejectCase{V{"-x"}, "unrecognized arguments: -x"},
        RejectCase{V{"--bogus", "extra"}, "unrecognized arguments: --bogus extra"},
        RejectCase{V{"-s"}, "argument -s/--samples: expected one argument"},
        RejectCase{V{"-s", "-v"}, "argument -s/--samples: expected one argument"},
        RejectCase{V{"-s", "12.5"}, "argument -s/--samples: invalid int value: '12.5'"},
        RejectCase{V{"-s", "abc"}, "argument -s/--samples: invalid int value: 'abc'"},
        RejectCase{V{"-s", ""}, "argument -s/--samples: invalid int value: ''"},
        RejectCase{V{"--samples=99999999999"},
                   "argument -s/--samples: invalid int value: '99999999999'"},
        RejectCase{V{"-s", "0"}, "argument -s/--samples: must be at least 1: '0'"},
        RejectCase{V{"-s", "-5"}, "argument -s/--samples: must be at least 1: '-5'"},
        RejectCase{V{"-v=1"}, "argument -v/--verbose: ignored explicit argument '1'"},
        RejectCase{V{"-vx"}, "argument -v/--verbose: ignored explicit argument 'x'"},
        RejectCase{V{"--verbose=1"}, "argument -v/--verbose: ignored explicit argument '1'"},
        RejectCase{V{"--s", "1"},
                   "ambiguous option: --s could match --samples, --simulate, "
                   "--source, --speed, --stability-window, --stability-status, "
                   "--sim-point-us, --save-plots, --spline-factor, --solve-film, "
                   "--solution"}));

TEST(Arguments, HelpGoesToStandardOutputWithStatus0) {
    Arguments args;
    // In the third line -s lacks its value, yet help is given: -h ends the reading before -s is
    // reached.
    for (const V& v : {V{"-h"}, V{"--help"}, V{"-d", "-h", "-s"}}) {
        const auto exit = args.create_from(v);
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->status, 0);
        EXPECT_EQ(exit->err, "");
        const std::string& help = exit->out;
        EXPECT_THAT(help,
                    StartsWith("usage: lunaro [-h] [-i] [-d] [-v] [-s USER_SAMPLES] [--simulate]"));
        // The description re-flowed as one paragraph: its line break became a blank.
        EXPECT_THAT(help,
                    HasSubstr("\n\nSOFTWARE A real time plotting and logging application\n\n"));
        // Help texts start at column 24: "  -i, --info" takes 12 characters and 12 blanks follow.
        // The head of -s is too long for that, so its text moves to the next line, indented by 24.
        EXPECT_THAT(help, HasSubstr("\n  -i, --info            Enable info messages\n"));
        EXPECT_THAT(help, HasSubstr("\n  -d, --debug           Enable debug messages\n"));
        EXPECT_THAT(help, HasSubstr("\n  -v, --verbose         Show log messages in console\n"));
        EXPECT_THAT(
            help, HasSubstr("\n  -s USER_SAMPLES, --samples USER_SAMPLES\n"
                            "                        Specify number of sample to show on plot\n"));
        EXPECT_THAT(help, HasSubstr("\n  --simulate            "));
    }
}

TEST(ArgumentParser, AddingAnOptionIsOneRegistration) {
    ArgumentParser p("prog", "d");
    // The empty first argument means no short form. The third is the key for reading the result
    // and, in capitals, the placeholder in the usage: record_raw becomes RECORD_RAW.
    p.add_value("", "--record-raw", "record_raw", "Record the raw replies in a directory");
    p.add_flag("", "--headless", "headless", "Run without windows");
    const auto got = p.parse({"--record-raw", "dir/x", "--headless"});
    ASSERT_TRUE(got.result);
    EXPECT_EQ(got.result->value("record_raw"), std::optional<std::string>("dir/x"));
    EXPECT_TRUE(got.result->flag("headless"));
    // An option left out has no value, and the value of the earlier parse does not linger in the
    // parser.
    EXPECT_FALSE(p.parse({}).result->value("record_raw"));
    EXPECT_THAT(p.format_usage(), HasSubstr("[--record-raw RECORD_RAW] [--headless]"));
}

// Continuation lines are indented by 14, the length of "usage: lunaro ", so that the options line
// up under the first one.
TEST(ArgumentParser, LongUsageWrapsUnderTheProgramName) {
    ArgumentParser p("lunaro", "d");
    // Seven options with long placeholders need far more than 78 characters, which forces the
    // wrapping.
    for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"})
        p.add_value("", std::string("--") + name, std::string(name) + "_value", "x");
    const std::string usage = p.format_usage();
    std::size_t start = 0;
    // Takes the usage line by line, up to each line break. The line at position 0 holds the
    // program name, so only the later ones are checked for the indent.
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = usage.substr(start, end - start);
        EXPECT_LE(line.size(), 78u) << line;
        if (start != 0) {
            EXPECT_THAT(line, StartsWith(std::string(14, ' ') + "[--"));
        }
    }
    // Without a second line the indent check above would not have run at all.
    EXPECT_GT(std::count(usage.begin(), usage.end(), '\n'), 1);
}

// Asking for the log level before create_from must leave the logger alone. Logger::is_configured
// is asked of the class, not of an object, so the check holds only while nothing earlier in the
// same process has configured the logger.
TEST(Arguments, BeforeCreateDefaultsAndNoLoggerConfiguration) {
    Arguments args;
    EXPECT_EQ(args.get_user_samples(), 501);
    EXPECT_FALSE(args.get_user_console_log());
    args.set_user_log_level();  // only the "Parser was not created!" warning, to nowhere
    EXPECT_FALSE(Logger::is_configured());
}

}  // namespace
