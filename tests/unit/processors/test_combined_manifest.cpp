// What a recording keeps of a run of several resonances for its combined overtone log: the
// START stamp of the log's name, the constants the run started with and the changes the
// user made during it. Each reads back value for value; a manifest without them (made
// before they were kept) still reads.
#include "link/sessionManifest.h"
#include "processors/recordedPlan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Builds one manifest with every optional part filled in; the tests below work on copies of it or
// on its JSON text. The refusal test searches that text for literal pieces such as
// "auto_reference_s": 90, so a value changed here has to be changed in its table as well.
SessionManifest several_overtones() {
    SessionManifest m;
    m.program_version = "2.1";
    m.operation_mode = "measurement";
    m.port = "/dev/ttyACM0";
    m.crystal_type = "@5MHz_QCM";
    m.start_stamp = "2026-Dec-15_10-11-12";
    m.resonances.push_back({"fundamental", 4995000.0, 4989500.0, 4997500.0, 16.0, 81, 0.3, 2});
    m.resonances.push_back(
        {"3th Overtone", 14985000.0, 14979000.0, 14993000.0, 16.0, 101, 1e-5, 2});
    m.calibration_file = "Calibration_5MHz.txt";
    m.peak_frequencies_file = "PeakFrequencies.txt";
    // Two seconds later than start_stamp, so that a reader that mixed up the two stamps would fail
    // the comparison.
    m.run_start_stamp = "2026-Dec-15_10-11-14";
    m.sweep_window = SessionManifest::following_window;
    // Values that only survive a shortest round-trip text.
    m.physics = RecordedPhysics{8.834e6 + 0.1, 0.1 + 0.2, 0.196, std::nullopt};
    // Has a liquid but no third value, the opposite of m.physics above, so each of the two
    // optional parts is written once present and once absent.
    RecordedPhysics liquid{8.84e6, 1.0, std::nullopt, RecordedPhysics::Liquid{998.2, 1.002e-3}};
    m.stability = RecordedStability{0.1 + 0.2, 90.0, true};
    // One change of each kind used here, in an order the first test relies on by index. Only the
    // new constants carry a physics record, and only the mean reference carries a from and a to.
    // The row times have sixteen digits but stay below 2^53, so even a reader that holds numbers
    // as doubles keeps them exact.
    m.combined_changes = {
        {CombinedChange::new_physics, std::nullopt, liquid, std::nullopt, std::nullopt},
        {CombinedChange::set_reference, 1765793472123456, std::nullopt, std::nullopt, std::nullopt},
        {CombinedChange::reset_reference, 1765793480000001, std::nullopt, std::nullopt,
         std::nullopt},
        {CombinedChange::mean_reference, 1765793490000002, std::nullopt, 0.1 + 0.2, 12.5}};
    return m;
}

}  // namespace

TEST(CombinedManifest, ReadsBackValueForValue) {
    const SessionManifest m = several_overtones();
    const SessionManifest back = SessionManifest::from_json(m.to_json(), "session.json");
    // This comparison proves only as much as the manifest's operator== looks at; the single checks
    // that follow do not depend on it.
    EXPECT_EQ(back, m);
    ASSERT_TRUE(back.physics);
    EXPECT_EQ(back.physics->film_density_g_per_cm3, 0.1 + 0.2);
    ASSERT_EQ(back.combined_changes.size(), 4u);
    // Exact equality is meant: 0.1 + 0.2 is 0.30000000000000004, and a text shortened to 0.3 would
    // read back as a different double.
    EXPECT_EQ(back.combined_changes[3].from_s, 0.1 + 0.2);
    EXPECT_EQ(back.combined_changes[3].to_s, 12.5);
    ASSERT_TRUE(back.combined_changes[0].physics && back.combined_changes[0].physics->liquid);
    EXPECT_EQ(back.combined_changes[0].physics->liquid->viscosity_pa_s, 1.002e-3);
    // An absent row time must stay absent and not turn into 0, which would be a time of its own.
    EXPECT_FALSE(back.combined_changes[0].after_row_us);
    EXPECT_EQ(back.combined_changes[1].after_row_us, 1765793472123456);
    ASSERT_TRUE(back.stability);
    EXPECT_EQ(back.stability->window_s, 0.1 + 0.2);
    EXPECT_EQ(back.stability->auto_reference_s, 90.0);
    EXPECT_TRUE(back.stability->drift_correction);
    // Without them, a manifest reads as one made before they were kept.
    SessionManifest plain = m;
    // An unset auto reference and a drift correction of false are both expressed by leaving the
    // key out, and reading a text without the keys must give the same two values again.
    plain.stability = RecordedStability{600.0, std::nullopt, false};
    const std::string text = plain.to_json();
    EXPECT_THAT(text, Not(HasSubstr("auto_reference_s")));
    EXPECT_THAT(text, Not(HasSubstr("drift_correction")));
    EXPECT_EQ(SessionManifest::from_json(text, "session.json"), plain);
}

TEST(CombinedManifest, AManifestWithoutThemStillReadsAndWritesNone) {
    SessionManifest m = several_overtones();
    m.run_start_stamp.clear();
    m.physics.reset();
    m.combined_changes.clear();
    m.stability.reset();
    m.sweep_window.clear();
    const std::string text = m.to_json();
    // The names are searched anywhere in the text, in values as well as keys. The plain
    // start_stamp is still written, but it does not contain the longer run_start_stamp and so does
    // not disturb the search.
    for (const char* key :
         {"run_start_stamp", "physics", "combined_changes", "stability", "sweep_window"})
        EXPECT_THAT(text, Not(HasSubstr(key)));
    EXPECT_EQ(SessionManifest::from_json(text, "session.json"), m);
}

TEST(CombinedManifest, WhatIsNoRecordedChangeIsRefused) {
    // Each case swaps one piece of valid text for a faulty one and names a part of the expected
    // message. The pieces include the writer's spacing, one blank after the colon, and its number
    // format: 0.1 + 0.2 appears as 0.30000000000000004.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"\"kind\": \"set reference\"", "\"kind\": \"set everything\"", "unknown kind"},
        {"\"run_start_stamp\": \"2026-Dec-15_10-11-14\"", "\"run_start_stamp\": \"../../x\"",
         "\"run_start_stamp\" is "},
        {"\"film_density_g_per_cm3\"", "\"film_density\"", "\"film_density_g_per_cm3\" is missing"},
        {"\"after_row_us\": 1765793472123456", "\"after_row_us\": \"soon\"",
         "\"after_row_us\" is not a finite number"},
        {"\"window_s\": 0.30000000000000004", "\"window_s\": -600",
         "\"window_s\" is not a positive number"},
        {"\"window_s\": 0.30000000000000004", "\"window_s\": 600, \"weather\": 1",
         "settings this program does not know: weather"},
        {"\"drift_correction\": true", "\"drift_correction\": \"yes\"",
         "\"drift_correction\" is not true or false"},
        {"\"auto_reference_s\": 90", "\"auto_reference_s\": -1", "is a negative time"},
        {"\"sweep_window\": \"following\"", "\"sweep_window\": \"wandering\"",
         "unknown \"sweep_window\" \"wandering\""},
    };
    for (const auto& c : cases) {
        // Fresh text for every case, so that exactly one fault is present at a time.
        std::string text = several_overtones().to_json();
        const auto at = text.find(c.from);
        // Without this stop, a piece that is not found would make replace() throw out_of_range,
        // which hides which case is stale. Only the first occurrence is replaced; the film
        // density, for example, also appears in the recorded change.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        try {
            SessionManifest::from_json(text, "raw/session.json");
            // Reached only when the faulty text was accepted. An exception of another type passes
            // the handler below and fails the test too.
            ADD_FAILURE() << c.to << " was read";
        } catch (const SessionManifestError& e) {
            // The name given to from_json leads the message, so the user learns which file was
            // refused.
            EXPECT_THAT(e.what(), HasSubstr("raw/session.json: "));
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.to;
        }
    }
}

TEST(CombinedManifest, TheConstantsComeBackAsTheRunHadThem) {
    PhysicsSettings p;
    p.quartz.acoustic_impedance = 8.8e6;
    p.film.density_g_per_cm3 = 2.3;
    p.film.electrode_area_cm2 = 0.2;
    p.liquid = NewtonianLiquid{1050.0, 1.3e-3};
    const PhysicsSettings back = RecordedPlan::physics_from(RecordedPlan::physics_of(p));
    EXPECT_EQ(back.quartz.acoustic_impedance, 8.8e6);
    EXPECT_EQ(back.film.density_g_per_cm3, 2.3);
    EXPECT_EQ(back.film.electrode_area_cm2, 0.2);
    ASSERT_TRUE(back.liquid);
    EXPECT_EQ(back.liquid->density_kg_per_m3, 1050.0);
    EXPECT_EQ(back.liquid->viscosity_pa_s, 1.3e-3);
    // Settings without a liquid must come back without one, not with a liquid of zero density and
    // viscosity.
    EXPECT_FALSE(RecordedPlan::physics_from(RecordedPlan::physics_of(PhysicsSettings{})).liquid);
}
