// The options that choose where a run writes and what it remembers.
#include "common/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// An unset data directory is reported as an empty optional, so the caller can tell that no place
// was chosen.
TEST(PlaceArguments, TerminalStartKeepsTheWorkingDirectory) {
    Arguments args;
    ASSERT_FALSE(args.create_from({}));
    EXPECT_EQ(args.get_data_dir(), std::nullopt);
    EXPECT_FALSE(args.get_desktop());
    EXPECT_FALSE(args.get_reset_settings());
}

TEST(PlaceArguments, EachOptionIsTakenWithAndWithoutWindows) {
    for (const bool headless : {false, true}) {
        std::vector<std::string> line{"--data-dir", "my data", "--reset-settings"};
        if (headless) line.push_back("--headless");
        Arguments args;
        ASSERT_FALSE(args.create_from(line));
        EXPECT_EQ(args.get_data_dir(), "my data");
        EXPECT_TRUE(args.get_reset_settings());

        // --desktop gets its own object and line because it is refused together with --data-dir.
        Arguments desktop;
        ASSERT_FALSE(desktop.create_from({"--desktop"}));
        EXPECT_TRUE(desktop.get_desktop());
    }
}

TEST(PlaceArguments, TwoPlacesOrAnEmptyOneAreUsageErrors) {
    // The last two rows differ: "--data-dir=" gives an empty value, which is no directory, while a
    // bare "--data-dir" gives no value at all. Each has its own message.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--data-dir", "d", "--desktop"},
         "lunaro: error: argument --data-dir: not with --desktop\n"},
        {{"--data-dir="}, "lunaro: error: argument --data-dir: expected a directory\n"},
        {{"--data-dir"}, "lunaro: error: argument --data-dir: expected one argument\n"},
    };
    for (const auto& c : cases) {
        Arguments args;
        const auto exit = args.create_from(c.args);
        ASSERT_TRUE(exit) << c.error;
        EXPECT_EQ(exit->status, 2);
        // Just the end is compared, since err may hold other text before the error line.
        EXPECT_THAT(exit->err, ::testing::EndsWith(c.error));
    }
}

}  // namespace
