// Where the program writes (working directory, --data-dir, the desktop start's per-user
// directory) and what it remembers between runs, end to end. The harness gives each run a
// home and a configuration directory inside its working directory, so no test touches the
// user's real documents or settings.
#include "test_headless_program.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* kLog = "logged_data/Real-Time Lunaro GUI.log";

// The machine's own serial ports stay out of the port list: what a run remembers must not
// depend on the devices this machine has plugged in.
program::Outcome run_windows(const fs::path& working_dir, QStringList args) {
    args << "--no-system-ports";
    program::Program p(working_dir, args, program::Display::offscreen);
    if (p.wait_for_output(" Application started\n")) p.send(SIGTERM);
    return p.finish();
}

// A file written by hand where the program will look for it.
void place_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    testsupport::write_file(path, text);
}

// The choices are those of the windows: a build without them remembers nothing.
#define SKIP_WITHOUT_WINDOWS() \
    if (!LUNARO_PROGRAM_HAS_WINDOWS) GTEST_SKIP() << "the program has no windows"

fs::path settings_file(const fs::path& working_dir) {
    return working_dir / ".config" / "lunaro" / "lunaro.conf";
}

TEST(ProgramPlaces, TerminalStartWritesInTheWorkingDirectory) {
    testsupport::TempDir dir;
    const program::Outcome r = run_windows(dir.path(), {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir.path() / kLog));
    EXPECT_THAT(r.out, Not(HasSubstr("Data directory")));
    EXPECT_FALSE(fs::exists(dir.path() / ".home" / "Documents"));
}

TEST(ProgramPlaces, DesktopStartWritesInTheDocumentsDirectory) {
    const struct {
        const char* name;
        const char* user_dirs;  // $XDG_CONFIG_HOME/user-dirs.dirs, or none
        const char* documents;  // relative to the home directory
    } cases[] = {
        {"no user directories configured", nullptr, "Documents"},
        {"documents directory of another language", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "Dokumente"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        if (c.user_dirs) place_file(dir.path() / ".config" / "user-dirs.dirs", c.user_dirs);
        fs::create_directories(dir.path() / ".home" / c.documents);
        const program::Outcome r = run_windows(dir.path(), {"--desktop"});
        ASSERT_EQ(r.status, 0) << r.err;
        const fs::path data = dir.path() / ".home" / c.documents / "Lunaro K-5";
        EXPECT_THAT(r.out, HasSubstr("\n Data directory: " + data.string() + "\n"));
        EXPECT_TRUE(fs::is_regular_file(data / kLog));
        EXPECT_THAT(testsupport::read_file(data / kLog),
                    HasSubstr(",INFO,[] Data directory: " + data.string() + "\n"));
        EXPECT_FALSE(fs::exists(dir.path() / "logged_data"));
    }
}

TEST(ProgramPlaces, DataDirIsCreatedRelativeToTheWorkingDirectory) {
    testsupport::TempDir dir;
    const program::Outcome r = program::run(dir.path(), {"--headless", "--simulate", "--data-dir",
                                                         "runs/first run", "--no-system-ports"});
    // No calibration there yet: the run is refused, but its log is already in place.
    EXPECT_EQ(r.status, 1) << r.err;
    const fs::path data = dir.path() / "runs" / "first run";
    EXPECT_THAT(r.out, HasSubstr("\n Data directory: " + data.string() + "\n"));
    EXPECT_TRUE(fs::is_regular_file(data / kLog));
    EXPECT_FALSE(fs::exists(dir.path() / "logged_data"));
    EXPECT_FALSE(fs::exists(settings_file(dir.path())))
        << "a run without windows remembers nothing";
}

TEST(ProgramPlaces, UnusableDataDirIsOneLineErrorStatus1) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "taken", "a file where the directory belongs");
    const program::Outcome r =
        program::run(dir.path(), {"--headless", "--data-dir", "taken/data", "--no-system-ports"});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err,
                ::testing::StartsWith("lunaro: error: cannot create directory taken/data: "));
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "logged_data"));
}

TEST(ProgramSettings, ChoicesOfOneRunAreThoseOfTheNext) {
    SKIP_WITHOUT_WINDOWS();
    testsupport::TempDir dir;
    ASSERT_EQ(run_windows(dir.path(), {}).status, 0);
    const std::string first = testsupport::read_file(settings_file(dir.path()));
    EXPECT_THAT(first, HasSubstr("format=1\n"));
    EXPECT_THAT(first, HasSubstr("operation_mode=0\n"));
    EXPECT_THAT(first, HasSubstr("controls=@Rect("));

    // The user had switched to calibration when quitting.
    testsupport::write_file(settings_file(dir.path()),
                            "[General]\nformat=1\n[controls]\noperation_mode=1\n");
    const program::Outcome r = run_windows(dir.path(), {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(" Scanning the source: Calibration Lunaro K-5 Device\n"));
    EXPECT_THAT(testsupport::read_file(settings_file(dir.path())), HasSubstr("operation_mode=1\n"));
}

TEST(ProgramSettings, BadSettingsGiveALineEachAndTheProgramStarts) {
    SKIP_WITHOUT_WINDOWS();
    testsupport::TempDir dir;
    place_file(settings_file(dir.path()),
               "[General]\nformat=1\n[controls]\noperation_mode=7\nexport_sweeps=perhaps\n");
    const program::Outcome r = run_windows(dir.path(), {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\n Warning: setting controls/operation_mode = '7' ignored: "
                                 "outside 0 to 1\n"));
    EXPECT_THAT(r.out, HasSubstr("\n Warning: setting controls/export_sweeps = 'perhaps' ignored: "
                                 "neither true nor false\n"));
    const std::string saved = testsupport::read_file(settings_file(dir.path()));
    EXPECT_THAT(saved, HasSubstr("operation_mode=0\n"))
        << "the quitting run's choices replace them";
    EXPECT_THAT(saved, HasSubstr("export_sweeps=false\n"));
}

TEST(ProgramSettings, ResetSettingsForgetsEverything) {
    SKIP_WITHOUT_WINDOWS();
    testsupport::TempDir dir;
    place_file(settings_file(dir.path()),
               "[General]\nformat=1\n[controls]\noperation_mode=1\n[later]\nkey=1\n");
    const program::Outcome r = run_windows(dir.path(), {"--reset-settings"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out,
                HasSubstr("\n Settings reset: " + settings_file(dir.path()).string() + "\n"));
    EXPECT_THAT(r.out, HasSubstr(" Scanning the source: Measurement Lunaro K-5 Device\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Calibration Lunaro K-5 Device")));
    const std::string saved = testsupport::read_file(settings_file(dir.path()));
    EXPECT_THAT(saved, HasSubstr("operation_mode=0\n"));
    EXPECT_THAT(saved, Not(HasSubstr("[later]")));
}

}  // namespace
