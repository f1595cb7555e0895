// Re-analysis of recorded measurements: the lunaro program records a run against the
// simulated K-5 (--record-raw) and re-analyses it (--reanalyse) in working directories
// of its own, without a display.
#include "link/recordingRules.h"
#include "link/sessionManifest.h"
#include "test_headless_program.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Arguments shared by the runs that make recordings in the fixture. Tests add their own through
// with(), which works on a copy and leaves this list unchanged.
const QStringList kFastDevice{"--headless", "--simulate", "--sim-point-us", "0",
                              "--no-system-ports"};

QStringList with(QStringList base, const QStringList& more) {
    base.append(more);
    return base;
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The length test comes first because name.size() - suffix.size() is unsigned and would wrap
// around for a name shorter than the suffix.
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
        // Both of these names also end in ".csv", so a search for the measurement log by ".csv"
        // alone would find several files and throw below.
        if (ends_with(name, "_markers.csv") && suffix != "_markers.csv") continue;
        if (ends_with(name, "_overtones.csv") && suffix != "_overtones.csv") continue;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    // None and several are both errors. The exception fails the calling test with the directory
    // named, instead of letting it go on with an arbitrary file.
    if (found.size() != 1)
        throw std::runtime_error("expected one *" + suffix + " in " + dir.string());
    return found.front();
}

// A final line break adds no empty line: "a\nb\n" gives two lines. Counts taken from the result
// therefore include the header but nothing after the last row.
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
    // Starts at 1 to leave out the header row.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::stringstream ss(rows[i]);
        std::vector<std::string> fields;
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        // A row with fewer than six fields is kept with a mark instead of being dropped, so the
        // number of entries still equals the number of rows and a comparison shows the damaged
        // one.
        v.push_back(fields.size() >= 6 ? fields[4] + "," + fields[5] : "torn: " + rows[i]);
    }
    return v;
}

// "000070.command": exchange files as the recording names them.
std::string numbered(std::size_t n, const char* extension) {
    // Pads to six digits: 70 has two, so four zeros go in front. A number of six digits or more is
    // left as it is, and the test on the size keeps the unsigned subtraction from wrapping.
    std::string digits = std::to_string(n);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits + extension;
}

std::size_t entries_in(const fs::path& dir) {
    // A directory that was never made counts as empty, so the checks that nothing was written hold
    // whether or not the program got as far as creating it. Without this line the iterator would
    // throw.
    if (!fs::exists(dir)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The latest relative time among the whole rows of the measurement log in `dir`'s
// logged_data/ (written while the run goes on); -1 before the first.
double latest_time(const fs::path& dir) {
    const fs::path logs = dir / "logged_data";
    if (!fs::exists(logs)) return -1.0;
    double latest = -1.0;
    for (const auto& entry : fs::directory_iterator(logs)) {
        const std::string name = entry.path().filename().string();
        if (!ends_with(name, ".csv") || ends_with(name, "_markers.csv") ||
            ends_with(name, "_overtones.csv"))
            continue;
        const std::string text = testsupport::read_file(entry.path());
        // Only lines ended: the last one may be half written.
        const auto rows = lines_of(text.substr(0, text.rfind('\n') + 1));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> fields;
            std::stringstream ss(rows[i]);
            for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
            if (fields.size() > 2) latest = std::max(latest, std::stod(fields[2]));
        }
    }
    return latest;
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
        // Rows past a second of the log's clock, which the reference chosen after the fact
        // needs: the run is interrupted once its log holds a row at two seconds, not after a
        // time of its own, of which a loaded machine may spend any part in the warm-up. (A
        // sample count would leave the sweep in flight unstored, which a re-analysis without
        // the manifest cannot tell.) The bound only keeps a broken run from hanging.
        program::Program p(dir, with(kFastDevice, {"--export", "--record-raw", q(dir / "raw")}),
                           program::Display::none);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (std::chrono::steady_clock::now() < deadline && latest_time(dir) < 2.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.send(SIGTERM);
        r = p.finish();
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_THAT(r.out, HasSubstr(" Headless run ended: interrupted\n"));
        ASSERT_GE(latest_time(dir), 2.0) << r.out;
    }
    static void TearDownTestSuite() { made_.reset(); }

    // Shared by the tests of a suite and to be treated as read-only. A test that alters the
    // recording first takes its own with copy_recording().
    static fs::path recording() { return made_->path() / "raw"; }
    static fs::path live_log() { return only_file(made_->path() / "logged_data", ".csv"); }
    // Gives a fresh working directory the calibration files that the set-up run left under
    // "Lunaro". Tests that leave this call out check that the recording's own copies are enough.
    static void calibrate(const fs::path& dir) {
        fs::copy(made_->path() / "Lunaro", dir / "Lunaro", fs::copy_options::recursive);
    }
    static void copy_recording(const fs::path& to) {
        fs::copy(recording(), to, fs::copy_options::recursive);
    }
    // The output goes to dir/out, the place the tests then inspect, and `more` is appended after
    // these arguments. The working directory is `dir`, so calibration files found there are the
    // ones from calibrate(), if it was called.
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
    // A log is announced where it ends up, not in the staging directory that is gone.
    std::vector<std::string> announced;
    const std::string storing = " Storing in: ";
    for (std::size_t at = r.out.find(storing); at != std::string::npos;
         at = r.out.find(storing, at + 1)) {
        const std::size_t from = at + storing.size();
        announced.push_back(r.out.substr(from, r.out.find('\n', from) - from));
    }
    EXPECT_THAT(announced, ::testing::Contains(again.string())) << r.out;
    for (const std::string& path : announced) EXPECT_TRUE(fs::is_regular_file(path)) << path;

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

// A reference chosen after the fact: the combined log is written against it, row by row,
// with the film's columns when a film analysis is asked for.
TEST_F(Reanalysis, AReferenceChosenAfterTheFactIsTheCombinedLogsOwn) {
    testsupport::TempDir dir;
    const program::Outcome r =
        reanalyse(dir.path(), recording(), {"--reference", "at:1", "--film-model", "sla"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path combined = only_file(dir.path() / "out" / "logged_data", "_overtones.csv");
    const auto rows = lines_of(testsupport::read_file(combined));
    ASSERT_GT(rows.size(), 3u);
    EXPECT_NE(rows[0].find(",FilmDrho,"), std::string::npos) << rows[0];
    // The reference is the first row at 1 s or later: it has no shift, and the rows before it
    // are against it too. The time column has one decimal, so a row that reads "1.0" may lie
    // just before the second; then the reference is the row after it.
    std::vector<std::vector<std::string>> table;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> fields;
        std::stringstream ss(rows[i]);
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        ASSERT_GT(fields.size(), 10u) << rows[i];
        table.push_back(std::move(fields));
    }
    std::size_t first = 0;
    while (first < table.size() && std::stod(table[first][2]) < 1.0) ++first;
    ASSERT_LT(first, table.size());
    const bool just_before = table[first][7] != "0.0" && table[first][2] == "1.0";
    const std::size_t at = just_before ? first + 1 : first;
    ASSERT_LT(at, table.size());
    const std::vector<std::string>& reference = table[at];
    EXPECT_EQ(reference[6], "0.0") << rows[at + 1];   // DeltaF1_n
    EXPECT_EQ(reference[7], "0.0") << rows[at + 1];   // DeltaD1
    EXPECT_EQ(reference[10], "0.0") << rows[at + 1];  // DeltaGamma1
    EXPECT_NE(
        rows[at + 1].find("not solved: too few harmonics (the 3.5_3 solution needs n = 3, 5)"),
        std::string::npos)
        << rows[at + 1];
    const std::string json = testsupport::read_file(fs::path(combined).replace_extension(".json"));
    // The description names the row taken by its own time; the time asked stays beside it.
    EXPECT_THAT(json, HasSubstr("\"chosen_by\": \"row at " + reference[2] + " s\""));
    EXPECT_THAT(json, HasSubstr("\"asked_at_s\": 1,"));

    testsupport::TempDir bad;
    const program::Outcome refused = reanalyse(bad.path(), recording(), {"--reference", "last"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.out, HasSubstr(" Re-analysis failed: --reference: expected first, "
                                       "at:SECONDS or mean:FROM-TO (FROM < TO): 'last'\n"));
}

// A drift window the re-analysis cannot use is one line and status 1, with nothing written:
// one it cannot read, and one beyond the run's last row.
TEST_F(Reanalysis, ABadDriftWindowIsOneLineAndStatusOne) {
    for (const auto& [window, line] :
         {std::pair{"x",
                    " Re-analysis failed: --drift-window: expected FROM-TO (seconds of the "
                    "run, FROM < TO): 'x'\n"},
          std::pair{"5-1",
                    " Re-analysis failed: --drift-window: expected FROM-TO (seconds of "
                    "the run, FROM < TO): '5-1'\n"},
          std::pair{"1-100000",
                    " Re-analysis failed: the drift window 1.0 s to 100000.0 s ends "
                    "after the run's last row, at "}}) {
        testsupport::TempDir dir;
        const program::Outcome r =
            reanalyse(dir.path(), recording(), {"--drift-correction", "--drift-window", window});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_THAT(r.out, HasSubstr(line));
        const auto at = r.out.find(" Re-analysis failed: ");
        EXPECT_EQ(r.out.find(" Re-analysis failed: ", at + 1), std::string::npos) << r.out;
        EXPECT_EQ(entries_in(dir.path() / "out" / "logged_data"), 0u) << window;
    }
}

TEST_F(Reanalysis, AnotherSplineFactorChangesTheValuesAndTheManifestSaysSo) {
    testsupport::TempDir dir;
    const program::Outcome r = reanalyse(dir.path(), recording(), {"--spline-factor", "3.5"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const fs::path live = live_log();
    const fs::path again = dir.path() / "out" / "logged_data" / live.filename();
    const auto changed = values(testsupport::read_file(again));
    const auto recorded = values(testsupport::read_file(live));
    // The factor changes how the exchanges are evaluated, not how many there are, so the rows must
    // still pair up. Only then does a difference in the values mean something.
    ASSERT_EQ(changed.size(), recorded.size());
    EXPECT_NE(changed, recorded);

    const fs::path used = only_file(dir.path() / "out" / "logged_data", "_session.json");
    EXPECT_THAT(r.out, HasSubstr(" Settings used: " + used.string() + "\n"));
    const SessionManifest m =
        SessionManifest::from_json(testsupport::read_file(used), used.string());
    const SessionManifest original = SessionManifest::read(recording().string());
    ASSERT_EQ(m.resonances.size(), 1u);
    // Exact comparison is fine here because 3.5 has an exact binary representation. The next line
    // makes sure that the recording did not use this factor already, in which case the option
    // would have shown no effect.
    EXPECT_EQ(m.resonances[0].spline_factor, 3.5);
    EXPECT_NE(original.resonances[0].spline_factor, 3.5);
    // Settings not named on the command line are carried over from the recording.
    EXPECT_EQ(m.resonances[0].filter_window, original.resonances[0].filter_window);
    EXPECT_EQ(m.start_stamp, original.start_stamp);
}

TEST_F(Reanalysis, ARecordingKilledMidRunIsReanalysedUpToItsLastWholeExchange) {
    testsupport::TempDir recorded, dir;
    // Only the calibration is copied. This test makes a recording of its own, since it has to
    // interrupt the program that writes it.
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
        // Waiting for exchange 70 leaves at least some rows after the 50 sweeps of warm-up,
        // whatever the speed of the machine. The deadline keeps a program that records nothing
        // from blocking the test, and the assertion after the block then reports it.
        while (std::chrono::steady_clock::now() < deadline && !fs::exists(raw / "000070.command"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // SIGKILL cannot be caught, so the program gets no chance to finish its files. finish()
        // comes next, so that nothing is still being written when the files are counted.
        p.send(SIGKILL);
        p.finish();
    }
    ASSERT_TRUE(fs::exists(raw / "000070.command"));
    // Counts upwards from 1 and stops at the first gap, so this is the length of the unbroken run
    // of command files.
    std::size_t commands = 0;
    while (fs::exists(raw / numbered(commands + 1, ".command"))) ++commands;
    // The program may have died anywhere; make sure the last exchange is torn, as by a
    // kill between its reply and its command.
    testsupport::write_file(raw / numbered(commands + 1, ".reply"), "4096;40");

    // A tear at the end is only worth a warning and the status stays 0. The same damage in the
    // middle is refused, see "torn_in_the_middle" below.
    const program::Outcome r = reanalyse(dir.path(), raw);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Warning: " + raw.string() + ": the last exchange is torn"));
    // Every whole exchange (the last command may lack its times) after the 50-sweep
    // warm-up gives a row.
    const std::string times = testsupport::read_file(raw / "times.csv");
    // Counts line breaks, not lines, so a last row cut short by the kill is not counted as timed.
    std::size_t timed = 0;
    for (char c : times) timed += c == '\n' ? 1 : 0;
    timed -= 1;  // the header
    // An exchange needs both its command and its times. With 76 line breaks and 76 commands there
    // are 75 timed rows, so 75 exchanges are whole and 25 rows are expected.
    const std::size_t whole = std::min(timed, commands);
    EXPECT_THAT(r.out, HasSubstr(" Re-analysis ended: " + std::to_string(whole) + " exchanges, " +
                                 std::to_string(whole - 50) + " rows\n"));
}

// One way to spoil a recording and the refusal it must lead to. The damage is a plain function
// pointer, which is enough for the lambdas below as they capture nothing.
struct BadRecording {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in the list.
    const char* name;
    // Damages a copy of the good recording in `raw` (or takes it away).
    void (*damage)(const fs::path& raw);
    // When this is empty the message is expected to name the recording directory itself.
    const char* file;  // the file the message names, relative to the recording
    const char* what;  // and what it says is wrong
};

// Replaces the first occurrence only. It throws when there is none, since a damage that changes
// nothing would leave a good recording and a misleading failure later on.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = testsupport::read_file(file);
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + file.string());
    text.replace(at, from.size(), to);
    testsupport::write_file(file, text);
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base next to the one from Reanalysis.
class BadRecordings : public Reanalysis, public ::testing::WithParamInterface<BadRecording> {};

TEST_P(BadRecordings, EndWithOneLineNamingTheFileStatus1AndNoOutput) {
    const BadRecording& c = GetParam();
    testsupport::TempDir dir;
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    // Comes after the copy and before the run, and touches only the copy, so the cases do not
    // affect each other.
    c.damage(raw);
    const program::Outcome r = reanalyse(dir.path(), raw);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string named = c.file[0] ? (raw / c.file).string() : raw.string();
    const std::string line = " Re-analysis failed: " + named + ": ";
    EXPECT_THAT(r.out, HasSubstr(line)) << r.out;
    const auto at = r.out.find(line);
    // The check above is not fatal, so the line may be missing here, and at + line.size() would
    // then be meaningless.
    if (at != std::string::npos) {
        const std::string rest = r.out.substr(at + line.size());
        // Only the rest of this one line is searched, so the reason cannot be satisfied by text
        // printed elsewhere in the output.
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
                         // Removed and made again, to tell an empty recording from a missing one,
                         // which has its own message.
                         fs::remove_all(raw);
                         fs::create_directory(raw);
                     },
                     "", "holds no recorded exchange"},
        BadRecording{"foreign_file",
                     [](const fs::path& raw) { testsupport::write_file(raw / "notes.txt", "x"); },
                     "notes.txt", "not a file of a recording"},
        BadRecording{"broken_manifest",
                     [](const fs::path& raw) {
                         // Keeps the first 40 characters, which leaves the JSON object unclosed
                         // and so impossible to parse.
                         const std::string text = testsupport::read_file(raw / "session.json");
                         testsupport::write_file(raw / "session.json", text.substr(0, 40));
                     },
                     "session.json", "not a manifest"},
        BadRecording{"unknown_setting",
                     [](const fs::path& raw) {
                         // The text stays valid JSON with one key more, so the refusal has to come
                         // from the check of the keys and not from the parser.
                         replace_in(raw / "session.json", "\"average\"",
                                    "\"drift\": 2, \"average\"");
                     },
                     "session.json", "holds settings this program does not know: drift"},
        BadRecording{"mismatched_command",
                     [](const fs::path& raw) {
                         // Well formed, but a sweep around 10 MHz in a recording of a 5 MHz
                         // crystal. The refusal is about the disagreement with the run, not about
                         // the syntax.
                         testsupport::write_file(raw / "000003.command",
                                                 "9994500.0;10004500.0;20\n");
                     },
                     "000003.command", "asks for \"9994500.0;10004500.0;20\" where the run sweeps"},
        BadRecording{"torn_in_the_middle",
                     [](const fs::path& raw) { fs::remove(raw / "000002.reply"); }, "000002.reply",
                     "missing, the recording is torn"},
        // The copies are there, their manifest is not: the manifest is what the message names.
        BadRecording{"manifest_lost", [](const fs::path& raw) { fs::remove(raw / "session.json"); },
                     "session.json", "missing"},
        BadRecording{"missing_calibration_copy",
                     [](const fs::path& raw) { fs::remove(raw / "Calibration_5MHz.txt"); },
                     "Calibration_5MHz.txt", ""}),
    [](const ::testing::TestParamInfo<BadRecording>& p) { return p.param.name; });

// A recording made to harm: names that reach outside, files that are not regular files of
// the recording (a pipe, a device, links out of it), sizes and texts beyond any the program
// writes, an output directory inside the recording. Each is refused with one short line
// naming the file (and the key), status 1; nothing is written anywhere, not in the
// recording either; and the program never grows: it runs with a bound on its memory.
struct HostileRecording {
    // Used as the test's name, with the same limits as in BadRecording.
    const char* name;
    // Makes the copy of the good recording in `raw` hostile.
    std::function<void(const fs::path& raw)> harm;
    const char* file;         // the file the refusal names, relative to the recording
    const char* what;         // what it says
    // With this set the refusal names the output directory, and `file` is not used.
    bool out_inside = false;  // --out is raw/out
};

// Returns a copy. Changes reach the recording only through write_manifest().
QJsonObject manifest_of(const fs::path& raw) {
    return QJsonDocument::fromJson(
               QByteArray::fromStdString(testsupport::read_file(raw / "session.json")))
        .object();
}

void write_manifest(const fs::path& raw, const QJsonObject& manifest) {
    testsupport::write_file(raw / "session.json",
                            QJsonDocument(manifest).toJson(QJsonDocument::Indented).toStdString());
}

// The work is done when the returned function is called, long after this one has returned. The
// value is therefore captured as a copy, while the key is captured as a pointer and must be a
// string literal or live as long. A key the manifest lacks is added.
std::function<void(const fs::path&)> set_key(const char* key, const std::string& value) {
    return [key, value](const fs::path& raw) {
        QJsonObject m = manifest_of(raw);
        m[key] = QString::fromStdString(value);
        write_manifest(raw, m);
    };
}

void replace_with_link(const fs::path& file, const fs::path& target) {
    // The old file has to go first, as create_symlink fails on a name that exists.
    fs::remove(file);
    fs::create_symlink(target, file);
}

// Every path below `dir`, files and directories, without following links.
std::set<std::string> tree_of(const fs::path& dir) {
    std::set<std::string> paths;
    // The iterator does not enter linked directories unless told to, so links that lead out of the
    // tree are listed as entries and not walked. Paths are relative and held in a set, which makes
    // two snapshots comparable with ==.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        paths.insert(fs::relative(it->path(), dir).string());
    return paths;
}

// The re-analysis with its address space bounded: a read that grew without bound would
// end it, instead of passing. Sanitizer builds reserve terabytes of address space, so
// they run without the bound (the refusal itself is checked all the same): ThreadSanitizer
// cannot even start under it.
program::Outcome reanalyse_bounded(const fs::path& dir, const fs::path& raw, const fs::path& out) {
    QStringList args{"--reanalyse", q(raw), "--out", q(out)};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return program::run(dir, args);
#else
    const QString lunaro =
        QString::fromStdString((testsupport::binary_dir() / "src" / "lunaro").string());
    // 1.5 GB: far above what the program needs, far below what reading /dev/zero takes.
    return program::Program(
               dir, QStringList{"-c", "ulimit -v 1500000 && exec \"$0\" \"$@\"", lunaro} + args,
               program::Display::none, "/bin/sh")
        .finish();
#endif
}

class HostileRecordings : public Reanalysis,
                          public ::testing::WithParamInterface<HostileRecording> {};

TEST_P(HostileRecordings, AreRefusedInOneLineAndNothingIsWrittenAnywhere) {
    const HostileRecording& c = GetParam();
    testsupport::TempDir dir;
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    // The harm comes before the snapshot below, so files it adds or removes do not count as
    // changes made by the program.
    c.harm(raw);
    // Deep enough that a name climbing out of out/logged_data stays within `dir`.
    const fs::path out = c.out_inside ? raw / "out" : dir.path() / "a" / "b" / "out";
    // Made beforehand so that it is part of the snapshot. With the output inside the recording it
    // is left out, and a program that created it before refusing would be noticed. As for the
    // depth: a/b/out/logged_data/../../escaped comes to a/b/escaped, still within the tree that is
    // compared.
    if (!c.out_inside) fs::create_directories(out);
    const std::set<std::string> before = tree_of(dir.path());

    const program::Outcome r = reanalyse_bounded(dir.path(), raw, out);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string named = c.out_inside ? out.string() : (raw / c.file).string();
    const std::string line = " Re-analysis failed: " + named + ": ";
    const auto at = r.out.find(line);
    // Fatal, because the cut below needs a valid position.
    ASSERT_NE(at, std::string::npos) << r.out;
    // The text between the prefix and the end of that line. If there is no line break, the length
    // is huge and substr stops at the end of the output.
    const std::string rest =
        r.out.substr(at + line.size(), r.out.find('\n', at) - at - line.size());
    EXPECT_THAT(rest, HasSubstr(c.what)) << r.out;
    // Matters for the cases with very long values: a message that quoted a crystal type of 1048576
    // characters in full would fail here.
    EXPECT_LT(rest.size(), 300u) << "one short line, whatever the recording holds";
    // Searching from at + 1 finds a second refusal, if there is one, and not the same one again.
    EXPECT_EQ(r.out.find(" Re-analysis failed: ", at + 1), std::string::npos) << r.out;
    EXPECT_EQ(tree_of(dir.path()), before) << "a file was written or removed";
}

INSTANTIATE_TEST_SUITE_P(
    Harm, HostileRecordings,
    ::testing::Values(
        HostileRecording{"stamp_climbing_out", set_key("start_stamp", "../../escaped"),
                         "session.json", "\"start_stamp\" is \"../../escaped\", not a start stamp"},
        HostileRecording{"stamp_with_a_line_break",
                         set_key("start_stamp", "2019-May-03_14-22-05\n../x"), "session.json",
                         "\"2019-May-03_14-22-05\\x0a../x\""},
        HostileRecording{"calibration_copy_climbing_out",
                         set_key("calibration_file", "../../Calibration_5MHz.txt"), "session.json",
                         "\"calibration_file\" is \"../../Calibration_5MHz.txt\", not the name"},
        HostileRecording{"peak_copy_elsewhere", set_key("peak_frequencies_file", "/etc/passwd"),
                         "session.json", "\"peak_frequencies_file\" is \"/etc/passwd\""},
        HostileRecording{"resonance_name_climbing_out",
                         [](const fs::path& raw) {
                             // Qt's JSON values are copies, so the changed name has to be put back
                             // at each level: object into array, array into manifest, manifest
                             // into file.
                             QJsonObject m = manifest_of(raw);
                             QJsonArray tracked = m["resonances"].toArray();
                             QJsonObject first = tracked[0].toObject();
                             first["name"] = "../../../x";
                             tracked[0] = first;
                             m["resonances"] = tracked;
                             write_manifest(raw, m);
                         },
                         "session.json", "\"name\" is \"../../../x\", not the name of a resonance"},
        HostileRecording{"reply_is_a_pipe",
                         [](const fs::path& raw) {
                             // mkfifo fails on an existing name, hence the removal. Opening a pipe
                             // that has no writer normally blocks the reader, so the kind of file
                             // must be found out before it is opened, or the re-analysis would
                             // hang here.
                             fs::remove(raw / "000003.reply");
                             ASSERT_EQ(::mkfifo((raw / "000003.reply").c_str(), 0600), 0);
                         },
                         "000003.reply", "not a regular file (a special file)"},
        HostileRecording{"reply_is_a_device",
                         [](const fs::path& raw) {
                             // Making a device node usually takes special rights. Either branch
                             // may be taken, so the expected text stops before the part in
                             // brackets, which depends on the kind of file.
                             fs::remove(raw / "000003.reply");
                             // The null device itself where the system lets us make one, a link
                             // to it otherwise.
                             if (::mknod((raw / "000003.reply").c_str(), S_IFCHR | 0600,
                                         makedev(1, 3)) != 0)
                                 fs::create_symlink("/dev/null", raw / "000003.reply");
                         },
                         "000003.reply", "not a regular file"},
        HostileRecording{
            "reply_links_to_dev_zero",
            [](const fs::path& raw) { replace_with_link(raw / "000003.reply", "/dev/zero"); },
            "000003.reply", "not a regular file (a symbolic link)"},
        HostileRecording{
            "manifest_links_to_dev_zero",
            [](const fs::path& raw) { replace_with_link(raw / "session.json", "/dev/zero"); },
            "session.json", "not a regular file (a symbolic link)"},
        HostileRecording{"calibration_copy_links_out",
                         [](const fs::path& raw) {
                             // The target holds the very same calibration, so only the link can be
                             // the reason for the refusal. It lies inside the test's directory and
                             // is thus covered by the snapshot.
                             const fs::path outside = raw.parent_path() / "elsewhere.txt";
                             fs::copy_file(raw / "Calibration_5MHz.txt", outside);
                             replace_with_link(raw / "Calibration_5MHz.txt", outside);
                         },
                         "Calibration_5MHz.txt", "not a regular file (a symbolic link)"},
        HostileRecording{"times_are_a_pipe",
                         [](const fs::path& raw) {
                             // The same trap as the piped reply, in a file that is read for the
                             // recording as a whole and not for one exchange.
                             fs::remove(raw / "times.csv");
                             ASSERT_EQ(::mkfifo((raw / "times.csv").c_str(), 0600), 0);
                         },
                         "times.csv", "not a regular file (a special file)"},
        HostileRecording{"huge_crystal_type", set_key("crystal_type", std::string(1 << 20, 'Q')),
                         "session.json", "\"crystal_type\" is longer than 64 characters"},
        HostileRecording{"huge_manifest",
                         [](const fs::path& raw) {
                             // 17 << 20 is 17825792 characters in a single value. The manifest
                             // remains valid JSON, so its size is what has to be refused.
                             QJsonObject m = manifest_of(raw);
                             m["port"] = QString(17 << 20, 'P');
                             write_manifest(raw, m);
                         },
                         "session.json", "bytes, more than such a file of a recording holds"},
        HostileRecording{"huge_reply",
                         [](const fs::path& raw) {
                             // One byte over the limit, the smallest size that must be refused.
                             // Taking the constant from RecordingRules keeps the case at the edge
                             // if the limit changes.
                             testsupport::write_file(
                                 raw / "000003.reply",
                                 std::string(RecordingRules::largest_reply_bytes + 1, '7'));
                         },
                         "000003.reply", "bytes, more than such a file of a recording holds"},
        HostileRecording{"out_inside_the_recording", [](const fs::path&) {}, "",
                         "lies inside the recording", true}),
    [](const ::testing::TestParamInfo<HostileRecording>& p) { return p.param.name; });

// An interrupt ends a re-analysis at once, whatever it is doing, with nothing written: no
// log, no temporary directory. The recording is made long (its exchanges repeated, as hard
// links) so that the interrupt falls in the middle.
TEST_F(Reanalysis, AnInterruptEndsItCleanlyWithNothingWritten) {
    testsupport::TempDir dir;
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    QJsonObject manifest = manifest_of(raw);
    // This entry was written for the short recording, so it is taken out before exchanges are
    // added past the recorded end.
    manifest.remove("last_exchange");
    write_manifest(raw, manifest);
    std::size_t recorded = 0;
    while (fs::exists(raw / numbered(recorded + 1, ".command"))) ++recorded;
    // Also protects the remainder below from a division by zero.
    ASSERT_GT(recorded, 2u);
    std::string times = testsupport::read_file(raw / "times.csv");
    const std::size_t long_run = 20000;
    for (std::size_t n = recorded + 1; n <= long_run; ++n) {
        // Goes through the recorded exchanges again and again: with 15 of them, 16 takes number 1,
        // 30 takes 15 and 31 takes 1 again.
        const std::size_t from = 1 + (n - 1) % recorded;
        // Hard links take no room for data and still are regular files. Symbolic links would be
        // refused, as the cases above show.
        for (const char* extension : {".command", ".reply"})
            fs::create_hard_link(raw / numbered(from, extension), raw / numbered(n, extension));
        // Every added exchange needs its row of times. Both time columns grow by a fixed amount
        // with n, so the added rows stay in order.
        times += std::to_string(n) + "," + std::to_string(1700000000000000 + n * 200000) + "," +
                 std::to_string(n * 200000000) + "\n";
    }
    testsupport::write_file(raw / "times.csv", times);

    const fs::path out = dir.path() / "out";
    program::Program p(dir.path(), {"--reanalyse", q(raw), "--out", q(out)},
                       program::Display::none);
    // The progress output shows that sweeps are being analysed, so the signal falls into the run
    // and not into the start of the program.
    ASSERT_TRUE(p.wait_for_output(" sweeps/s")) << p.output_so_far();
    // Unlike the SIGKILL used above, SIGTERM can be handled, which gives the program the chance to
    // clean up and to print its message.
    p.send(SIGTERM);
    const program::Outcome r = p.finish(60000);
    // Separates a program that did not end within the time allowed from one that ended with the
    // wrong status.
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Re-analysis failed: " + raw.string() +
                                 ": interrupted, nothing is written\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Re-analysis ended")));
    EXPECT_EQ(entries_in(out), 0u) << "a temporary directory or a file was left";
    EXPECT_FALSE(fs::exists(dir.path() / "logged_data")) << "the program's log went outside --out";
}

TEST_F(Reanalysis, AnOldRecordingIsReanalysedWithTheCurrentCalibrationAndAWarning) {
    testsupport::TempDir dir;
    calibrate(dir.path());
    const fs::path raw = dir.path() / "raw";
    copy_recording(raw);
    // Without these four files only the commands and replies are left. The calibration copied into
    // the working directory is then the only source of settings.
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
    // Found by its suffix and not by the live log's name, because there is no manifest to take the
    // start stamp from.
    const fs::path log = only_file(dir.path() / "out" / "logged_data", ".csv");
    // Frequency and dissipation only. The times are estimated from the files, so the logs cannot
    // be expected to agree byte for byte.
    EXPECT_EQ(values(testsupport::read_file(log)), values(testsupport::read_file(live_log())));

    // Without a calibration it has no settings at all.
    testsupport::TempDir bare;
    // The same recording as before. The only difference is the working directory, which has no
    // calibration.
    const program::Outcome refused = reanalyse(bare.path(), raw);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_THAT(refused.out, HasSubstr(" Re-analysis failed: "));
}

}  // namespace
