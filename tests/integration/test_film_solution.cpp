// `lunaro --solve-film`: the program itself on the published polymer film, and on tables
// it must refuse.
#include "test_headless_program.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Goes up from the golden directory to its sibling reference-data, so the published tables are
// read from the source data and not from the test's working directory.
fs::path reference(const char* name) {
    return testsupport::golden_dir() / ".." / "reference-data" / "viscoelastic" / name;
}

// LF lines of comma-separated fields (the solutions hold no quoted field here).
std::vector<std::vector<std::string>> rows_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    // A text that ends in LF gives no extra row, but a blank line gives a row without fields and
    // so counts in the size the test compares.
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        for (std::string field; std::getline(f, field, ',');) fields.push_back(field);
        // getline yields nothing after a final comma: "1,2," would give two fields, so the empty
        // third is added here and the column count stays true.
        if (!line.empty() && line.back() == ',') fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

TEST(FilmSolution, TheProgramReproducesThePublishedSolutionOfThePolymerFilm) {
    testsupport::TempDir dir;
    const program::Outcome r = program::run(
        dir.path(),
        {"--solve-film", QString::fromStdString(reference("polymer_film_shifts.csv").string()),
         "--solution", "3.5_3", "--f1", "5e6", "--zq", "8.84e6", "--out", "solutions.csv"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Film solutions: solutions.csv\n"));
    EXPECT_THAT(r.out, HasSubstr(" Film solution ended: 10 rows, 10 solved\n"));
    // Nothing but the solutions: no log file, no data directory.
    EXPECT_FALSE(fs::exists(dir.path() / "logged_data"));

    // The program was given a bare file name, which lands in its working directory, the temporary
    // one.
    const auto got = rows_of(testsupport::read_file(dir.path() / "solutions.csv"));
    const auto published =
        rows_of(testsupport::read_file(reference("polymer_film_solution_3.5_3.csv")));
    // Both sizes must be settled before the loops, which index the published rows by the row count
    // of the program's own; 11 is the header and the 10 solved rows reported above.
    ASSERT_EQ(got.size(), published.size());
    ASSERT_EQ(got.size(), 11u);
    // The published columns come first, under the same names.
    for (std::size_t c = 0; c < published[0].size(); ++c) EXPECT_EQ(got[0][c], published[0][c]);
    for (std::size_t row = 1; row < got.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Stops the test before the fixed column indices below, up to 11, could run past a short
        // row.
        ASSERT_EQ(got[row].size(), 12u);
        // The first column is compared as text, so it must be written exactly as published.
        EXPECT_EQ(got[row][0], published[row][0]);
        for (std::size_t c = 1; c <= 2; ++c) {
            const double want = std::stod(published[row][c]);
            // The tolerance is relative, one millionth of the published value: 2.0 would allow
            // 0.000002 either way. It needs positive published values, as a negative tolerance can
            // never be met.
            EXPECT_NEAR(std::stod(got[row][c]), want, 1e-6 * want) << got[0][c];
        }
        // This column has an absolute tolerance instead, the same whatever the size of the value.
        EXPECT_NEAR(std::stod(got[row][3]), std::stod(published[row][3]), 1e-4);
        EXPECT_EQ(got[row][11], "solved");
    }
}

TEST(FilmSolution, BadInputEndsWithOneLineStatus1AndNoFileWrittenOrOverwritten) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "text.csv",
                            "t,delf3_hz,delg3_hz,delf5_hz,delg5_hz\n1,a,2,3,4\n");
    testsupport::write_file(dir.path() / "kept.csv", "kept\n");
    const std::string shifts = reference("polymer_film_shifts.csv").string();
    const struct {
        QStringList args;
        std::string line;
    } cases[] = {
        {{"--solve-film", "text.csv", "--out", "o.csv"},
         "Film solution failed: text.csv: line 2: delf3_hz: 'a' is not a number"},
        {{"--solve-film", "absent.csv", "--out", "o.csv"},
         "Film solution failed: absent.csv: cannot be read"},
        {{"--solve-film", QString::fromStdString(shifts), "--solution", "5.7_5", "--out", "o.csv"},
         "Film solution failed: the 5.7_5 solution needs n = 7, and the table has n = 1, 3, 5"},
        {{"--solve-film", QString::fromStdString(shifts), "--zq", "1", "--out", "o.csv"},
         "Film solution failed: --zq: must be from 8.0e6 to 9.5e6: '1'"},
        {{"--solve-film", QString::fromStdString(shifts), "--out", "kept.csv"},
         "Film solution failed: kept.csv exists: not overwritten"},
    };
    // All cases share one directory, so an o.csv left behind by one would also fail those after
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const program::Outcome r = program::run(dir.path(), c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // The added space and line end pin the message as the end of its output line, with nothing
        // after the expected text.
        EXPECT_THAT(r.out, HasSubstr(" " + c.line + "\n"));
        EXPECT_FALSE(fs::exists(dir.path() / "o.csv"));
    }
    // The last case names this existing file as its output; its content must be unchanged, with no
    // partial file beside it.
    EXPECT_EQ(testsupport::read_file(dir.path() / "kept.csv"), "kept\n");
    EXPECT_FALSE(fs::exists(dir.path() / "kept.csv.part"));
}

}  // namespace
