/*
 * Checks the reader for tables of numbers separated by blanks, first on text in memory and then on
 * files. Accepted texts are compared value by value with the expected rows. Rejected ones must
 * give an exact message that names the file and, for a bad row, its line. The file tests add the
 * errors of opening a path and the access by column.
 */
#include "common/numericTable.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Rows = NumericTable::Rows;

// The label becomes part of the test name, so it must be unique and may hold only letters, digits
// and underscores.
struct AcceptCase {
    const char* label;
    std::string text;
    Rows expected;
};

class NumericTableAccept : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(NumericTableAccept, ReadsRows) {
    const Rows got = NumericTable::parse(GetParam().text, "t.txt");
    // The sizes are asserted before the loops, because the expected rows are indexed with the
    // positions of the rows that were read.
    ASSERT_EQ(got.size(), GetParam().expected.size());
    for (std::size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), GetParam().expected[r].size()) << "row " << r;
        for (std::size_t c = 0; c < got[r].size(); ++c) {
            const double want = GetParam().expected[r][c];
            // A NaN is unequal to itself, so EXPECT_EQ would fail even for a correct result.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got[r][c]));
            else
                EXPECT_EQ(got[r][c], want) << "row " << r << " col " << c;
        }
    }
}

const double kNaN = std::nan("");
const double kInf = HUGE_VAL;

// Runs of blanks and tabs count as one separator, and a carriage return at the end of a line is
// ignored. A comment may follow data on the same line, and lines without data add no row.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericTableAccept,
    ::testing::Values(AcceptCase{"written_form",
                                 "4.994500000000000000e+06 -1.250000000000000000e+01\n"
                                 "0.000000000000000000e+00 nan\n",
                                 {{4994500.0, -12.5}, {0.0, kNaN}}},
                      AcceptCase{"crlf_tabs_runs", "1\t\t2\r\n  3   4  \r\n", {{1, 2}, {3, 4}}},
                      AcceptCase{"empty_lines_and_comments",
                                 "# peaks\n\n1 2 # first\n   \n#only comment\n3 4\n\n",
                                 {{1, 2}, {3, 4}}},
                      AcceptCase{
                          "specials_and_plain", "inf -inf\n-0.5 +7\n", {{kInf, -kInf}, {-0.5, 7}}},
                      AcceptCase{"no_final_line_end", "1\n2", {{1}, {2}}}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

struct RejectCase {
    const char* label;
    std::string text;
    std::string message;
};

class NumericTableReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(NumericTableReject, NamesFileAndLine) {
    try {
        // The second argument only serves to name the source in messages: the text comes from
        // memory, and no such file is needed.
        NumericTable::parse(GetParam().text, "Lunaro/PeakFrequencies.txt");
        FAIL() << "accepted";
    } catch (const NumericTableError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumericTableReject,
    ::testing::Values(RejectCase{"short_row", "1 2\n3 4\n5\n",
                                 "Lunaro/PeakFrequencies.txt: line 3: expected 2 fields, found 1"},
                      RejectCase{"long_row_after_comment", "# c\n1 2\n3 4 5\n",
                                 "Lunaro/PeakFrequencies.txt: line 3: expected 2 fields, found 3"},
                      RejectCase{"not_a_number", "1 2\n3 x4\n",
                                 "Lunaro/PeakFrequencies.txt: line 2: not a number: \"x4\""},
                      RejectCase{"comma_decimal", "1,5 2\n3 4\n",
                                 "Lunaro/PeakFrequencies.txt: line 1: not a number: \"1,5\""},
                      RejectCase{"one_row", "1 2\n",
                                 "Lunaro/PeakFrequencies.txt: expected at least 2 rows, found 1"},
                      RejectCase{"empty", "",
                                 "Lunaro/PeakFrequencies.txt: expected at least 2 rows, found 0"},
                      RejectCase{"comments_only", "# a\n#b\n",
                                 "Lunaro/PeakFrequencies.txt: expected at least 2 rows, found 0"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(NumericTableFile, MissingFileNamesPathAndReason) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "absent.txt").string();
    try {
        NumericTable::read_rows(path);
        FAIL() << "accepted";
    } catch (const NumericTableError& e) {
        // The message ends with the system's own reason, so a user can tell a missing file from
        // other failures.
        EXPECT_EQ(std::string(e.what()), path + ": cannot open: No such file or directory");
    }
    // A directory exists but holds no table, and it must give the same error type as a missing
    // file.
    EXPECT_THROW(NumericTable::read_rows(dir.path().string()), NumericTableError);
}

TEST(NumericTableFile, ColumnsOfAFile) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "t.txt";
    testsupport::write_file(path, "1 10 100\n2 20 200\n3 30 300\n");
    EXPECT_EQ(NumericTable::read_column(path.string(), 0), (std::vector<double>{1, 2, 3}));
    // Columns are the rows turned around: index 2 collects the third field of each row, 100, 200
    // and 300.
    EXPECT_EQ(NumericTable::read_columns(path.string()).at(2),
              (std::vector<double>{100, 200, 300}));
    // Columns count from 0, so a table with three fields per row ends at column 2, and 3 is the
    // first index to be refused.
    EXPECT_THROW(NumericTable::read_column(path.string(), 3), NumericTableError);
}

}  // namespace
