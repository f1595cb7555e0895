// The combined overtone log fed sample by sample: when a row is written, what it holds, and
// how the reference and the description follow the user's choice.
#include "common/constants.h"
#include "common/localClock.h"
#include "core/overtoneLog.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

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

Sample sample(std::int64_t offset_us, double f, double d, double temperature) {
    return Sample{t0 + offset_us, f, d, temperature};
}

std::vector<std::string> lines(const fs::path& path) {
    std::vector<std::string> out;
    std::istringstream in(testsupport::read_file(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class OvertoneLogTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(Constants::csv_export_path); }
    testsupport::TempDir dir{true};
};

TEST_F(OvertoneLogTest, TheHighestResonanceClosesTheRowOnceEveryOneHasAValue) {
    OvertoneLog log(three_harmonics(), "stamp");
    // Not yet: the 3rd harmonic has no value, then the 1st alone does not close a row.
    EXPECT_FALSE(log.add(0, sample(0, 5e6, 1e-4, 25.0)));
    EXPECT_FALSE(log.add(2, sample(1000, 25e6, 3e-5, 25.3)));
    EXPECT_FALSE(log.add(1, sample(2000, 15e6, 2e-5, 25.2)));
    EXPECT_FALSE(log.add(0, sample(3000, 5e6, 1e-4, 25.1)));
    const auto first = log.add(2, sample(500000, 25e6, 3e-5, 25.3));
    ASSERT_TRUE(first);
    // The first row is its own reference; the temperature is the mean of the three.
    EXPECT_NEAR(first->temperature, (25.1 + 25.2 + 25.3) / 3, 1e-12);
    EXPECT_EQ(first->timestamp, t0 + 500000);
    EXPECT_DOUBLE_EQ(first->relative_time, 0.5);
    for (const auto& v : first->values) EXPECT_EQ(v.normalised_shift_hz, 0.0);

    // A film: every harmonic moves by n times the fundamental's shift.
    log.add(0, sample(1000000, 5e6 - 10, 1e-4, 25.0));
    log.add(1, sample(1100000, 15e6 - 30, 2e-5, 25.0));
    const auto loaded = log.add(2, sample(1200000, 25e6 - 50, 3.5e-5, 25.0));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->values.size(), 3u);
    for (const auto& v : loaded->values) {
        EXPECT_NEAR(v.normalised_shift_hz, -10.0, 1e-6) << v.harmonic;
        EXPECT_NEAR(v.areal_mass_ng_per_cm2, 177.0, 0.5) << v.harmonic;
    }
    EXPECT_NEAR(loaded->values[2].dissipation_shift, 0.5e-5, 1e-18);
    EXPECT_EQ(log.rows(), 2u);

    const auto text = lines(fs::path(Constants::csv_export_path) / "stamp_overtones.csv");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0],
              "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,F3,D3,DeltaF3_n,"
              "DeltaD3,Mass3,F5,D5,DeltaF5_n,DeltaD5,Mass5\r");
    // No "-0.0" for a shift that is zero.
    EXPECT_NE(text[1].find(",5000000.0,0.0001,0.0,0.0,0.0,"), std::string::npos) << text[1];
    EXPECT_NE(text[2].find(",1.2,25.0,4999990.0,0.0001,-10.0,0.0,176.68,"), std::string::npos)
        << text[2];
}

TEST_F(OvertoneLogTest, TheUsersReferenceHoldsForEveryHarmonicUntilReset) {
    OvertoneLog log(three_harmonics(), "stamp");
    EXPECT_FALSE(log.set_reference()) << "no row yet";
    const auto json_path = fs::path(Constants::csv_export_path) / "stamp_overtones.json";
    ASSERT_TRUE(fs::exists(json_path)) << "described from the start";
    EXPECT_NE(testsupport::read_file(json_path).find("\"reference\": null"), std::string::npos);

    for (double shift : {0.0, -4.0}) {
        log.add(0, sample(0, 5e6 + shift, 1e-4, 25.0));
        log.add(1, sample(0, 15e6 + 3 * shift, 2e-5, 25.0));
        log.add(2, sample(0, 25e6 + 5 * shift, 3e-5, 25.0));
    }
    EXPECT_NEAR(log.latest()->values[0].normalised_shift_hz, -4.0, 1e-9);
    ASSERT_TRUE(log.set_reference());
    for (const auto& v : log.latest()->values) EXPECT_EQ(v.normalised_shift_hz, 0.0);
    EXPECT_NE(testsupport::read_file(json_path).find("\"chosen_by\": \"user\""), std::string::npos);

    log.reset_reference();
    for (const auto& v : log.latest()->values) EXPECT_NEAR(v.normalised_shift_hz, -4.0, 1e-9);
    const std::string json = testsupport::read_file(json_path);
    EXPECT_NE(json.find("\"chosen_by\": \"first row\""), std::string::npos);
    for (const char* key :
         {"\"version\": \"2.1\"", "\"crystal\": \"@5MHz_QCM\"", "\"average_sweeps\": 7",
          "\"electrode_area_cm2\": null", "\"liquid\": null", "\"film_density_g_per_cm3\"",
          "\"quartz_acoustic_impedance_kg_per_m2_s\"", "\"dissipation_ratio_per_hz\"",
          "\"sauerbrey_c_ng_per_cm2_per_hz\"", "\"filter_window_points\"", "\"spline_factor\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_FALSE(fs::exists(json_path.string() + ".part"));
}

}  // namespace
