/*
 * Checks that a session manifest survives being written and read back, and that damaged text is
 * refused with an error naming the file and the fault. One good sample feeds most of the tests: it
 * is written to a temporary directory, or turned into JSON text in which a single piece is
 * replaced before parsing. The parser takes the text and a file name separately, so the refusal
 * cases need no file on disk. The last tests cover the optional last exchange and a directory that
 * does not exist.
 */
#include "link/sessionManifest.h"

#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Every field has to pass the parser's checks, because each refusal case must fail through its one
// change alone. The case table also searches for pieces of this sample's text, so a value edited
// here may need the same edit there.
SessionManifest sample_manifest() {
    SessionManifest m;
    m.program_version = "2.1";
    m.operation_mode = "measurement";
    m.port = "/dev/ttyACM0";
    m.crystal_type = "@5MHz_QCM";
    m.start_stamp = "2026-Dec-15_10-11-12";
    // Values that only survive a shortest round-trip text: 0.1 + 0.2, a step of 16/3.
    m.resonances.push_back(
        {"fundamental", 4995000.0, 4989500.0, 4997500.0, 16.0, 81, 0.1 + 0.2, 50});
    m.resonances.push_back(
        {"3th Overtone", 14985000.25, 14979000.0, 14993000.0, 16.0 / 3, 101, 1e-5, 10});
    m.calibration_file = "Calibration_5MHz.txt";
    m.peak_frequencies_file = "PeakFrequencies.txt";
    m.markers.push_back({1765793472123456, 0.0, "START"});
    // Quotes, a comma, a line break and the two UTF-8 bytes of a degree sign must all pass through
    // JSON escaping unchanged. The offset agrees with the stamps: they differ by 27876545, which
    // is 27.88 s in microseconds.
    m.markers.push_back({1765793500000001, 27.88, "rinse, \"buffer\"\nline two \xC2\xB0"});
    return m;
}

}  // namespace

TEST(SessionManifest, WrittenAndReadBackUnchanged) {
    TempDir dir(true);
    const SessionManifest m = sample_manifest();
    m.write(".");
    // The name with ".part" must be gone once write returns, leaving only the finished file.
    EXPECT_FALSE(fs::exists("session.json.part"));
    EXPECT_EQ(SessionManifest::read("."), m);
}

struct BadManifestCase {
    const char* name;
    std::string change_from;  // a piece of the good manifest's text ...
    std::string change_to;    // ... and what it becomes
    const char* message;      // part of the error
};

class BadManifest : public ::testing::TestWithParam<BadManifestCase> {};

// Only the first occurrence is replaced, which decides the number in the message: the filter
// window of 81 stands in resonance 1.
TEST_P(BadManifest, IsRefusedNamingTheFileAndTheFault) {
    const BadManifestCase& c = GetParam();
    std::string text = sample_manifest().to_json();
    const auto at = text.find(c.change_from);
    // Without this check, a change in the JSON's spacing or key names would leave a case with
    // nothing to replace.
    ASSERT_NE(at, std::string::npos) << c.change_from;
    text.replace(at, c.change_from.size(), c.change_to);
    try {
        // The path is only a label for the error text; nothing is read from it.
        SessionManifest::from_json(text, "rec/session.json");
        FAIL() << "accepted: " << text;
    } catch (const SessionManifestError& e) {
        EXPECT_THAT(e.what(), HasSubstr("rec/session.json: "));
        EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
}

// The length cases sit one character over their limits, 65 for 64 and 4097 for 4096. Resonances
// and markers are counted from 1 in the messages, so the 7 put at the head of the marker array is
// marker 1. The torn case removes a key but leaves its colon, which is no longer JSON. Start
// stamps need an abbreviated month name and a possible day, so both "2026-12-15" and "Dec-32" are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadManifest,
    ::testing::Values(
        BadManifestCase{"torn", "\"markers\"", "", "not a manifest"},
        BadManifestCase{"newer_format", "\"format\": 1", "\"format\": 2",
                        "manifest format 2 is not the format 1"},
        BadManifestCase{"unknown_root_key", "\"port\"", "\"colour\": \"red\",\n    \"port\"",
                        "holds settings this program does not know: colour"},
        BadManifestCase{"unknown_resonance_key", "\"average\": 50", "\"average\": 50, \"drift\": 1",
                        "resonance 1 holds settings"},
        BadManifestCase{"missing_key", "\"crystal_type\": \"@5MHz_QCM\",", "",
                        "\"crystal_type\" is missing"},
        BadManifestCase{"wrong_type", "\"filter_window\": 81", "\"filter_window\": \"81\"",
                        "resonance 1: \"filter_window\" is not a finite number"},
        BadManifestCase{"fractional_window", "\"filter_window\": 81", "\"filter_window\": 80.5",
                        "\"filter_window\" is not a whole number"},
        BadManifestCase{"unknown_mode", "\"measurement\"", "\"socket\"",
                        "unknown operation mode \"socket\""},
        // Names that become parts of paths have the form the program writes, nothing else.
        BadManifestCase{"path_outside", "\"PeakFrequencies.txt\"", "\"../../etc/passwd\"",
                        "\"peak_frequencies_file\" is \"../../etc/passwd\", not the name of a "
                        "peak-frequency copy"},
        BadManifestCase{"another_calibration_name", "\"Calibration_5MHz.txt\"", "\"notes.txt\"",
                        "\"calibration_file\" is \"notes.txt\", not the name"},
        BadManifestCase{"stamp_climbing_out", "\"2026-Dec-15_10-11-12\"", "\"../../escaped\"",
                        "\"start_stamp\" is \"../../escaped\", not a start stamp"},
        BadManifestCase{"stamp_out_of_range", "\"2026-Dec-15_10-11-12\"",
                        "\"2026-Dec-32_10-11-12\"", "\"start_stamp\" is"},
        BadManifestCase{"stamp_of_another_form", "\"2026-Dec-15_10-11-12\"",
                        "\"2026-12-15_10-11-12\"", "\"start_stamp\" is"},
        BadManifestCase{
            "resonance_name_climbing_out", "\"3th Overtone\"", "\"../3th Overtone\"",
            "resonance 2: \"name\" is \"../3th Overtone\", not the name of a resonance"},
        BadManifestCase{"long_crystal_type", "\"@5MHz_QCM\"", "\"" + std::string(65, 'Q') + "\"",
                        "\"crystal_type\" is longer than 64 characters"},
        BadManifestCase{"long_marker", "\"START\"", "\"" + std::string(4097, 'm') + "\"",
                        "marker 1: \"text\" is longer than 4096 characters"},
        BadManifestCase{"last_exchange_before_the_run", "\"first_exchange\"",
                        "\"last_exchange\": -5, \"first_exchange\"",
                        "\"last_exchange\" comes before the run's first exchange"},
        BadManifestCase{"marker_not_object", "\"markers\": [", "\"markers\": [ 7,",
                        "marker 1 is not an object"}),
    [](const ::testing::TestParamInfo<BadManifestCase>& p) { return p.param.name; });

// A run that has ended says which exchange gave its last row; the key is optional, since a
// run still going (or killed) has not said it.
TEST(SessionManifest, TheLastUsedExchangeReadsBack) {
    TempDir dir(true);
    SessionManifest m = sample_manifest();
    m.write(".");
    // A missing key reads back as an empty optional, not as exchange 0.
    EXPECT_FALSE(SessionManifest::read(".").last_exchange);
    m.last_exchange = 351;
    // The second write goes over the existing manifest and must replace it.
    m.write(".");
    EXPECT_EQ(SessionManifest::read(".").last_exchange, 351);
}

TEST(SessionManifest, AMissingFileIsNamed) {
    TempDir dir(true);
    try {
        SessionManifest::read("nowhere");
        FAIL();
    } catch (const SessionManifestError& e) {
        // The message holds the directory joined with the manifest's own file name, though the
        // caller passed only the directory.
        EXPECT_THAT(e.what(), HasSubstr("nowhere/session.json: cannot be read"));
    }
}
