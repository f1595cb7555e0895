// The combined overtone log fed sample by sample: when a row is written, what it holds, and
// how the reference and the description follow the user's choice.
#include "common/constants.h"
#include "common/localClock.h"
#include "common/numberFormat.h"
#include "core/overtoneLog.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// Tracks 0, 1 and 2 are the harmonics 1, 3 and 5, so row 2 gives n = 5 with its peak at 25 MHz.
// The position in tracks is the first argument the tests pass to add(). Fields not set here,
// physics among them, keep their defaults.
OvertoneRunDescription three_harmonics() {
    OvertoneRunDescription d;
    d.crystal = "@5MHz_QCM";
    d.fundamental_hz = 5e6;
    d.average = 7;
    for (int row = 0; row < 3; ++row) {
        TrackedResonance t;
        t.row = row;
        t.harmonic = 2 * row + 1;
        t.name = row == 0 ? "fundamental" : std::to_string(t.harmonic) + "th Overtone";
        t.peak_hz = 5e6 * t.harmonic;
        d.tracks.push_back(t);
    }
    return d;
}

const std::int64_t t0 = LocalClock::as_if_utc_us(LocalClock::now());

// A sample whose resonance model gives f and d (and the half bandwidth they mean).
Sample sample(std::int64_t offset_us, double f, double d, double temperature) {
    Sample s{t0 + offset_us, f, d, temperature};
    s.series_frequency = f;
    s.model_dissipation = d;
    // Inverts D = 2 Gamma / f: 5 MHz with d = 1e-4 gives a half bandwidth of 250 Hz.
    s.half_bandwidth = d * f / 2;
    return s;
}

// getline takes off the LF but leaves the CR, which is why the expected headers below end in one
// and fields_of cuts a character.
std::vector<std::string> lines(const fs::path& path) {
    std::vector<std::string> out;
    std::istringstream in(testsupport::read_file(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// gtest builds a new fixture for each test, and so a new directory. That matters because a stem
// already used gets a numbered name, while the tests that look for plain stamp_overtones files
// need the first one.
class OvertoneLogTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Constants::csv_export_path); }
    testsupport::TempDir dir{true};
};

// add() takes the track's position, the sample and the cycle number, and returns a reading only
// when that call closes a row.
TEST_F(OvertoneLogTest, TheHighestResonanceClosesTheRowOnceEveryOneHasAValue) {
    OvertoneLog log(three_harmonics(), "stamp");
    // Not yet: the 3rd harmonic has no value, then the 1st alone does not close a row.
    EXPECT_FALSE(log.add(0, sample(0, 5e6, 1e-4, 25.0), 0));
    // The highest harmonic ends cycle 0, but track 1 has given nothing yet, so there is no row.
    EXPECT_FALSE(log.add(2, sample(1000, 25e6, 3e-5, 25.3), 0));
    EXPECT_FALSE(log.add(1, sample(2000, 15e6, 2e-5, 25.2), 1));
    EXPECT_FALSE(log.add(0, sample(3000, 5e6, 1e-4, 25.1), 1));
    const auto first = log.add(2, sample(500000, 25e6, 3e-5, 25.3), 1);
    ASSERT_TRUE(first);
    // The first row is its own reference; the temperature is the mean of the three.
    EXPECT_NEAR(first->temperature, (25.1 + 25.2 + 25.3) / 3, 1e-12);
    // The row takes the stamp of the sample that closed it. Relative time counts from the first
    // sample fed, at offset 0, although its cycle gave no row: 500000 us is 0.5 s.
    EXPECT_EQ(first->timestamp, t0 + 500000);
    EXPECT_DOUBLE_EQ(first->relative_time, 0.5);
    for (const auto& v : first->values) EXPECT_EQ(v.normalised_shift_hz, 0.0);

    // A film: every harmonic moves by n times the fundamental's shift.
    log.add(0, sample(1000000, 5e6 - 10, 1e-4, 25.0), 2);
    log.add(1, sample(1100000, 15e6 - 30, 2e-5, 25.0), 2);
    const auto loaded = log.add(2, sample(1200000, 25e6 - 50, 3.5e-5, 25.0), 2);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->values.size(), 3u);
    for (const auto& v : loaded->values) {
        // The shifts of -10, -30 and -50 Hz divided by n = 1, 3 and 5 all give -10 Hz, and so the
        // same mass per area for each harmonic.
        EXPECT_NEAR(v.normalised_shift_hz, -10.0, 1e-6) << v.harmonic;
        EXPECT_NEAR(v.areal_mass_ng_per_cm2, 177.0, 0.5) << v.harmonic;
    }
    EXPECT_NEAR(loaded->values[2].dissipation_shift, 0.5e-5, 1e-18);
    EXPECT_EQ(log.rows(), 2u);

    const auto text = lines(fs::path(Constants::csv_export_path) / "stamp_overtones.csv");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0],
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,"
              "DeltaGamma1,F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,F5,D5,DeltaF5_n,"
              "DeltaD5,Mass5,Gamma5,DeltaGamma5,Validity,Status\r");
    // No "-0.0" for a shift that is zero.
    EXPECT_NE(text[1].find(",5000000.0,0.0001,0.0,0.0,0.0,"), std::string::npos) << text[1];
    // From relative time to Mass1: 1200000 us is 1.2 s, and 5 MHz less 10 Hz is 4999990.0. The
    // comma after 176.68 pins the mass to two decimals.
    EXPECT_NE(text[2].find(",1.2,25.0,4999990.0,0.0001,-10.0,0.0,176.68,"), std::string::npos)
        << text[2];
}

// Follows the reference from none, to the first row by default, to the latest row after
// set_reference(), and back to the first row after reset_reference(). The JSON description is read
// again after both calls, as each has to rewrite it.
TEST_F(OvertoneLogTest, TheUsersReferenceHoldsForEveryHarmonicUntilReset) {
    OvertoneLog log(three_harmonics(), "stamp");
    EXPECT_FALSE(log.set_reference()) << "no row yet";
    const auto json_path = fs::path(Constants::csv_export_path) / "stamp_overtones.json";
    ASSERT_TRUE(fs::exists(json_path)) << "described from the start";
    EXPECT_NE(testsupport::read_file(json_path).find("\"reference\": null"), std::string::npos);

    long cycle = 0;
    // Cycle 0 becomes the reference; cycle 1 lies 4, 12 and 20 Hz lower, which is -4 Hz for each n
    // after normalising.
    for (double shift : {0.0, -4.0}) {
        log.add(0, sample(0, 5e6 + shift, 1e-4, 25.0), cycle);
        log.add(1, sample(0, 15e6 + 3 * shift, 2e-5, 25.0), cycle);
        log.add(2, sample(0, 25e6 + 5 * shift, 3e-5, 25.0), cycle);
        ++cycle;
    }
    EXPECT_NEAR(log.latest()->values[0].normalised_shift_hz, -4.0, 1e-9);
    ASSERT_TRUE(log.set_reference());
    // The latest reading is itself recomputed against the new reference, without waiting for
    // another row.
    for (const auto& v : log.latest()->values) EXPECT_EQ(v.normalised_shift_hz, 0.0);
    EXPECT_NE(testsupport::read_file(json_path).find("\"chosen_by\": \"user\""), std::string::npos);

    log.reset_reference();
    for (const auto& v : log.latest()->values) EXPECT_NEAR(v.normalised_shift_hz, -4.0, 1e-9);
    const std::string json = testsupport::read_file(json_path);
    EXPECT_NE(json.find("\"chosen_by\": \"first row\""), std::string::npos);
    for (const char* key :
         {"\"version\": \"2.1\"", "\"crystal\": \"@5MHz_QCM\"", "\"average_sweeps\": 7",
          "\"electrode_area_cm2\": null", "\"liquid\": null", "\"film_density_g_per_cm3\"",
          "\"quartz_acoustic_impedance_kg_per_m2_s\"", "\"bandwidth_shift_over_frequency_shift\"",
          "\"resonance_model\"", "\"circuits\"", "D_n = 2 Gamma_n / f_n",
          "\"sauerbrey_c_ng_per_cm2_per_hz\"", "\"filter_window_points\"", "\"spline_factor\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_FALSE(fs::exists(json_path.string() + ".part"));
}

// One cycle of the three harmonics, each `shift` times n away from its peak; a harmonic in
// `failed` has no sample in that cycle (its sweep failed).
std::optional<CombinedReading> cycle_of(OvertoneLog& log, long cycle, double shift,
                                        const std::vector<int>& failed = {}) {
    // Holds the result of the last add() made. With the highest harmonic in failed, that is a
    // lower harmonic's result, which closes no row, so the function returns an empty value.
    std::optional<CombinedReading> row;
    for (std::size_t t = 0; t < 3; ++t) {
        const int n = 2 * static_cast<int>(t) + 1;
        if (std::find(failed.begin(), failed.end(), n) != failed.end()) continue;
        // Offsets are a second per cycle and a millisecond per track: cycle 2, track 1, shift -1
        // gives offset 2001000, 14999997 Hz and d = 3.02e-5. Since d grows with the cycle, a value
        // carried over from an earlier cycle would differ.
        row = log.add(t,
                      sample(cycle * 1000000 + static_cast<std::int64_t>(t) * 1000,
                             5e6 * n + shift * n, 1e-5 * n + 1e-7 * cycle, 25.0),
                      cycle);
    }
    return row;
}

// Plays the cycles 0 to 6 with different harmonics missing. Rows come from cycles 1, 2, 4, 5 and
// 6, and the cells of the file are then checked against them.
TEST_F(OvertoneLogTest, AFailedSweepLeavesItsCellsEmptyAndNeverRepeatsAnEarlierValue) {
    OvertoneLog log(three_harmonics(), "stamp");
    // Before the first row every harmonic needs a value of the same cycle.
    EXPECT_FALSE(cycle_of(log, 0, 0.0, {3}));
    ASSERT_TRUE(cycle_of(log, 1, 0.0));
    const auto third_failed = cycle_of(log, 2, -1.0, {3});
    ASSERT_TRUE(third_failed);
    EXPECT_EQ(third_failed->status, "n=3: sweep failed");
    ASSERT_EQ(third_failed->values.size(), 2u);
    EXPECT_EQ(third_failed->values[0].harmonic, 1);
    EXPECT_EQ(third_failed->values[1].harmonic, 5);
    // The highest failed: no row for the cycle. In the next one the 1st harmonic fails, and
    // its value of the cycle before (which had no row) is not taken either.
    EXPECT_FALSE(cycle_of(log, 3, -2.0, {5}));
    const auto first_failed = cycle_of(log, 4, -3.0, {1});
    ASSERT_TRUE(first_failed);
    EXPECT_EQ(first_failed->status, "n=1: sweep failed");
    ASSERT_EQ(first_failed->values.size(), 2u);
    // With n = 1 left out, position 0 is the 3rd harmonic: -9 Hz / 3 = -3.
    EXPECT_NEAR(first_failed->values[0].normalised_shift_hz, -3.0, 1e-9);
    const auto two_failed = cycle_of(log, 5, -4.0, {1, 3});
    ASSERT_TRUE(two_failed);
    EXPECT_EQ(two_failed->status, "n=1: sweep failed; n=3: sweep failed");
    ASSERT_TRUE(cycle_of(log, 6, -5.0));
    EXPECT_EQ(log.latest()->status, "");

    const auto text = lines(fs::path(Constants::csv_export_path) / "stamp_overtones.csv");
    // The header and five rows. Cycles 0 and 3 wrote none, so text[2] is cycle 2, text[3] is cycle
    // 4 and text[5] is cycle 6.
    ASSERT_EQ(text.size(), 6u);
    const auto fields_of = [](const std::string& line) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream in(line.substr(0, line.size() - 1));  // without its CR
        while (std::getline(in, field, ',')) fields.push_back(field);
        // getline gives no field after a final comma, so an empty Status would go missing and the
        // count would be 26 instead of 27. The character before the CR tells whether to add it.
        if (!line.empty() && line[line.size() - 2] == ',') fields.emplace_back();
        return fields;
    };
    // Date, time, relative time, temperature, seven per harmonic, validity, status.
    const auto row2 = fields_of(text[2]);
    // 4 + 3 * 7 + 2 = 27 fields. The blocks start at 4 for n = 1, 11 for n = 3 and 18 for n = 5.
    ASSERT_EQ(row2.size(), 27u) << text[2];
    for (std::size_t i = 11; i < 18; ++i) EXPECT_EQ(row2[i], "") << "n=3 column " << i;
    EXPECT_EQ(row2[4], "4999999.0");
    EXPECT_EQ(row2[18], "24999995.0");
    EXPECT_EQ(row2[26], "n=3: sweep failed");
    const auto row3 = fields_of(text[3]);
    for (std::size_t i = 4; i < 11; ++i) EXPECT_EQ(row3[i], "") << "n=1 column " << i;
    EXPECT_EQ(row3[11], "14999991.0");
    const auto row5 = fields_of(text[5]);
    ASSERT_EQ(row5.size(), 27u) << text[5];
    EXPECT_EQ(row5[26], "");
    EXPECT_EQ(fields_of(text[4])[26], "n=1: sweep failed; n=3: sweep failed") << text[4];
}

// A sample without a usable model differs from a failed sweep: it counts as swept, so the row
// closes, but its values are left out and status carries model_status in place of the sweep failed
// text.
TEST_F(OvertoneLogTest, AHarmonicTheModelCannotDescribeIsLeftOutWithItsReasonUntilItCan) {
    OvertoneLog log(three_harmonics(), "stamp");
    const auto unresolved = [](Sample s) {
        // The sample's first frequency and dissipation stay finite and only the model's three
        // numbers become NaN, so those alone cannot keep the harmonic in the row.
        s.series_frequency = s.half_bandwidth = s.model_dissipation = std::nan("");
        s.model_status = "no circuit identified: the sweep's step is wider than the resonance";
        return s;
    };
    log.add(0, sample(0, 5e6, 1e-5, 25.0), 0);
    log.add(1, sample(1000, 15e6, 2e-5, 25.0), 0);
    // Every harmonic was swept: the first row is written, the fifth's cells empty.
    const auto first = log.add(2, unresolved(sample(2000, 25e6, 3e-5, 25.0)), 0);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->values.size(), 2u);
    EXPECT_EQ(first->status,
              "n=5: no circuit identified: the sweep's step is wider than the resonance");
    // Once it can, its first value is its reference.
    log.add(0, sample(1000000, 5e6 - 1, 1e-5, 25.0), 1);
    log.add(1, sample(1001000, 15e6 - 3, 2e-5, 25.0), 1);
    const auto second = log.add(2, sample(1002000, 25e6 - 5, 3e-5, 25.0), 1);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->values.size(), 3u);
    EXPECT_EQ(second->status, "");
    EXPECT_NEAR(second->values[0].normalised_shift_hz, -1.0, 1e-9);
    // 25 MHz - 5 Hz is the first value the 5th harmonic can give, so its shift starts at 0 while
    // the fundamental's is already -1.
    EXPECT_EQ(second->values[2].normalised_shift_hz, 0.0);
    const auto third = log.add(0, sample(2000000, 5e6 - 2, 1e-5, 25.0), 2);
    log.add(1, sample(2001000, 15e6 - 6, 2e-5, 25.0), 2);
    const auto row = log.add(2, sample(2002000, 25e6 - 15, 3e-5, 25.0), 2);
    ASSERT_TRUE(row);
    // -15 Hz against the reference at -5 Hz is -10 Hz, divided by 5.
    EXPECT_NEAR(row->values[2].normalised_shift_hz, -2.0, 1e-9);
    EXPECT_FALSE(third);
}

// set_reference() is called when the latest row lacks the 3rd harmonic. The references then lie at
// -3, -2 and -3 Hz per n for n = 1, 3 and 5, so the next cycle at -5 reads -2, -3 and -2.
TEST_F(OvertoneLogTest, TheUsersReferenceKeepsAHarmonicsLastValueWhenItsSweepFailed) {
    OvertoneLog log(three_harmonics(), "stamp");
    ASSERT_TRUE(cycle_of(log, 0, 0.0));
    ASSERT_TRUE(cycle_of(log, 1, -2.0));
    ASSERT_TRUE(cycle_of(log, 2, -3.0, {3}));
    ASSERT_TRUE(log.set_reference());
    const auto next = cycle_of(log, 3, -5.0);
    ASSERT_TRUE(next);
    ASSERT_EQ(next->values.size(), 3u);
    EXPECT_NEAR(next->values[0].normalised_shift_hz, -2.0, 1e-9);
    EXPECT_NEAR(next->values[1].normalised_shift_hz, -3.0, 1e-9) << "against its cycle-1 value";
    EXPECT_NEAR(next->values[2].normalised_shift_hz, -2.0, 1e-9);
}

TEST_F(OvertoneLogTest, EveryRunOfTheSameStemGetsFilesOfItsOwn) {
    const fs::path logged(Constants::csv_export_path);
    {
        OvertoneLog first(three_harmonics(), "stamp");
        ASSERT_TRUE(cycle_of(first, 0, 0.0));
    }
    const std::string before = testsupport::read_file(logged / "stamp_overtones.csv");
    // A later run of other harmonics, with the same stem.
    OvertoneRunDescription two = three_harmonics();
    // Without the 5th harmonic the 3rd is the highest, so the second run's row closes on track 1.
    two.tracks.pop_back();
    OvertoneLog second(two, "stamp");
    EXPECT_EQ(second.csv_path(), (logged / "stamp-2_overtones").string());
    EXPECT_EQ(second.json_path(), (logged / "stamp-2_overtones.json").string());
    second.add(0, sample(0, 5e6, 1e-5, 25.0), 0);
    ASSERT_TRUE(second.add(1, sample(1000, 15e6, 3e-5, 25.0), 0));
    EXPECT_FALSE(second.last_failure());
    EXPECT_EQ(testsupport::read_file(logged / "stamp_overtones.csv"), before);
    const auto text = lines(logged / "stamp-2_overtones.csv");
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0],
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,"
              "DeltaGamma1,F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,Validity,Status\r");
    EXPECT_NE(testsupport::read_file(logged / "stamp-2_overtones.json")
                  .find("\"combined_log\": \"stamp-2_overtones.csv\""),
              std::string::npos);
    // A third takes the next free name.
    EXPECT_EQ(OvertoneLog(two, "stamp").csv_path(), (logged / "stamp-3_overtones").string());
}

// Cycles 1 and 2 have the same shift, so their masses may differ only by the constants. Areal mass
// is proportional to the quartz impedance, hence the ratio of the new one to the default.
TEST_F(OvertoneLogTest, NewConstantsApplyFromTheNextRowAndAreDescribed) {
    OvertoneLog log(three_harmonics(), "stamp");
    ASSERT_TRUE(cycle_of(log, 0, 0.0));
    const auto before = cycle_of(log, 1, -10.0);
    ASSERT_TRUE(before);
    PhysicsSettings physics;
    physics.quartz.acoustic_impedance = 9.0e6;
    physics.film.electrode_area_cm2 = 0.25;
    physics.liquid = NewtonianLiquid::water_20c();
    log.set_physics(physics);
    // The latest reading is judged again at once; the next rows take them too.
    EXPECT_EQ(log.latest()->liquid.size(), 3u);
    const double ratio = 9.0e6 / three_harmonics().physics.quartz.acoustic_impedance;
    EXPECT_NEAR(log.latest()->values[0].areal_mass_ng_per_cm2,
                before->values[0].areal_mass_ng_per_cm2 * ratio, 1e-9);
    const auto after = cycle_of(log, 2, -10.0);
    ASSERT_TRUE(after);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(after->values[i].areal_mass_ng_per_cm2,
                    before->values[i].areal_mass_ng_per_cm2 * ratio, 1e-9);
    const std::string json =
        testsupport::read_file(fs::path(Constants::csv_export_path) / "stamp_overtones.json");
    for (const char* key : {"\"quartz_acoustic_impedance_kg_per_m2_s\": 9000000",
                            "\"electrode_area_cm2\": 0.25", "\"density_kg_per_m3\": 998.2"})
        EXPECT_NE(json.find(key), std::string::npos) << key << "\n" << json;
}

// Blocks a file by putting a directory at its path, first for the description, then for the log.
// The failures are read through last_failure(), and the run has to go on in spite of them.
TEST_F(OvertoneLogTest, AFailedWriteStaysReadableUntilTheRunEnds) {
    const fs::path logged(Constants::csv_export_path);
    // A directory where the description's temporary file goes: the description fails.
    fs::create_directories(logged / "stamp_overtones.json.part");
    OvertoneLog log(three_harmonics(), "stamp");
    ASSERT_TRUE(log.last_failure());
    EXPECT_NE(log.last_failure()->find("stamp_overtones.json"), std::string::npos)
        << *log.last_failure();
    fs::remove(logged / "stamp_overtones.json.part");
    // And a directory in place of the log itself: every row fails.
    fs::create_directories(logged / "stamp_overtones.csv");
    // The reading is still returned although its line cannot be written.
    ASSERT_TRUE(cycle_of(log, 0, 0.0));
    ASSERT_TRUE(log.last_failure());
    // The text now names the CSV file, so a later failure is reported after an earlier one too.
    EXPECT_NE(log.last_failure()->find("stamp_overtones.csv"), std::string::npos)
        << *log.last_failure();
}

}  // namespace

namespace {

// Ten rows a second apart, Δf_n / n = -k Hz at row k on every harmonic (a rigid film
// growing), written by a log of the given description; the lines of its file.
std::vector<std::string> growing_film(OvertoneRunDescription d, bool finish = true) {
    OvertoneLog log(std::move(d), "chosen");
    for (int k = 0; k < 10; ++k)
        for (std::size_t t = 0; t < 3; ++t) {
            const double n = 2.0 * double(t) + 1;
            log.add(t, sample(k * 1000000 + std::int64_t(t) * 1000, n * (5e6 - k), 1e-5, 25.0), k);
        }
    if (finish) log.finish();
    const std::string path = log.csv_path() + ".csv";
    return fs::exists(path) ? lines(path) : std::vector<std::string>{};
}

// DeltaF1_n of each row of the file.
std::vector<double> normalised_shifts(const std::vector<std::string>& file) {
    std::vector<double> shifts;
    for (std::size_t i = 1; i < file.size(); ++i) {
        std::istringstream fields(file[i]);
        std::string field;
        for (int c = 0; c <= 6; ++c) std::getline(fields, field, ',');
        shifts.push_back(std::stod(field));
    }
    return shifts;
}

}  // namespace

TEST_F(OvertoneLogTest, AReferenceChosenBeforeTheRunIsTheRowAtATimeOrTheMeanOfAnInterval) {
    const struct {
        const char* choice;
        bool hold;
        std::vector<double> shifts;  // DeltaF1_n of rows 0..9
        const char* chosen_by;
        const char* asked;  // "asked_at_s"; nullptr: none
    } cases[] = {
        // Held (a re-analysis): every row against the chosen reference.
        {"at:3", true, {3, 2, 1, 0, -1, -2, -3, -4, -5, -6}, "row at 3.0 s", "3"},
        // The rows are a second apart: the first at or after 2.5 s is the one at 3 s, and
        // the description names that row, not the time asked.
        {"at:2.5", true, {3, 2, 1, 0, -1, -2, -3, -4, -5, -6}, "row at 3.0 s", "2.5"},
        {"mean:1.5-3.5",
         true,
         {2.5, 1.5, 0.5, -0.5, -1.5, -2.5, -3.5, -4.5, -5.5, -6.5},
         "mean of 1.5 s to 3.5 s",
         nullptr},
        // Live: the rows before it are against the first row.
        {"at:3", false, {0, -1, -2, 0, -1, -2, -3, -4, -5, -6}, "row at 3.0 s", "3"},
        {"at:2.5", false, {0, -1, -2, 0, -1, -2, -3, -4, -5, -6}, "row at 3.0 s", "2.5"},
        // A time the run never reaches: the first row, said once.
        {"at:100", true, {0, -1, -2, -3, -4, -5, -6, -7, -8, -9}, "first row", nullptr},
        {"first", true, {0, -1, -2, -3, -4, -5, -6, -7, -8, -9}, "first row", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.choice) + (c.hold ? " held" : " live"));
        testsupport::TempDir here(true);
        fs::create_directories(Constants::csv_export_path);
        OvertoneRunDescription d = three_harmonics();
        d.reference_choice = *ReferenceChoice::parse(c.choice);
        d.hold_rows = c.hold;
        const auto file = growing_film(d);
        ASSERT_EQ(file.size(), 11u);
        const auto shifts = normalised_shifts(file);
        for (std::size_t k = 0; k < shifts.size(); ++k)
            EXPECT_NEAR(shifts[k], c.shifts[k], 1e-9) << "row " << k;
        const std::string json =
            testsupport::read_file(fs::path(Constants::csv_export_path) / "chosen_overtones.json");
        EXPECT_NE(json.find(std::string("\"chosen_by\": \"") + c.chosen_by + "\""),
                  std::string::npos)
            << json;
        if (c.asked)
            EXPECT_NE(json.find(std::string("\"asked_at_s\": ") + c.asked + ","), std::string::npos)
                << json;
        else
            EXPECT_EQ(json.find("asked_at_s"), std::string::npos) << json;
    }
    // Held rows wait for the reference: before the end of a run that never reaches it,
    // nothing is written.
    OvertoneRunDescription late = three_harmonics();
    late.reference_choice = *ReferenceChoice::parse("at:100");
    late.hold_rows = true;
    testsupport::TempDir last(true);
    fs::create_directories(Constants::csv_export_path);
    EXPECT_TRUE(growing_film(late, false).empty());
}

TEST_F(OvertoneLogTest, AFilmAnalysisAddsTheFilmsColumnsAndSolvesEveryRow) {
    OvertoneRunDescription d = three_harmonics();
    const auto plain = growing_film(d);
    d.film_analysis = FilmAnalysis{{3, 5, 3}, ModulusModel::power_law};
    testsupport::TempDir other(true);
    fs::create_directories(Constants::csv_export_path);
    const auto film = growing_film(d);
    // The same columns and values, the film's between the harmonics' and the verdicts.
    const std::string film_columns =
        "FilmDrho,FilmDrhoSigma,FilmMass,FilmThickness,FilmGrho3,FilmGrho3Sigma,FilmGStorage3,"
        "FilmGLoss3,FilmPhi,FilmPhiSigma,FilmStatus,";
    std::string header = plain.front();
    header.insert(header.find("Validity,"), film_columns);
    EXPECT_EQ(film.front(), header);
    ASSERT_EQ(film.size(), plain.size());
    // A rigid film without loss (ΔΓ = 0): φ at 0°, or the bare crystal of the first row.
    EXPECT_NE(film[5].find(",,,,,,,,,,,not solved: "), std::string::npos) << film[5];
    EXPECT_EQ(plain.front().find("Film"), std::string::npos);
}

TEST(ReferenceChoice, ReadsFirstAtAndMeanOnly) {
    EXPECT_EQ(ReferenceChoice::parse("first")->kind, ReferenceChoice::Kind::first);
    const auto at = ReferenceChoice::parse("at:120.5");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->kind, ReferenceChoice::Kind::at);
    EXPECT_EQ(at->from_s, 120.5);
    const auto mean = ReferenceChoice::parse("mean:1e-3-60");
    ASSERT_TRUE(mean);
    EXPECT_EQ(mean->from_s, 1e-3);
    EXPECT_EQ(mean->to_s, 60);
    EXPECT_EQ(mean->text(), "mean of 0.001 s to 60.0 s");
    for (const char* bad : {"", "last", "at:", "at:-1", "at:x", "mean:60-30", "mean:5", "mean:5-5",
                            "mean:-1-5", "at:nan"})
        EXPECT_FALSE(ReferenceChoice::parse(bad)) << bad;
}

// A baseline is the mean of several rows: the reference of each harmonic becomes the mean of
// its values over the span of relative times, bounds included, and says so in the
// description; a span without rows or without a harmonic changes nothing.
TEST_F(OvertoneLogTest, AMeanReferenceIsEachHarmonicsMeanOverTheSpan) {
    OvertoneLog log(three_harmonics(), "stamp");
    EXPECT_TRUE(log.set_reference_mean(0, 10)) << "no row yet";
    // Rows at 0, 1, 2, 3, 4 s (the clock starts at the first row) shifted by 0, -2, -4, -6, -8.
    for (long c = 0; c < 5; ++c) cycle_of(log, c, -2.0 * static_cast<double>(c));
    EXPECT_NEAR(log.latest()->values[0].normalised_shift_hz, -8.0, 1e-9);

    // Rows 1 to 3: shifts -2, -4, -6, whose mean -4 is the new zero.
    EXPECT_FALSE(log.set_reference_mean(1.0, 3.01));
    for (const auto& v : log.latest()->values)
        EXPECT_NEAR(v.normalised_shift_hz, -4.0, 1e-9) << v.harmonic;
    // The dissipation's mean too: 1e-5 n + 1e-7 c over c = 1, 2, 3.
    EXPECT_NEAR(log.latest()->values[1].dissipation_shift, 2e-7, 1e-15);
    const auto json_path = fs::path(Constants::csv_export_path) / "stamp_overtones.json";
    const std::string json = testsupport::read_file(json_path);
    EXPECT_NE(json.find("\"mean_from_s\": 1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"chosen_by\": \"user\""), std::string::npos);

    for (const auto& [from, to, why] :
         {std::tuple{20.0, 30.0, "no combined row"}, std::tuple{3.5, 3.9, "no combined row"},
          std::tuple{3.0, 1.0, "earlier"}}) {
        const auto refusal = log.set_reference_mean(from, to);
        ASSERT_TRUE(refusal) << from << " " << to;
        EXPECT_NE(refusal->find(why), std::string::npos) << *refusal;
    }
    EXPECT_NEAR(log.latest()->values[0].normalised_shift_hz, -4.0, 1e-9) << "unchanged";

    // A span whose rows lack a harmonic cannot refer that harmonic to anything.
    cycle_of(log, 5, -10.0, {3});
    const auto missing = log.set_reference_mean(4.5, 5.5);
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("n=3"), std::string::npos) << *missing;

    log.reset_reference();
    EXPECT_NEAR(log.latest()->values[0].normalised_shift_hz, -10.0, 1e-9);
    EXPECT_EQ(testsupport::read_file(json_path).find("mean_from_s"), std::string::npos);
}

namespace {

// A bare crystal drifting in all three of its quantities at once, each at its own rate (Γ_n
// apart from D_n f_n / 2, so that a correction of ΔΓ_n by D's line would show): f_n / n by
// +0.01 Hz/s, D_n by +1e-9 per second, Γ_n by +0.002 Hz/s; from 15 s on a film lowers f_n / n
// by 5 Hz. A row a second.
void drifting_cycle(OvertoneLog& log, long k) {
    for (std::size_t t = 0; t < 3; ++t) {
        const double n = 2.0 * double(t) + 1, s = double(k);
        Sample x{t0 + k * 1000000 + std::int64_t(t) * 1000, 0, 0, 25.0};
        x.series_frequency = n * (5e6 + 0.01 * s - (k >= 15 ? 5.0 : 0.0));
        x.model_dissipation = 1e-5 * n + 1e-9 * s;
        x.half_bandwidth = 25.0 * n + 0.002 * s;
        log.add(t, x, k);
    }
}

// Column `name` of every data line of a combined log.
std::vector<double> column_of(const std::vector<std::string>& file, const std::string& name) {
    std::vector<std::string> header;
    std::istringstream h(file.front());
    for (std::string f; std::getline(h, f, ',');) header.push_back(f);
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    std::vector<double> values;
    for (std::size_t i = 1; i < file.size(); ++i) {
        std::istringstream fields(file[i]);
        std::string field;
        for (long c = 0; c <= at; ++c) std::getline(fields, field, ',');
        values.push_back(std::stod(field));
    }
    return values;
}

}  // namespace

// Every Δ column loses the line of its own quantity, fitted over the window before the
// reference: after it the drifting bare crystal reads zero in Δf_n/n, ΔD_n, ΔΓ_n and the mass
// (and the film's step only), while F, D and Gamma stay as measured.
TEST_F(OvertoneLogTest, TheDriftCorrectionTakesEachQuantitysOwnLineOffItsShift) {
    OvertoneRunDescription d = three_harmonics();
    d.stability.drift_correction = true;
    OvertoneLog log(d, "drift");
    for (long k = 0; k < 10; ++k) drifting_cycle(log, k);
    ASSERT_TRUE(log.set_reference());
    for (long k = 10; k < 20; ++k) {
        drifting_cycle(log, k);
        for (const OvertoneRowValues& v : log.latest()->values) {
            SCOPED_TRACE("n=" + std::to_string(v.harmonic) + " row " + std::to_string(k));
            const double film = k >= 15 ? -5.0 : 0.0;
            EXPECT_NEAR(v.normalised_shift_hz, film, 1e-6);
            EXPECT_NEAR(v.dissipation_shift, 0.0, 1e-15);
            EXPECT_NEAR(v.half_bandwidth_shift_hz, 0.0, 1e-7);
            EXPECT_NEAR(v.areal_mass_ng_per_cm2, -17.67 * film, 0.05);
            EXPECT_NEAR(v.frequency_hz, v.harmonic * (5e6 + 0.01 * double(k) + film), 1e-6);
            EXPECT_NEAR(v.half_bandwidth_hz, 25.0 * v.harmonic + 0.002 * double(k), 1e-9);
        }
    }
    const std::string json = testsupport::read_file(log.json_path());
    EXPECT_NE(json.find("\"slope_gamma_hz_per_h\": 7.2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"slope_gamma_se_hz_per_h\""), std::string::npos);
    EXPECT_NE(json.find("DeltaGamma<n>"), std::string::npos);
}

// A window chosen after the fact: its lines are taken off every row, zero at the reference
// (the first row, or one chosen), the rows waiting until the window is whole; a window that
// holds too few rows, or that the run never reaches, is refused with the reason.
TEST_F(OvertoneLogTest, ADriftWindowChosenAfterTheFactCorrectsEveryRow) {
    const struct {
        std::pair<double, double> window;
        const char* reference;
        const char* failure;  // nullptr: corrected
    } cases[] = {
        {{2.0, 12.0}, "first", nullptr},
        {{0.0, 9.5}, "at:4", nullptr},
        {{2.0, 3.5}, "first", "holds 2 rows of n=1, a line needs 3 at least"},
        {{12.0, 40.0}, "first", "ends after the run's last row, at 19.002 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.first) + "-" + std::to_string(c.window.second));
        testsupport::TempDir here(true);
        fs::create_directories(Constants::csv_export_path);
        OvertoneRunDescription d = three_harmonics();
        d.hold_rows = true;
        d.drift_window = c.window;
        d.reference_choice = *ReferenceChoice::parse(c.reference);
        OvertoneLog log(d, "window");
        for (long k = 0; k < 20; ++k) {
            drifting_cycle(log, k);
            // The rows wait for the window's end (a row's time is k s and 2 ms).
            if (double(k) + 0.002 <= c.window.second) {
                EXPECT_FALSE(fs::exists(log.csv_path() + ".csv")) << k;
            }
        }
        log.finish();
        if (c.failure) {
            ASSERT_TRUE(log.drift_window_failure());
            EXPECT_NE(log.drift_window_failure()->find(c.failure), std::string::npos)
                << *log.drift_window_failure();
            EXPECT_FALSE(log.drift_window_marker());
            continue;
        }
        EXPECT_FALSE(log.drift_window_failure()) << *log.drift_window_failure();
        const auto file = lines(log.csv_path() + ".csv");
        ASSERT_EQ(file.size(), 21u);
        for (const char* n : {"1", "3", "5"}) {
            const auto df = column_of(file, std::string("DeltaF") + n + "_n");
            const auto dd = column_of(file, std::string("DeltaD") + n);
            const auto dg = column_of(file, std::string("DeltaGamma") + n);
            for (std::size_t k = 0; k < df.size(); ++k) {
                EXPECT_NEAR(df[k], k >= 15 ? -5.0 : 0.0, 0.006) << "n=" << n << " row " << k;
                EXPECT_NEAR(dd[k], 0.0, 1e-15) << "n=" << n << " row " << k;
                EXPECT_NEAR(dg[k], 0.0, 0.006) << "n=" << n << " row " << k;
            }
        }
        const QJsonObject correction =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(testsupport::read_file(log.json_path())))
                .object()["drift_correction"]
                .toObject();
        EXPECT_EQ(correction["window_from_s"].toDouble(), c.window.first);
        EXPECT_EQ(correction["window_to_s"].toDouble(), c.window.second);
        EXPECT_NE(correction["applies_to"].toString().indexOf("of every row"), -1);
        for (const QJsonValue h : correction["harmonics"].toArray()) {
            EXPECT_NEAR(h.toObject()["slope_hz_per_h"].toDouble(), 36.0, 1e-6);
            EXPECT_NEAR(h.toObject()["slope_gamma_hz_per_h"].toDouble(), 7.2, 1e-6);
            EXPECT_NEAR(h.toObject()["slope_d_per_h"].toDouble(), 3.6e-6, 1e-15);
        }
        // At the reference the correction is nothing.
        EXPECT_NEAR(correction["reference_time_s"].toDouble(),
                    std::string(c.reference) == "first" ? 0.002 : 4.002, 1e-9);
        const auto marker = log.drift_window_marker();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->second, "Drift correction over " +
                                      NumberFormat::round_trip(c.window.first) + " s to " +
                                      NumberFormat::round_trip(c.window.second) +
                                      " s: n = 1 drift 36.0 Hz/h; n = 3 drift 36.0 Hz/h; n = 5 "
                                      "drift 36.0 Hz/h");
        // The last row within the window.
        EXPECT_EQ(marker->first,
                  t0 + std::int64_t(std::floor(c.window.second - 0.002)) * 1000000 + 2000);
    }
}
