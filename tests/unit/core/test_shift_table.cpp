// Tables of shifts from any instrument, and their film solutions row by row.
#include "analysis/viscoelasticLoad.h"
#include "common/numberFormat.h"
#include "core/filmSolutionTable.h"
#include "core/shiftTable.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// The header mixes letter case, underscores and a missing _hz suffix, and holds a note column that
// belongs to no harmonic. The lines end in CRLF, with a blank one before the data.
TEST(ShiftTable, ReadsTheTimeColumnAndEachHarmonicsPairWhateverTheirSpelling) {
    const ShiftTable table = ShiftTable::parse(
        "time_s,DELG3,note,delf_3,delf1_hz,delg1_Hz\r\n"
        "\r\n"
        "0.5,40,a,-300,-100,2\r\n"
        "1.5,,b,nan,-101,3\r\n",
        "t.csv");
    EXPECT_EQ(table.time_column(), "time_s");
    EXPECT_EQ(table.harmonics(), (std::vector<int>{1, 3}));
    // The blank line after the header does not count as a row.
    ASSERT_EQ(table.size(), 2u);
    // The time stays the text of its cell, so it can be written out again unchanged.
    EXPECT_EQ(table.time(1), "1.5");
    const auto& first = table.shifts(0);
    ASSERT_EQ(first.size(), 2u);
    // Shifts are ordered by harmonic and not by column: harmonic 3 comes first in the header but
    // second here.
    EXPECT_EQ(first[0].harmonic, 1);
    EXPECT_EQ(first[0].frequency_shift_hz, -100);
    EXPECT_EQ(first[0].half_bandwidth_shift_hz, 2);
    EXPECT_EQ(first[1].frequency_shift_hz, -300);
    EXPECT_EQ(first[1].half_bandwidth_shift_hz, 40);
    // An empty cell and "nan" are missing values.
    EXPECT_TRUE(std::isnan(table.shifts(1)[1].frequency_shift_hz));
    // Harmonic 3 keeps its place in the row even with both of its values missing, so an index
    // means the same harmonic in both rows.
    EXPECT_TRUE(std::isnan(table.shifts(1)[1].half_bandwidth_shift_hz));
}

TEST(ShiftTable, RefusesATableItCannotReadInOneLineNamingFileAndLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "t.csv: empty: expected a header line"},
        {"t,delf3_hz\n1,2\n", "t.csv: line 1: expected a time column"},
        {"delf3_hz,delg3_hz,t\n", "t.csv: line 1: expected a time column"},
        {"t,a,b\n1,2,3\n", "t.csv: line 1: no delf<n>_hz and delg<n>_hz columns"},
        {"t,delf3_hz,delf5_hz\n", "t.csv: line 1: harmonic 3 has delf but no delg column"},
        {"t,delf3_hz,delg3_hz,delf_3\n", "t.csv: line 1: delf_3: a second column"},
        {"t,delf2_hz,delg2_hz\n", "t.csv: line 1: delf2_hz: harmonic 2 is even"},
        {"t,delf3_hz,delg3_hz\n", "t.csv: no rows after the header"},
        {"t,delf3_hz,delg3_hz\n1,2,3\n2,3\n", "t.csv: line 3: expected 3 fields, found 2"},
        {"t,delf3_hz,delg3_hz\n1,-300,4O\n", "t.csv: line 2: delg3_hz: '4O' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ShiftTable::parse(c.text, "t.csv");
            // Reached only when parse returns normally, so a table that is wrongly accepted fails
            // its case.
            ADD_FAILURE() << "accepted";
        } catch (const ShiftTableError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

// A table of films written by the forward model, one row the solution cannot use: every
// row has its row, in order, with its time as written.
TEST(FilmSolutionTable, WritesARowForEveryRowOfTheTableAndSaysWhyOneIsNotSolved) {
    // The shifts are computed from known films, so the solver's results can be compared with the
    // exact inputs.
    const ViscoelasticLoad load(5e6, 8.84e6);
    std::string text = "t_h,delf3_hz,delg3_hz,delf5_hz,delg5_hz\n";
    const double deg = 3.14159265358979323846 / 180;
    // A film that grows steadily: the second differences of its shifts are small.
    std::vector<FilmLayer> films;
    // From the first row to the last, the areal mass goes from 1e-3 to 1.05e-3 kg/m² and the phase
    // from 20 to 20.5 degrees, stored in radians; the modulus-density product stays at 1e11.
    for (int k = 0; k < 6; ++k)
        films.push_back({1e-3 * (1 + 0.01 * k), 1e11, (20 + 0.1 * k) * deg});
    for (std::size_t k = 0; k < films.size(); ++k) {
        // The complex shift carries the frequency shift in its real part and the half-bandwidth
        // shift in its imaginary part.
        const auto s3 = load.frequency_shift(3, films[k]);
        const auto s5 = load.frequency_shift(5, films[k]);
        // Times run from 0.00 to 0.50, and their last zero would be lost if they were read as
        // numbers and printed again. Row 2 leaves delf5 blank, a value the 3.5_3 solution needs.
        text += "0." + std::to_string(k) + "0," + NumberFormat::round_trip(s3.real()) + "," +
                NumberFormat::round_trip(s3.imag()) + "," +
                (k == 2 ? std::string() : NumberFormat::round_trip(s5.real())) + "," +
                NumberFormat::round_trip(s5.imag()) + "\n";
    }
    FilmSolveSettings settings;
    settings.film_density_g_per_cm3 = 1.25;
    const auto outcome = FilmSolutionTable::solve(ShiftTable::parse(text, "t.csv"), settings);
    EXPECT_EQ(outcome.rows, 6u);
    EXPECT_EQ(outcome.solved, 5u);
    // Each newline of the output becomes CRLF before the text is split into records; the lambda is
    // called on the spot.
    const auto records = testsupport::csv_records([&] {
        std::string crlf;
        for (char c : outcome.csv) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    }());
    // The header and six rows, the unsolved one included.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0],
              (std::vector<std::string>{"t_h", "drho_um_g_per_cm3", "grho3_pa_g_per_cm3", "phi_deg",
                                        "drho_sigma_um_g_per_cm3", "grho3_sigma_pa_g_per_cm3",
                                        "phi_sigma_deg", "drho_ng_per_cm2", "thickness_nm",
                                        "g_storage3_pa", "g_loss3_pa", "status"}));
    for (std::size_t k = 0; k < films.size(); ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        const auto& r = records[k + 1];
        ASSERT_EQ(r.size(), 12u);
        EXPECT_EQ(r[0], "0." + std::to_string(k) + "0");
        if (k == 2) {
            EXPECT_EQ(r[11], "not solved: too few harmonics (the 3.5_3 solution needs n = 5)");
            // An unsolved row keeps its time and status, with the ten result cells between them
            // empty, so its field count stays 12.
            for (std::size_t c = 1; c < 11; ++c) EXPECT_EQ(r[c], "") << c;
            continue;
        }
        EXPECT_EQ(r[11], "solved");
        const FilmLayer& film = films[k];
        // Areal mass converts from kg/m² to µm·g/cm³: 1e-3 becomes 1 in the first row.
        EXPECT_NEAR(std::stod(r[1]), film.areal_mass * 1e3, 1e-9);
        // The product 1e11 becomes 1e8 in the column's unit, and the tolerance of 100 is one part
        // in a million of that.
        EXPECT_NEAR(std::stod(r[2]), film.modulus_density * 1e-3, 1e-9 * film.modulus_density);
        EXPECT_NEAR(std::stod(r[3]), film.phase / deg, 1e-7);
        EXPECT_NEAR(std::stod(r[7]), film.areal_mass * 1e8, 1e-3);
        // Thickness is areal mass over density, with 1.25 g/cm³ written as 1250 kg/m³: 1e-3 / 1250
        // is 8e-7 m, or 800 nm.
        EXPECT_NEAR(std::stod(r[8]), film.areal_mass / 1250 * 1e9, 1e-4);
        // Dividing by the density leaves a modulus of 8e7 Pa, which the phase splits into a
        // storage part by cosine and a loss part by sine, each held to 1 Pa.
        EXPECT_NEAR(std::stod(r[9]), film.modulus_density / 1250 * std::cos(film.phase), 1.0);
        EXPECT_NEAR(std::stod(r[10]), film.modulus_density / 1250 * std::sin(film.phase), 1.0);
        // The row-to-row noise of the table gives every solved row its uncertainties.
        for (std::size_t c = 4; c <= 6; ++c) EXPECT_GE(std::stod(r[c]), 0.0) << c;
    }

    FilmSolveSettings wants_7;
    // Stands for 5.7_5. Harmonic 7 has no columns at all, so the whole table is refused, unlike
    // the single blank cell above, which costs only its own row.
    wants_7.solution = {5, 7, 5};
    try {
        FilmSolutionTable::solve(ShiftTable::parse(text, "t.csv"), wants_7);
        ADD_FAILURE() << "solved without n = 7";
    } catch (const ShiftTableError& e) {
        EXPECT_STREQ(e.what(), "the 5.7_5 solution needs n = 7, and the table has n = 3, 5");
    }
}

}  // namespace
