// The options of a film solution of a table of shifts.
#include "common/arguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;
using ::testing::EndsWith;

// The options come back as the very texts given, numbers included: 4.995e6 stays "4.995e6" and is
// not turned into a double. Comparing with a filled optional also fails when an option was
// accepted but not stored.
TEST(FilmSolutionArguments, TakeTheTableTheOutputAndThePhysicsAsTexts) {
    Arguments args;
    ASSERT_FALSE(
        args.create_from({"--solve-film", "shifts.csv", "--solution", "3.5_5", "--f1", "4.995e6",
                          "--zq", "8.84e6", "--model", "voigt", "--film-density", "1.2", "--liquid",
                          "water", "--out", "solutions.csv"}));
    EXPECT_EQ(args.get_solve_film(), std::optional<std::string>("shifts.csv"));
    EXPECT_EQ(args.get_out(), std::optional<std::string>("solutions.csv"));
    EXPECT_EQ(args.get_solution(), std::optional<std::string>("3.5_5"));
    EXPECT_EQ(args.get_f1(), std::optional<std::string>("4.995e6"));
    EXPECT_EQ(args.get_zq(), std::optional<std::string>("8.84e6"));
    EXPECT_EQ(args.get_model(), std::optional<std::string>("voigt"));
    EXPECT_EQ(args.get_film_density(), std::optional<std::string>("1.2"));
    EXPECT_EQ(args.get_liquid(), std::optional<std::string>("water"));
}

TEST(FilmSolutionArguments, RefuseWhatAFilmSolutionHasNoUseFor) {
    // The rows with --solve-film also give --out, except the first, which is about its absence;
    // otherwise the refusal could be about the output and not the option under test. Some options
    // serve several kinds of run: --zq and --liquid go with --solve-film or --headless, but
    // --model only with --solve-film, and --film-model only with the other two.
    const struct {
        V args;
        const char* error;
    } cases[] = {
        {{"--solve-film", "s.csv"}, "argument --solve-film: needs --out SOLUTIONS.csv"},
        {{"--solve-film", "s.csv", "--out", "o.csv", "--headless"},
         "argument --headless: not with --solve-film"},
        {{"--solve-film", "s.csv", "--out", "o.csv", "--simulate"},
         "argument --simulate: not with --solve-film"},
        {{"--solve-film", "s.csv", "--out", "o.csv", "--reanalyse", "raw"},
         "argument --reanalyse: not with --solve-film"},
        {{"--solve-film", "s.csv", "--out", "o.csv", "--overtones", "3,5"},
         "argument --overtones: not with --solve-film"},
        {{"--f1", "5e6"}, "argument --f1: only with --solve-film"},
        {{"--headless", "--model", "sla"}, "argument --model: only with --solve-film"},
        {{"--zq", "8.8e6"}, "argument --zq: only with --solve-film or --headless"},
        {{"--reanalyse", "raw", "--liquid", "water"},
         "argument --liquid: only with --solve-film or --headless"},
        {{"--solve-film", "s.csv", "--out", "o.csv", "--film-model", "sla"},
         "argument --film-model: only with --headless or --reanalyse"},
        {{"--reference", "first"}, "argument --reference: only with --headless or --reanalyse"},
        {{"--reanalyse", "raw", "--electrode-area", "1"},
         "argument --electrode-area: only with --headless"},
        {{"--headless", "--out", "x"}, "argument --out: only with --reanalyse or --solve-film"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that nothing stored by one line can sway the next.
        Arguments args;
        const auto exit = args.create_from(c.args);
        // An accepted line ends the whole test here, because exit could not be read below; the
        // expected error names the case.
        ASSERT_TRUE(exit) << c.error;
        EXPECT_EQ(exit->status, 2);
        // The error must be the last line of the output, with nothing after it.
        EXPECT_THAT(exit->err, EndsWith(std::string("\nlunaro: error: ") + c.error + "\n"));
    }
}

}  // namespace
