// Measurement runs whose files cannot be written for a while: the disk is full, the
// measurement log's directory is moved away, its path is taken by a directory, the file
// reaches the size limit in the middle of a row, or the directory is read-only. The run
// goes on, the failure is reported once with its reason, the rows written before stay as
// they were, no half row is left behind, and rows are written again once the file can be.
#include "app/headlessRun.h"
#include "core/markerLog.h"
#include "test_faults_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <iostream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace {

using namespace faults;

const std::string log_warning = " Warning: cannot write the measurement log";
const std::string sweep_warning = " Warning: cannot write the sweep file";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One way of making the measurement log unwritable, and of undoing it.
struct LogFault {
    const char* label;
    std::function<void()> apply;
    std::function<void()> undo;
    const char* reason;  // in the warning
};

const fs::path kept = "kept.csv";

// The disk is full: the log's name leads to /dev/full (the file itself is kept aside).
void log_to_full_disk() {
    fs::rename(csv_path(), kept);
    fs::create_symlink("/dev/full", csv_path());
}
void log_back_from_full_disk() {
    fs::remove(csv_path());  // the link, never what it points to
    fs::rename(kept, csv_path());
}

// The file may grow by only a few bytes: the next row is cut off by the system.
rlim_t saved_limit = RLIM_INFINITY;
void limit_log_size() {
    std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the test
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_limit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(fs::file_size(csv_path()) + 20);
    setrlimit(RLIMIT_FSIZE, &limit);
}
void lift_log_size_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_limit;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

void log_path_taken_by_directory() {
    fs::rename(csv_path(), kept);
    fs::create_directory(csv_path());
}
void log_path_free_again() {
    fs::remove(csv_path());
    fs::rename(kept, csv_path());
}

class LogWriteFault : public ::testing::TestWithParam<LogFault> {
  protected:
    testsupport::TempDir dir{true};
};

TEST_P(LogWriteFault, IsReportedOnceAndCostsNoWrittenRow) {
    const LogFault& c = GetParam();
    SimulatedDevice device;
    install_reference_calibration();
    make_log_directory();
    ConsoleCapture console;
    DrivenRun run(device);
    ASSERT_TRUE(run.start_until(3));
    const std::vector<std::string> rows_before = lines_of(csv_path());
    const std::size_t samples_before = samples_drained(run.worker);
    ASSERT_EQ(rows_before.size(), samples_before + 1);

    // The Worker writes only while it drains, on this thread, so the samples drained while
    // the fault lasts are exactly the rows that cannot be written.
    c.apply();
    const bool during = run.until_samples(samples_before + 3);
    const std::size_t lost = samples_drained(run.worker) - samples_before;
    c.undo();
    ASSERT_TRUE(during);
    EXPECT_EQ(count_of(console.text(), log_warning), 1u) << console.text();
    EXPECT_NE(console.text().find(c.reason), std::string::npos) << console.text();

    ASSERT_TRUE(run.until_samples(samples_before + lost + 3));
    ASSERT_TRUE(run.stop());

    const std::vector<std::string> rows = lines_of(csv_path());
    EXPECT_EQ(rows.size(), samples_drained(run.worker) - lost + 1);
    ASSERT_GE(rows.size(), rows_before.size());
    EXPECT_TRUE(std::equal(rows_before.begin(), rows_before.end(), rows.begin()))
        << "rows written before the fault are untouched";
    expect_whole_rows(rows);
    EXPECT_EQ(count_of(testsupport::read_file(csv_path()), "Date,Time"), 1u) << "one header";
    struct stat full {};
    ASSERT_EQ(::stat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode)) << "/dev/full is still the device";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LogWriteFault,
    ::testing::Values(LogFault{"disk_full", log_to_full_disk, log_back_from_full_disk,
                               "No space left on device"},
                      LogFault{"size_limit_in_the_middle_of_a_row", limit_log_size,
                               lift_log_size_limit, "File too large"},
                      LogFault{"path_is_a_directory", log_path_taken_by_directory,
                               log_path_free_again, "Is a directory"}),
    [](const auto& p) { return std::string(p.param.label); });

// The directory of the log is moved away during the run: the rows written so far go with
// it intact, and once the directory is back the log starts again with its header.
TEST(LogDirectoryFault, MovedAwayKeepsItsRowsAndTheLogResumesWhenItReturns) {
    testsupport::TempDir dir(true);
    SimulatedDevice device;
    install_reference_calibration();
    make_log_directory();
    ConsoleCapture console;
    DrivenRun run(device);
    ASSERT_TRUE(run.start_until(3));
    const std::vector<std::string> rows_before = lines_of(csv_path());
    const std::size_t samples_before = samples_drained(run.worker);

    fs::rename(Constants::csv_export_path, "moved");
    const bool during = run.until_samples(samples_before + 3);
    const std::size_t lost = samples_drained(run.worker) - samples_before;
    make_log_directory();
    ASSERT_TRUE(during);
    EXPECT_EQ(count_of(console.text(), log_warning), 1u);
    EXPECT_NE(console.text().find("No such file or directory"), std::string::npos);

    ASSERT_TRUE(run.until_samples(samples_before + lost + 3));
    ASSERT_TRUE(run.stop());
    EXPECT_EQ(lines_of(fs::path("moved") / csv_path().filename()), rows_before);
    const std::vector<std::string> rows = lines_of(csv_path());
    EXPECT_EQ(rows.size(), samples_drained(run.worker) - samples_before - lost + 1);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].rfind("Date,Time", 0), 0u);
    expect_whole_rows(rows);
}

// A read-only log directory. The permission bits do not bind the superuser, so the test
// only means something for an ordinary user.
TEST(LogDirectoryFault, ReadOnlyDirectoryIsReportedAndTheRunGoesOn) {
    testsupport::TempDir dir(true);
    SimulatedDevice device;
    install_reference_calibration();
    make_log_directory();
    fs::permissions(Constants::csv_export_path, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(Constants::csv_export_path, W_OK) == 0) {
        fs::permissions(Constants::csv_export_path, fs::perms::owner_all);
        GTEST_SKIP() << "permission bits do not apply to this user";
    }
    ConsoleCapture console;
    DrivenRun run(device);
    ASSERT_TRUE(run.start_until(3));
    ASSERT_TRUE(run.stop());
    fs::permissions(Constants::csv_export_path, fs::perms::owner_all);
    EXPECT_EQ(count_of(console.text(), log_warning), 1u);
    EXPECT_NE(console.text().find("Permission denied"), std::string::npos);
    EXPECT_FALSE(fs::exists(csv_path()));
}

// Sweep export to a full disk: the sweep files' names lead to /dev/full for a while. The
// measurement log is not affected, /dev/full stays the device and the links stay links.
TEST(SweepExportFault, FullDiskIsReportedOnceAndTheLogKeepsEveryRow) {
    testsupport::TempDir dir(true);
    SimulatedDevice device;
    install_reference_calibration();
    make_log_directory();
    ConsoleCapture console;
    DrivenRun run(device, true);
    ASSERT_TRUE(run.start_until(2));

    // The next sweep files are numbered after the last one written.
    long last = -1;
    for (const auto& entry : fs::directory_iterator(export_dir())) {
        const std::string name = entry.path().stem().string();
        last = std::max(last, std::stol(name.substr(name.rfind('_') + 1)));
    }
    ASSERT_GE(last, 1);
    const auto file_number = [&](long n) {
        return export_dir() / ("sweep_fundamental_" + std::to_string(n) + ".txt");
    };
    for (long n = last + 1; n <= last + 4; ++n) fs::create_symlink("/dev/full", file_number(n));

    ASSERT_TRUE(run.until_samples(samples_drained(run.worker) + 6));
    ASSERT_TRUE(run.stop());

    EXPECT_EQ(count_of(console.text(), sweep_warning), 1u) << console.text();
    EXPECT_NE(console.text().find("No space left on device"), std::string::npos);
    for (long n = last + 1; n <= last + 4; ++n)
        EXPECT_TRUE(fs::is_symlink(file_number(n))) << "a link to the device is never replaced";
    EXPECT_TRUE(fs::is_regular_file(file_number(last + 5))) << "sweeps are written again after";
    struct stat full {};
    ASSERT_EQ(::stat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode));
    EXPECT_EQ(lines_of(csv_path()).size(), samples_drained(run.worker) + 1);
}

// Standard error for the lifetime of the object.
class ErrorCapture {
  public:
    ErrorCapture() : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~ErrorCapture() { std::cerr.rdbuf(saved_); }
    std::string text() const { return text_.str(); }

  private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

// A run without windows whose data file is taken by a directory (or, for the sweep files,
// their directory by a file): it says so on standard error in one line, goes on, and ends
// with exit status 3, never 0.
TEST(HeadlessFileFault, AFileThatCannotBeWrittenEndsTheRunWithStatus3) {
    static int argc = 1;
    static char program[] = "test_integration";
    static char* argv[] = {program, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    const struct {
        const char* label;
        std::function<fs::path()> blocked;
        bool directory;  // the path taken by a directory, else by a file
        bool export_sweeps;
    } cases[] = {
        {"measurement log", [] { return csv_path(); }, true, false},
        {"marker file", [] { return fs::path(MarkerLog::file_path()); }, true, false},
        {"sweep files", [] { return export_dir(); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir(true);
        SimulatedDevice device;
        install_reference_calibration();
        make_log_directory();
        const fs::path blocked = c.blocked();
        if (c.directory)
            fs::create_directories(blocked);
        else
            testsupport::write_file(blocked, "not a directory");

        HeadlessOptions options;
        options.count = 3;
        options.export_enabled = c.export_sweeps;
        ConsoleCapture console;
        ErrorCapture errors;
        EXPECT_EQ(HeadlessRun(options, device.context).exec(), HeadlessRun::data_not_saved_status);
        const std::string err = errors.text();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.rfind("lunaro: data not saved: ", 0), 0u) << err;
        EXPECT_NE(err.find(blocked.string()), std::string::npos) << err;
        EXPECT_NE(console.text().find(" Samples stored: 3\n"), std::string::npos)
            << "the run went on";
    }
}

}  // namespace
