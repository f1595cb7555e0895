// The options of a re-analysis: what it takes, what it refuses, the ranges of the settings.
#include "common/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;
using ::testing::EndsWith;

// Unlike the film options, the settings are turned into numbers while the line is read: an int for
// the window and the average, a double for the spline factor. --export and --average are accepted
// here without --headless.
TEST(ReanalysisArguments, TakeTheRecordingTheOutputAndTheChangedSettings) {
    Arguments args;
    ASSERT_FALSE(
        args.create_from({"--reanalyse", "raw", "--out", "again", "--export", "--filter-window",
                          "11", "--spline-factor", "0.5", "--average", "20"}));
    EXPECT_EQ(args.get_reanalyse(), std::optional<std::string>("raw"));
    EXPECT_EQ(args.get_out(), std::optional<std::string>("again"));
    EXPECT_TRUE(args.get_export());
    EXPECT_EQ(args.get_filter_window(), std::optional<int>(11));
    EXPECT_EQ(args.get_spline_factor(), std::optional<double>(0.5));
    EXPECT_EQ(args.get_average(), std::optional<int>(20));

    Arguments plain;
    ASSERT_FALSE(plain.create_from({"--reanalyse", "raw"}));
    // One check for all four: it fails as soon as any of them holds a value. It also shows that
    // --out may be left out here, whereas --solve-film insists on it.
    EXPECT_FALSE(plain.get_out() || plain.get_filter_window() || plain.get_spline_factor() ||
                 plain.get_average());
}

struct RejectCase {
    V args;
    const char* error;
};

class ReanalysisArgumentsReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ReanalysisArgumentsReject, IsAUsageError) {
    Arguments args;
    const auto exit = args.create_from(GetParam().args);
    // The exit is read below, so an accepted line has to end the test here.
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 2);
    EXPECT_THAT(exit->err, EndsWith(std::string("\nlunaro: error: ") + GetParam().error + "\n"));
}

// The window must be odd and lie from 5 to 501, and three rows break one condition each: 10 is
// even, 3 is too small, and 503 is odd but too large. The spline factor must be above 0, which
// rules out 0 itself and also nan, as nan is not greater than anything. --average is allowed with
// --reanalyse, so 2.5 is refused for its form, while --overtones is refused whatever its value.
INSTANTIATE_TEST_SUITE_P(
    Options, ReanalysisArgumentsReject,
    ::testing::Values(
        RejectCase{{"--out", "x"}, "argument --out: only with --reanalyse or --solve-film"},
        RejectCase{{"--headless", "--spline-factor", "1"},
                   "argument --spline-factor: only with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--replay", "raw"},
                   "argument --replay: not with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--record-raw", "raw2"},
                   "argument --record-raw: not with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--count", "3"},
                   "argument --count: not with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--simulate"},
                   "argument --simulate: not with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--filter-window", "10"},
                   "argument --filter-window: must be an odd whole number from 5 to 501: '10'"},
        RejectCase{{"--reanalyse", "raw", "--filter-window", "3"},
                   "argument --filter-window: must be an odd whole number from 5 to 501: '3'"},
        RejectCase{{"--reanalyse", "raw", "--filter-window", "503"},
                   "argument --filter-window: must be an odd whole number from 5 to 501: '503'"},
        RejectCase{{"--reanalyse", "raw", "--spline-factor", "0"},
                   "argument --spline-factor: must be a number greater than 0: '0'"},
        RejectCase{{"--reanalyse", "raw", "--spline-factor", "nan"},
                   "argument --spline-factor: must be a number greater than 0: 'nan'"},
        RejectCase{{"--reanalyse", "raw", "--overtones", "1,3"},
                   "argument --overtones: not with --reanalyse"},
        RejectCase{{"--reanalyse", "raw", "--average", "2.5"},
                   "argument --average: invalid int value: '2.5'"}));

}  // namespace
