// Re-analysis of recorded measurements: the lunaro program records a run against the
// simulated K-5 (--record-raw) and re-analyses it (--reanalyse) in working directories
// of its own, without a display.
#include "link/sessionManifest.h"
#include "test_headless_program.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const QStringList kFastDevice{"--headless", "--simulate", "--sim-point-us", "0",
                              "--no-system-ports"};

QStringList with(QStringList base, const QStringList& more) {
    base.append(more);
    return base;
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

bool ends_with(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The one file of `dir` whose name ends with `suffix`, the event markers' file and the
// combined log aside unless asked for.
fs::path only_file(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (ends_with(name, "_markers.csv") && suffix != "_markers.csv") continue;
        if (ends_with(name, "_overtones.csv") && suffix != "_overtones.csv") continue;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    if (found.size() != 1)
        throw std::runtime_error("expected one *" + suffix + " in " + dir.string());
    return found.front();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    return lines;
}

// Resonance frequency and dissipation of every row (the fifth and sixth fields).
std::vector<std::string> values(const std::string& log) {
    std::vector<std::string> v;
    const auto rows = lines_of(log);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::stringstream ss(rows[i]);
        std::vector<std::string> fields;
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        v.push_back(fields.size() >= 6 ? fields[4] + "," + fields[5] : "torn: " + rows[i]);
    }
    return v;
}

// "000070.command": exchange files as the recording names them.
std::string numbered(std::size_t n, const char* extension) {
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + extension;
}

std::size_t entries_in(const fs::path& dir) {
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// One calibration and one recorded measurement (with its sweeps exported), made once by the
// program itself; tests copy them.
class Reanalysis : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<testsupport::TempDir>();
        const fs::path dir = made_->path();
        program::Outcome r = program::run(
            dir, with(kFastDevice, {"--source", "calibration", "--speed", "@5MHz_QCM"}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        r = program::run(dir, with(kFastDevice, {"--duration", "3", "--export", "--record-raw",
                                                 q(dir / "raw")}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite() { made_.reset(); }

    static fs::path recording() { return made_->path() / "raw"; }
    static fs::path live_log() { return only_file(made_->path() / "logged_data", ".csv"); }
    static void calibrate(const fs::path& dir) {
        fs::copy(made_->path() / "Lunaro", dir / "Lunaro", fs::copy_options::recursive);
    }
    static void copy_recording(const fs::path& to) {
        fs::copy(recording(), to, fs::copy_options::recursive);
    }
    static program::Outcome reanalyse(const fs::path& dir, const fs::path& recording,
                                      const QStringList& more = {}) {
        return program::run(dir,
                            with({"--reanalyse", q(recording), "--out", q(dir / "out")}, more));
    }

    static std::unique_ptr<testsupport::TempDir> made_;
};
std::unique_ptr<testsupport::TempDir> Reanalysis::made_;

TEST_F(Reanalysis, UnchangedSettingsGiveTheLiveFilesByteForByte) {
    // The recording describes itself and carries its calibration: the working directory
    // of the re-analysis has none.
    for (const char* name :
         {"session.json", "times.csv", "Calibration_5MHz.txt", "PeakFrequencies.txt"})
        EXPECT_TRUE(fs::exists(recording() / name)) << name;
    testsupport::TempDir dir;
    const program::Outcome r = reanalyse(dir.path(), recording(), {"--export"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const fs::path live = live_log();
    const fs::path again = dir.path() / "out" / "logged_data" / live.filename();
    ASSERT_TRUE(fs::exists(again)) << r.out;
    const std::string live_bytes = testsupport::read_file(live);
    EXPECT_GT(lines_of(live_bytes).size(), 2u);
    EXPECT_EQ(testsupport::read_file(again), live_bytes);
    EXPECT_THAT(r.out, HasSubstr(" Measurement log: " + (dir.path() / "out").string() +
                                 "/logged_data/" + live.filename().string() + "\n"));

    // Every sweep file too, under the same names.
    const fs::path live_sweeps = live.parent_path() / live.stem();
    const fs::path sweeps = again.parent_path() / again.stem();
    ASSERT_TRUE(fs::is_directory(sweeps));
    EXPECT_EQ(entries_in(sweeps), entries_in(live_sweeps));
    for (const auto& entry : fs::directory_iterator(live_sweeps))
        EXPECT_EQ(testsupport::read_file(sweeps / entry.path().filename()),
                  testsupport::read_file(entry.path()))
            << entry.path().filename();
    // Nothing left of the temporary directory.
    EXPECT_EQ(entries_in(dir.path() / "out"), 1u);
}

TEST_F(Reanalysis, AnotherSplineFactorChangesTheValuesAndTheManifestSaysSo) {
    testsupport::TempDir dir;
    const program::Outcome r = reanalyse(dir.path(), recording(), {"--spline-factor", "3.5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path live = live_log();
    const fs::path again = dir.path() / "out" / "logged_data" / live.filename();
    const auto changed = values(testsupport::read_file(again));
    const auto recorded = values(testsupport::read_file(live));
    ASSERT_EQ(changed.size(), recorded.size());
    EXPECT_NE(changed, recorded);

    const fs::path used = only_file(dir.path() / "out" / "logged_data", "_session.json");
    EXPECT_THAT(r.out, HasSubstr(" Settings used: " + used.string() + "\n"));
    const SessionManifest m =
        SessionManifest::from_json(testsupport::read_file(used), used.string());
    const SessionManifest original = SessionManifest::read(recording().string());
    ASSERT_EQ(m.resonances.size(), 1u);
    EXPECT_EQ(m.resonances[0].spline_factor, 3.5);
    EXPECT_NE(original.resonances[0].spline_factor, 3.5);
    EXPECT_EQ(m.resonances[0].filter_window, original.resonances[0].filter_window);
    EXPECT_EQ(m.start_stamp, original.start_stamp);
}

TEST_F(Reanalysis, ARecordingKilledMidRunIsReanalysedUpToItsLastWholeExchange) {
    testsupport::TempDir recorded, dir;
    calibrate(recorded.path());
    const fs::path raw = recorded.path() / "raw";
    {
        // A device slow enough that the kill falls during the run.
        program::Program p(recorded.path(),
                           {"--headless", "--simulate", "--sim-point-us", "20", "--no-system-ports",
                            "--record-raw", q(raw)},
                           program::Display::none);
        // Killed once well past the warm-up, whatever it is writing then.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline && !fs::exists(raw / "000070.command"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.send(SIGKILL);
        p.finish();
    }
    ASSERT_TRUE(fs::exists(raw / "000070.command"));
    std::size_t commands = 0;
    while (fs::exists(raw / numbered(commands + 1, ".command"))) ++commands;
    // The program may have died anywhere; make sure the last exchange is torn, as by a
    // kill between its reply and its command.
    testsupport::write_file(raw / numbered(commands + 1, ".reply"), "4096;40");

    const program::Outcome r = reanalyse(dir.path(), raw);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Warning: " + raw.string() + ": the last exchange is torn"));
    // Every whole exchange (the last command may lack its times) after the 50-sweep
    // warm-up gives a row.
    const std::string times = testsupport::read_file(raw / "times.csv");
    std::size_t timed = 0;
    for (char c : times) timed += c == '\n' ? 1 : 0;
    timed -= 1;  // the header
    const std::size_t whole = std::min(timed, commands);
    EXPECT_THAT(r.out, HasSubstr(" Re-analysis ended: " + std::to_string(whole) + " exchanges, " +
                                 std::to_string(whole - 50) + " rows\n"));
}

struct BadRecording {
    const char* name;
    // Damages a copy of the good recording in `raw` (or takes it away).
    void (*damage)(const fs::path& raw);
    const char* file;  // the file the message names, relative to the recording
    const char* what;  // and what it says is wrong
};

void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = testsupport::read_file(file);
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + file.string());
    text.replace(at, from.size(), to);
    testsupport::write_file(file, text);
}

class BadRecordings : public Reanalysis, public ::testing::WithParamInterface<BadRecording> {};

TEST_P(BadRecordings, EndWithOneLineNamingTheFileStatus1AndNoOutput) {
    const BadRecording& c = GetParam();
    testsupport::TempDir dir;
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    c.damage(raw);
    const program::Outcome r = reanalyse(dir.path(), raw);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string named = c.file[0] ? (raw / c.file).string() : raw.string();
    const std::string line = " Re-analysis failed: " + named + ": ";
    EXPECT_THAT(r.out, HasSubstr(line)) << r.out;
    const auto at = r.out.find(line);
    if (at != std::string::npos) {
        const std::string rest = r.out.substr(at + line.size());
        EXPECT_THAT(rest.substr(0, rest.find('\n')), HasSubstr(c.what)) << r.out;
    }
    EXPECT_EQ(entries_in(dir.path() / "out" / "logged_data"), 0u);
    EXPECT_EQ(entries_in(dir.path() / "out"), 0u) << "a temporary directory was left";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadRecordings,
    ::testing::Values(
        BadRecording{"missing_directory", [](const fs::path& raw) { fs::remove_all(raw); }, "",
                     "no such directory"},
        BadRecording{"empty_directory",
                     [](const fs::path& raw) {
                         fs::remove_all(raw);
                         fs::create_directory(raw);
                     },
                     "", "holds no recorded exchange"},
        BadRecording{"foreign_file",
                     [](const fs::path& raw) { testsupport::write_file(raw / "notes.txt", "x"); },
                     "notes.txt", "not a file of a recording"},
        BadRecording{"broken_manifest",
                     [](const fs::path& raw) {
                         const std::string text = testsupport::read_file(raw / "session.json");
                         testsupport::write_file(raw / "session.json", text.substr(0, 40));
                     },
                     "session.json", "not a manifest"},
        BadRecording{"unknown_setting",
                     [](const fs::path& raw) {
                         replace_in(raw / "session.json", "\"average\"",
                                    "\"drift\": 2, \"average\"");
                     },
                     "session.json", "holds settings this program does not know: drift"},
        BadRecording{"mismatched_command",
                     [](const fs::path& raw) {
                         testsupport::write_file(raw / "000003.command",
                                                 "9994500.0;10004500.0;20\n");
                     },
                     "000003.command", "asks for \"9994500.0;10004500.0;20\" where the run sweeps"},
        BadRecording{"torn_in_the_middle",
                     [](const fs::path& raw) { fs::remove(raw / "000002.reply"); }, "000002.reply",
                     "missing, the recording is torn"},
        BadRecording{"missing_calibration_copy",
                     [](const fs::path& raw) { fs::remove(raw / "Calibration_5MHz.txt"); },
                     "Calibration_5MHz.txt", ""}),
    [](const ::testing::TestParamInfo<BadRecording>& p) { return p.param.name; });

TEST_F(Reanalysis, AnOldRecordingIsReanalysedWithTheCurrentCalibrationAndAWarning) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    for (const char* name :
         {"session.json", "times.csv", "Calibration_5MHz.txt", "PeakFrequencies.txt"})
        fs::remove(raw / name);
    const program::Outcome r = reanalyse(dir.path(), raw);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string warning = " Warning: " + raw.string() +
                                " is a recording without times or manifest: times spread evenly "
                                "over its files' modification times, settings from the current "
                                "calibration files\n";
    EXPECT_THAT(r.out, HasSubstr(warning));
    const fs::path log = only_file(dir.path() / "out" / "logged_data", ".csv");
    EXPECT_EQ(values(testsupport::read_file(log)), values(testsupport::read_file(live_log())));

    // Without a calibration it has no settings at all.
    testsupport::TempDir bare;
    const program::Outcome refused = reanalyse(bare.path(), raw);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_THAT(refused.out, HasSubstr(" Re-analysis failed: "));
}

}  // namespace
