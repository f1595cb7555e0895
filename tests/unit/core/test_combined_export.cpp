// The combined log as the table other programs import: the columns, the shifts in Hz
// (Δf_n not divided by n, ΔΓ_n from the model or from ΔD_n), and logs it refuses.
#include "core/combinedExport.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Two harmonics, 1 and 3, with seven columns each between the four common ones and the two closing
// texts. The "_n" in DeltaF3_n marks a shift already divided by n, which the export has to undo.
const char* header =
    "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,DeltaGamma1,"
    "F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,Validity,Status\r\n";

}  // namespace

// The three rows are a baseline without shifts, a loaded film, and a cycle in which harmonic 1
// failed and left its seven cells empty. The quoted "film, soft" would push later cells out of
// place if its comma were taken as a separator.
TEST(CombinedExport, TheShiftsInHzUnderRheoQCMsNamesAsCsv) {
    testsupport::TempDir dir(true);
    testsupport::write_file(
        "run_overtones.csv",
        std::string(header) +
            "2027-01-04,09:00:00,0.0,25.04,4995000.0,1e-05,0.0,0.0,0.0,25.0,0.0,"
            "14985000.0,1.2e-05,0.0,0.0,0.0,90.0,0.0,\"film, soft\",\r\n"
            "2027-01-04,09:00:01,1.2,25.05,4994990.0,1.1e-05,-10.0,1e-06,176.68,27.5,2.5,"
            "14984970.0,1.3e-05,-10.07,1e-06,177.92,97.5,7.5,Sauerbrey applies,\r\n"
            "2027-01-04,09:00:02,2.4,25.06,,,,,,,,14984960.0,1.3e-05,-13.33,1e-06,235.6,97.5,"
            "7.5,,\"n=1: sweep failed\"\r\n");
    const CombinedExport table = CombinedExport::read("run_overtones.csv");
    // Time and temperature come first, then a frequency and a half-bandwidth shift for each
    // harmonic. The cell indices below follow this order.
    EXPECT_EQ(table.header(),
              (std::vector<std::string>{"t(s)", "temp", "delf1", "delg1", "delf3", "delg3"}));
    ASSERT_EQ(table.rows().size(), 3u);
    const auto& loaded = table.rows()[1];
    EXPECT_EQ(loaded[0]->value, 1.2);
    EXPECT_EQ(loaded[1]->value, 25.05);
    // For n = 1 the divided shift and the shift in Hz are the same.
    EXPECT_EQ(loaded[2]->value, -10.0);
    // n times the divided shift, exactly as its decimals say.
    EXPECT_EQ(loaded[4]->text, "-30.21");
    // Three times -10.07. The value is compared exactly, so no residue of binary multiplication
    // may show in it.
    EXPECT_EQ(loaded[4]->value, -30.21);
    EXPECT_EQ(loaded[5]->value, 7.5);
    // The failed harmonic's cells stay empty.
    EXPECT_FALSE(table.rows()[2][2]);
    EXPECT_FALSE(table.rows()[2][3]);
    // A failure of harmonic 1 does not cost the row its other harmonic: 3 * -13.33 = -39.99.
    EXPECT_EQ(table.rows()[2][4]->text, "-39.99");

    const std::string path =
        CombinedExport::export_beside("run_overtones.csv", CombinedExport::Format::csv);
    EXPECT_EQ(path, "run_overtones_rheoqcm.csv");
    // The missing cells stay as bare commas, so the later columns keep their places and nobody
    // mistakes a failed sweep for a shift of zero.
    EXPECT_EQ(testsupport::read_file(path),
              "t(s),temp,delf1,delg1,delf3,delg3\r\n"
              "0.0,25.04,0.0,0.0,0.0,0.0\r\n"
              "1.2,25.05,-10.0,2.5,-30.21,7.5\r\n"
              "2.4,25.06,,,-39.99,7.5\r\n");
}

// A log without the model's half bandwidth: ΔΓ_n = n f1 ΔD_n / 2 with the description's f1.
TEST(CombinedExport, WithoutDeltaGammaTheBandwidthShiftComesFromTheDissipation) {
    testsupport::TempDir dir(true);
    testsupport::write_file("old_overtones.csv",
                            "Date,Time,Relative_time,Temperature,F3,D3,DeltaF3_n,DeltaD3,Validity,"
                            "Status\r\n2027-01-04,09:00:00,0.5,25.0,14985000.0,1.2e-05,-2.0,"
                            "2e-06,,\r\n");
    // The log does hold F3, but a third of it is not used in place of f1: without the description
    // the read fails.
    EXPECT_THROW(CombinedExport::read("old_overtones.csv"), CombinedExportError)
        << "no description, no f1";
    // The description is found by the log's own name with the ending .json, so the same read now
    // succeeds.
    testsupport::write_file("old_overtones.json", R"({"physics": {"fundamental_hz": 4995000.0}})");
    const CombinedExport table = CombinedExport::read("old_overtones.csv");
    ASSERT_EQ(table.rows().size(), 1u);
    // Column 3 is delg3, the last one, as this log has a single harmonic.
    EXPECT_DOUBLE_EQ(table.rows()[0][3]->value, 3 * 4995000.0 * 2e-6 / 2);  // 14.985 Hz
}

// The table is built up under the name with ".part" added, which must be gone after success as
// well as after failure.
TEST(CombinedExport, WorkbookIsWrittenWholeOrNotAtAll) {
    testsupport::TempDir dir(true);
    testsupport::write_file("a_overtones.csv",
                            std::string(header) +
                                "2027-01-04,09:00:00,0.0,25.04,4995000.0,1e-05,0.0,0.0,0.0,25.0,"
                                "0.0,14985000.0,1.2e-05,0.0,0.0,0.0,90.0,0.0,,\r\n");
    const std::string path =
        CombinedExport::export_beside("a_overtones.csv", CombinedExport::Format::xlsx);
    // A zip archive (the round trip of its numbers is tests/scripts/test_export.py).
    EXPECT_EQ(testsupport::read_file(path).substr(0, 2), "PK");
    EXPECT_FALSE(fs::exists(path + ".part"));
    // A directory of that name blocks the target, so the write cannot be completed.
    fs::create_directory("taken.xlsx");
    EXPECT_THROW(
        CombinedExport::read("a_overtones.csv").write("taken.xlsx", CombinedExport::Format::xlsx),
        CombinedExportError);
    EXPECT_FALSE(fs::exists("taken.xlsx.part"));
}

TEST(CombinedExport, RefusesWhatIsNoCombinedLogNamingFileAndLine) {
    testsupport::TempDir dir(true);
    // The first three and the last fail on the header alone; the other two have a good header and
    // a bad row, one a cell short and one with a word in place of a number. Each has its own
    // reason, so the user learns what is wrong with the file.
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"Date,Time,Frequency\r\n", "not a combined overtone log"},
        {"Relative_time,Temperature,F1\r\n", "no DeltaF<n>_n"},
        {"Relative_time,Temperature,DeltaF1_n,DeltaGamma1\r\n1.0,25.0,-3.0\r\n", "line 2"},
        {"Relative_time,Temperature,DeltaF1_n,DeltaGamma1\r\n1.0,25.0,abc,0.1\r\n",
         "'abc' is not a number"},
        {"Relative_time,Temperature,DeltaF1_n\r\n", "neither DeltaGamma nor DeltaD"},
    };
    for (const auto& [text, why] : cases) {
        // The same file is replaced for each case, so the name expected in the message stays the
        // same.
        testsupport::write_file("bad_overtones.csv", text);
        try {
            CombinedExport::read("bad_overtones.csv");
            ADD_FAILURE() << text;
        } catch (const CombinedExportError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("bad_overtones.csv"), std::string::npos);
        }
    }
    // A log that cannot be opened raises the same exception type as one with wrong contents, so
    // callers need only one handler.
    EXPECT_THROW(CombinedExport::read("missing.csv"), CombinedExportError);
}
