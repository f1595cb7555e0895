// A recorded measurement re-analysed with its own settings gives the live run's files byte
// for byte, however the run ended: at its sample count (the sweep in flight then is
// recorded but never stored), by an interrupt, by STOP in the windows (samples published
// but never drained), or by the device being unplugged; with one resonance and several.
// The live run is the lunaro program where it can be (count, interrupt), otherwise a
// Worker or headless run driven in this process exactly as the program drives it.
#include "app/headlessRun.h"
#include "link/rawRecording.h"
#include "link/sessionManifest.h"
#include "test_faults_support.h"
#include "test_headless_program.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>

namespace {

using namespace faults;
using ::testing::HasSubstr;
using ::testing::Not;

const QStringList kFastDevice{"--headless", "--simulate", "--sim-point-us", "0",
                              "--no-system-ports"};

QStringList with(QStringList base, const QStringList& more) {
    base.append(more);
    return base;
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The one file of `dir` whose name ends with `suffix`.
fs::path only_file(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    if (found.size() != 1)
        throw std::runtime_error("expected one *" + suffix + " in " + dir.string());
    return found.front();
}

// Every file below `dir`, by its path relative to `dir`, with its bytes; `keep` chooses.
std::map<std::string, std::string> files_below(
    const fs::path& dir, const std::function<bool(const std::string&)>& keep) {
    std::map<std::string, std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).string();
        if (keep(name)) files[name] = testsupport::read_file(entry.path());
    }
    return files;
}

// What a re-analysis writes again: the measurement logs and their sweep files, the
// markers, and the combined overtone log and its description. The program's log is the
// live run's alone.
bool written_again(const std::string& name) {
    return !contains(name, "Real-Time Lunaro GUI.log");
}

// The live run's files in `live`/logged_data and its recording in `live`/raw; the working
// directory is `live`, which holds the reference calibration.
struct Ending {
    const char* name;
    std::function<void(const fs::path& live)> record;
    QStringList reanalyse = {};  // more options of the re-analysis
};

QCoreApplication& application() {
    static int argc = 1;
    static char program[] = "test_integration";
    static char* argv[] = {program, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

void program_run(const fs::path& live, const QStringList& args) {
    const program::Outcome r =
        program::run(live, with(with(kFastDevice, args), {"--record-raw", q(live / "raw")}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_THAT(r.out, HasSubstr(" Samples stored: "));
}

void interrupted_run(const fs::path& live, const QStringList& args) {
    program::Program p(live, with(with(kFastDevice, args), {"--record-raw", q(live / "raw")}),
                       program::Display::none);
    ASSERT_TRUE(p.wait_for_output(" Storing in: ")) << p.output_so_far();
    std::this_thread::sleep_for(300ms);
    p.send(SIGTERM);
    const program::Outcome r = p.finish();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_THAT(r.out, HasSubstr(" Headless run ended: interrupted\n"));
}

std::shared_ptr<RawRecording> record_into(SimulatedDevice& device, const fs::path& live) {
    auto recording = std::make_shared<RawRecording>((live / "raw").string());
    device.context.recorders.add(recording);
    return recording;
}

// STOP in the control window: the plot timer stops with the run, so what the run
// publishes after the last tick (the samples of the sweeps since, and the one in flight)
// is never stored, while the recording has every exchange.
void stopped_in_the_windows(const fs::path&, bool several) {
    SimulatedDevice device;
    make_log_directory();
    const auto recording = record_into(device, fs::current_path());
    {
        DrivenRun run(device);
        if (several) {
            run.worker.set_tracked_rows({0, 1, 2});
            run.worker.set_average(3);
        }
        ASSERT_TRUE(run.start_until(several ? 6 : 4));
        // STOP comes between two ticks of the timer, while the run goes on publishing.
        std::this_thread::sleep_for(100ms);
        run.worker.stop();
        Worker::join_all_runs();
    }
    const SessionManifest manifest = SessionManifest::read(recording->directory());
    ASSERT_TRUE(manifest.last_exchange);
    EXPECT_LT(static_cast<std::uint64_t>(*manifest.last_exchange), recording->recorded())
        << "exchanges after the last stored sample were recorded, but not used";
}

// The user sets the reference, changes the constants (the film, then a liquid and another
// quartz), resets and sets the reference again while the run goes on, as the windows do:
// the combined log's rows and its description follow each change from the row after it.
void changed_in_the_windows(const fs::path& live) {
    SimulatedDevice device;
    make_log_directory();
    record_into(device, fs::current_path());
    {
        DrivenRun run(device);
        run.worker.set_tracked_rows({0, 1, 2});
        run.worker.set_average(2);
        PhysicsSettings film;
        film.film.density_g_per_cm3 = 1.5;
        film.film.electrode_area_cm2 = 0.2;
        run.worker.set_physics(film);  // before the start: the constants it starts with
        ASSERT_TRUE(run.worker.start());
        const auto cycles_later = [&](std::size_t cycles) {
            return run.until_samples(samples_drained(run.worker) + cycles);
        };
        ASSERT_TRUE(drive_until(
            run.worker, [&] { return run.worker.latest_combined() || !run.worker.is_running(); }));
        ASSERT_TRUE(cycles_later(2));
        ASSERT_TRUE(run.worker.set_reference());
        run.worker.add_marker("Set Reference");
        ASSERT_TRUE(cycles_later(2));
        PhysicsSettings liquid = film;
        liquid.liquid = NewtonianLiquid{1050.0, 1.3e-3};
        liquid.quartz.acoustic_impedance = 8.84e6;
        run.worker.set_physics(liquid);
        ASSERT_TRUE(cycles_later(2));
        run.worker.reset_reference();
        run.worker.add_marker("Reset Reference");
        ASSERT_TRUE(cycles_later(2));
        ASSERT_TRUE(run.worker.set_reference());
        run.worker.add_marker("Set Reference");
        ASSERT_TRUE(cycles_later(1));
        ASSERT_TRUE(run.stop());
    }
    // The changes are in the live files, so the comparison shows they are made again.
    const std::string description =
        testsupport::read_file(only_file(live / "logged_data", "_overtones.json"));
    EXPECT_THAT(description, HasSubstr("\"chosen_by\": \"user\""));
    EXPECT_THAT(description, HasSubstr("\"viscosity_pa_s\": 0.0013"));
}

// All five overtones over bands that follow them (the 9th narrowed from its 5 MHz table band
// first), with sweep files, and water put on the crystal midway, which moves every band:
// the bands are decided from the sweeps, so the re-analysis must decide them again alike.
void followed_through_a_liquid(const fs::path&) {
    SimulatedDevice device;
    make_log_directory();
    const auto recording = record_into(device, fs::current_path());
    {
        DrivenRun run(device, true);
        run.worker.set_tracked_rows({0, 1, 2, 3, 4});
        run.worker.set_average(2);
        ASSERT_TRUE(run.start_until(5 * 4));
        device.instrument().set_load(CrystalLoad{0.0, NewtonianLiquid::water_20c(), std::nullopt});
        // Counted from a drain after the load: the samples the run made before it and no
        // drain has taken yet (many, when a loaded machine held this thread back) are not
        // the liquid's.
        tick(run.worker);
        ASSERT_TRUE(run.until_samples(samples_drained(run.worker) + 5 * 6));
        ASSERT_TRUE(run.stop());
    }
    // Each harmonic was asked for its table band, then for bands that followed it, and for
    // others again under the liquid.
    std::map<std::uint64_t, std::set<std::string>> bands;
    for (std::uint64_t i = 1; i <= recording->recorded(); ++i)
        bands[(i - 1) % 5].insert(
            testsupport::read_file(RawRecordingFiles::command_path(recording->directory(), i)));
    for (const auto& [resonance, asked] : bands) EXPECT_GE(asked.size(), 3u) << resonance;
}

// The device is pulled out in its 60th reply: the headless run ends by itself.
void unplugged(const fs::path&) {
    application();
    SimulatedDevice device;
    UnpluggablePort port(device);
    make_log_directory();
    record_into(device, fs::current_path());
    port.plug->in_reply = 60;
    HeadlessOptions options;
    options.count = 100;
    EXPECT_EQ(HeadlessRun(options, device.context).exec(), 1);
}

class RunEndings : public ::testing::TestWithParam<Ending> {};

TEST_P(RunEndings, ReanalysedWithTheRecordedSettingsGiveTheLiveFilesByteForByte) {
    testsupport::TempDir live(true), again;
    install_reference_calibration();
    GetParam().record(live.path());
    if (HasFatalFailure()) return;

    const std::map<std::string, std::string> written =
        files_below(live.path() / "logged_data", written_again);
    ASSERT_FALSE(written.empty()) << "the live run stored no row";
    const program::Outcome r =
        program::run(again.path(),
                     with({"--reanalyse", q(live.path() / "raw"), "--out", q(again.path() / "out")},
                          GetParam().reanalyse));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::map<std::string, std::string> rewritten =
        files_below(again.path() / "out" / "logged_data",
                    [](const std::string& name) { return !contains(name, "_session.json"); });
    EXPECT_EQ(rewritten.size(), written.size()) << r.out;
    for (const auto& [name, bytes] : written) {
        const auto found = rewritten.find(name);
        ASSERT_NE(found, rewritten.end()) << name << " is not written again\n" << r.out;
        EXPECT_EQ(found->second.size(), bytes.size()) << name;
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
    // Nothing else: no temporary directory, no log of the program beside the output.
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(again.path() / "out")) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "logged_data");
    }
    EXPECT_EQ(entries, 1u);
    EXPECT_FALSE(fs::exists(again.path() / "logged_data")) << "the program log went outside --out";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunEndings,
    ::testing::Values(
        Ending{"count",
               [](const fs::path& live) {
                   program_run(live, {"--count", "30"});
               }},
        Ending{"count_with_sweep_files",
               [](const fs::path& live) {
                   program_run(live, {"--count", "7", "--export"});
               },
               {"--export"}},
        Ending{"count_several_overtones",
               [](const fs::path& live) {
                   program_run(live, {"--overtones", "1,3,5", "--average", "2", "--count", "5"});
               }},
        // A window of 1.2 s: the verdicts are judged and change while the run goes (a sample
        // each tick of 200 ms), each change a marker, and the description holds the latest
        // figures.
        Ending{"stability_judged_several_overtones",
               [](const fs::path& live) {
                   program_run(live, {"--overtones", "1,3", "--average", "2", "--count", "12",
                                      "--stability-window", "0.02"});
                   const std::string description =
                       testsupport::read_file(only_file(live / "logged_data", "_overtones.json"));
                   EXPECT_THAT(description, HasSubstr("\"window_s\": 1.2"));
                   EXPECT_THAT(description, Not(HasSubstr("\"verdict\": \"settling\"")));
                   EXPECT_THAT(
                       testsupport::read_file(only_file(live / "logged_data", "_markers.csv")),
                       HasSubstr("baseline "));
               }},
        // The reference may set itself and the drift lines come off the shifts: whatever the
        // live run did, the re-analysis does at the same row.
        Ending{"stable_reference_and_drift_correction_several_overtones",
               [](const fs::path& live) {
                   program_run(live, {"--overtones", "1,3", "--average", "2", "--count", "12",
                                      "--stability-window", "0.02", "--reference", "stable:0",
                                      "--drift-correction"});
                   const std::string description =
                       testsupport::read_file(only_file(live / "logged_data", "_overtones.json"));
                   EXPECT_THAT(description, HasSubstr("\"auto_reference_s\": 0"));
                   EXPECT_THAT(description, HasSubstr("\"drift_correction\": true"));
               }},
        Ending{"interrupt", [](const fs::path& live) { interrupted_run(live, {}); }},
        Ending{"interrupt_several_overtones",
               [](const fs::path& live) {
                   interrupted_run(live, {"--overtones", "1,3", "--average", "3"});
               }},
        Ending{"stop_in_the_windows",
               [](const fs::path& live) { stopped_in_the_windows(live, false); }},
        Ending{"stop_in_the_windows_several_overtones",
               [](const fs::path& live) { stopped_in_the_windows(live, true); }},
        Ending{"reference_and_constants_changed_in_the_windows_several_overtones",
               changed_in_the_windows},
        Ending{"following_window_all_overtones_through_a_liquid",
               followed_through_a_liquid,
               {"--export"}},
        Ending{"unplugged", unplugged}),
    [](const ::testing::TestParamInfo<Ending>& p) { return p.param.name; });

}  // namespace
