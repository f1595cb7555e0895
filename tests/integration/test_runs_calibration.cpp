// Whole calibration runs: against the simulated K-5, replaying the reference replies, and
// from scripted replies that fail or carry peaks of every kind.
#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "processors/calibrationProcess.h"
#include "test_runs_support.h"

#include <cmath>

namespace {

using namespace runs;

// Holds the ten recorded section replies together with the files and the baseline-corrected table
// that a run fed with them must produce.
const fs::path golden_calibration = testsupport::golden_dir() / "crystal5" / "calibration";

// Section index of a calibration command "start;stop;1000".
int section_of(const std::string& command) {
    // Only the start field is needed, since sections follow each other at a fixed width:
    // "1000000;6000000;1000" gives 0 and "46000000;51000000;1000" gives 9.
    const long long start = std::stoll(split(command, ';').at(0));
    return static_cast<int>((start - Constants::calibration_frequency_start) /
                            Constants::calib_fRange);
}

// `k` counts from 0 to 9, as section_of returns it, while the console messages count sections from
// 1.
std::string golden_section(int k) {
    return testsupport::read_file(golden_calibration / ("section_" + std::to_string(k) + ".reply"));
}

// Everything one calibration run put on its channels, collected after it ended.
struct Outcome {
    // One array per published sweep. Each holds everything joined so far, not a single section, so
    // the arrays grow from one entry to the next.
    std::vector<SweepArray> ch1, ch2;
    std::vector<CalibrationOutcome> ch5;
    std::vector<StatusMessage> ch6;
    std::string console;
    // Set when the port is gone or cannot be opened. A section that keeps failing leaves it empty
    // and is reported through `ch5` alone.
    std::optional<std::string> failure;
};

// Runs the process to its end before draining any channel, so the returned lists are final and can
// be compared by exact size. The checks in here are EXPECT, because gtest's ASSERT macros cannot
// be used in a function that returns a value.
Outcome run_calibration(const RunContext& context, const std::string& port,
                        const std::string& crystal = "@5MHz_QCM") {
    auto channels = std::make_shared<ChannelSet>();
    CalibrationProcess process{ParserProcess(channels), context};
    Outcome out;
    {
        ConsoleCapture console;
        EXPECT_TRUE(process.open(port, crystal));
        // Drops anything printed while opening, so that the captured text begins with the run
        // itself and can be compared whole with a fixture.
        console.clear();
        process.start();
        EXPECT_TRUE(wait_until([&] { return !process.is_alive(); })) << "calibration hangs";
        // Must be read inside this block, while the capture still exists.
        out.console = console.text();
    }
    out.failure = process.failure();
    // Drained once and split afterwards, so amplitudes and phases come from the same list of
    // sweeps.
    const auto sweeps = drain(channels->sweeps);
    out.ch1 = amplitudes(sweeps);
    out.ch2 = phases(sweeps);
    for (const auto& sweep : sweeps) EXPECT_FALSE(sweep.sample) << "a calibration has no samples";
    out.ch5 = drain(channels->outcome);
    out.ch6 = drain(channels->status);
    return out;
}

// `error` tells of a scan that did not complete, `peak_error` of a complete scan whose peaks were
// rejected. The tests here never expect both to be set.
void expect_outcome(const Outcome& out, std::int64_t error, double peak_error) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // still goes on with its other checks.
    ASSERT_EQ(out.ch5.size(), 1u);
    EXPECT_EQ(out.ch5[0].error, error);
    EXPECT_EQ(out.ch5[0].peak_error, peak_error);
}

// Ten sections read, channels as a successful scan leaves them.
void expect_complete_scan(const Outcome& out) {
    // Ten growing sweeps, one after each section, and then the baseline-corrected one. The status
    // channel has one entry fewer because the correction sends none.
    ASSERT_EQ(out.ch1.size(), 11u);
    ASSERT_EQ(out.ch2.size(), 11u);
    ASSERT_EQ(out.ch6.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        // A section has 5001 points, but its first repeats the last point of the section before,
        // so each later one adds 5000: 5001 for k = 0, 10001 for k = 1, 50001 for k = 9.
        EXPECT_EQ(out.ch1[k].size(), 5001 + 5000 * k);
        EXPECT_EQ(out.ch2[k].size(), 5001 + 5000 * k);
        EXPECT_EQ(out.ch6[k], (StatusMessage{0, 0, 0, static_cast<std::int64_t>(k)}));
    }
    EXPECT_EQ(out.ch1[10].size(), 50001u);  // baseline-corrected
    EXPECT_EQ(out.ch2[10].size(), 50001u);
}

// gtest builds a new fixture for every test, so each has its own directory. The calibration
// directory is left to the tests, since one peak case must run without it.
class CalibrationRun : public ::testing::Test {
  protected:
    testsupport::TempDir dir{true};
};

TEST_F(CalibrationRun, SimulatedCrystalIsStoredAndAccepted) {
    SimulatedDevice device;
    fs::create_directories(Constants::csv_calibration_export_path);
    const Outcome out = run_calibration(device.context, SimulatedDevice::port());
    EXPECT_FALSE(out.failure);
    expect_complete_scan(out);
    expect_outcome(out, 0, 0);

    // Five peaks, each within a section step of the crystal's resonances.
    const auto peaks = lines_of(Constants::cvs_peakfrequencies_path());
    // Stops here on a wrong count, before the loop ties each row to an odd multiple of the
    // fundamental.
    ASSERT_EQ(peaks.size(), 5u);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const auto fields = split(peaks[i], ' ');
        ASSERT_EQ(fields.size(), 2u) << peaks[i];
        const double f = std::stod(fields[0]);
        // Parsing the field and formatting it again must give the same text, which checks the
        // number format without knowing the exact frequency.
        EXPECT_EQ(NumberFormat::sci18(f), fields[0]);
        // The expected centres are 4.995, 14.985, 24.975, 34.965 and 44.955 MHz, each with 10 kHz
        // of room on either side.
        EXPECT_NEAR(f, (2 * i + 1) * 4995000.0, 10000.0);
    }
    const auto calibration = lines_of(Constants::csv_calibration_path());
    // One row per point of the joined sweep, from 1 MHz to 51 MHz in steps of 1 kHz: 50000 steps,
    // hence 50001 rows.
    ASSERT_EQ(calibration.size(), 50001u);
    EXPECT_EQ(calibration.front().rfind("1.000000000000000000e+06 ", 0), 0u);
    EXPECT_EQ(calibration.back().rfind("5.100000000000000000e+07 ", 0), 0u);
    // The file holds the sweep as acquired, which channel 1 carried after the last section.
    const auto last = split(calibration.back(), ' ');
    ASSERT_EQ(last.size(), 3u);
    // Index 9 is the sweep after the tenth section. Index 10 would be the baseline-corrected one,
    // which is not what the file stores.
    EXPECT_EQ(last[1], NumberFormat::sci18(out.ch1[9].back()));
    EXPECT_EQ(last[2], NumberFormat::sci18(out.ch2[9].back()));
    // The run was made for the 5 MHz crystal, so the file of the 10 MHz crystal must not appear.
    EXPECT_FALSE(fs::exists(Constants::csv_calibration_path10()));
}

TEST_F(CalibrationRun, ReferenceRepliesGiveTheReferenceFilesAndConsole) {
    // The reply is chosen by the command's start frequency and not by a counter, so a repeated
    // command would get the same section again.
    ScriptedPort port(
        [](const std::string& command) { return golden_section(section_of(command)); });
    fs::create_directories(Constants::csv_calibration_export_path);
    const Outcome out = run_calibration(port.context(), ScriptedPort::name);
    expect_complete_scan(out);
    expect_outcome(out, 0, 0);

    EXPECT_EQ(testsupport::read_file(Constants::cvs_peakfrequencies_path()),
              testsupport::read_file(golden_calibration / "PeakFrequencies.txt"));
    EXPECT_EQ(testsupport::read_file(Constants::csv_calibration_path()),
              testsupport::read_file(golden_calibration / "Calibration.txt"));
    // The whole text is compared, so any changed, added or reordered message of a successful run
    // shows up here.
    EXPECT_EQ(out.console, fixture("calibration_run.txt"));

    // The commands of the ten sections, and the port opened once and closed once.
    const auto commands = port.script->seen_commands();
    // Exactly ten also means that no section was asked for twice.
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands.front(), "1000000;6000000;1000");
    EXPECT_EQ(commands.back(), "46000000;51000000;1000");
    EXPECT_EQ(port.script->opens, 1);
    EXPECT_EQ(port.script->closes, 1);

    // The baseline-corrected arrays are the acquired sweep minus its degree-8 fit.
    const auto corrected = testsupport::read_table(golden_calibration / "baseline_corrected");
    ASSERT_EQ(corrected.size(), 50001u);
    // Every 997th row is enough to compare the curves: 51 rows, from 0 to 49850. Column 0 is the
    // amplitude and column 1 the phase.
    for (std::size_t i = 0; i < corrected.size(); i += 997) {
        EXPECT_NEAR(out.ch1[10][i], corrected[i][0], 1e-6) << i;
        EXPECT_NEAR(out.ch2[10][i], corrected[i][1], 1e-6) << i;
    }
}

TEST_F(CalibrationRun, WorkerShowsTheCalibrationBlockAndTheOutcome) {
    SimulatedDevice device;
    make_log_directory();
    fs::create_directories(Constants::csv_calibration_export_path);
    Worker worker(device.context, SimulatedDevice::port(), std::string("@5MHz_QCM"), 501,
                  SourceType::calibration);
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }));
    // One more tick after the run has ended, so that results published after the last tick of the
    // loop also reach the worker's buffers before they are checked.
    tick(worker);
    const std::string text = console.text();
    const std::string block = fixture("calibration_start.txt");
    // Only the beginning is compared, because the output of the scan follows the block in the same
    // capture.
    EXPECT_EQ(text.substr(0, block.size()), block);

    EXPECT_EQ(worker.get_frequency_range(), Constants::calibration_readFREQ());
    EXPECT_EQ(worker.get_t3_buffer()[0], 0.0);  // error flag
    EXPECT_EQ(worker.get_d3_buffer()[0], 0.0);  // peak-detection flag
    // Channel 6 of a calibration: error flag, peak flag twice, section index.
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 9}));
    // The full joined sweep, as long as the last arrays in expect_complete_scan.
    EXPECT_EQ(worker.get_value1_buffer().size(), 50001u);
    EXPECT_FALSE(worker.run_failure());
    // A calibration writes no measurement log.
    EXPECT_TRUE(fs::is_empty(Constants::csv_export_path));
}

// -- a failing section ------------------------------------------------------------------

class SectionFailure : public CalibrationRun, public ::testing::WithParamInterface<int> {};

// Sections before `fail_at` get good replies and that one fails on every try, so the run must give
// up there, keep what it had joined and store nothing.
TEST_P(SectionFailure, EndsTheScanWithTheErrorOutcome) {
    const int fail_at = GetParam();
    ScriptedPort port([fail_at](const std::string& command) {
        const int k = section_of(command);
        // Three lines before the closing "s", where 5002 are expected: 5001 points and the line
        // that follows them.
        return k == fail_at ? std::string("1;2\nx;3\n25.00\ns") : golden_section(k);
    });
    fs::create_directories(Constants::csv_calibration_export_path);
    const Outcome out = run_calibration(port.context(), ScriptedPort::name);

    // Points joined before the failure: for section 3 that is 5001 + 5000 * 2 = 15001. Section 0
    // needs its own case, as the formula would give 1 where nothing has been joined.
    const std::size_t joined = fail_at == 0 ? 0 : 5001 + 5000 * (fail_at - 1);
    // One sweep per good section, plus one at the failure that repeats what was joined. With
    // `fail_at` 3 the sizes are 5001, 10001, 15001 and 15001.
    ASSERT_EQ(out.ch1.size(), static_cast<std::size_t>(fail_at + 1));
    ASSERT_EQ(out.ch2.size(), static_cast<std::size_t>(fail_at + 1));
    EXPECT_EQ(out.ch1.back().size(), joined);
    EXPECT_EQ(out.ch2.back().size(), joined);
    ASSERT_EQ(out.ch6.size(), static_cast<std::size_t>(fail_at + 1));
    // The failing section still sends a status, with the error flag set and its own index. The
    // retries before it send none, or the count above would be higher.
    EXPECT_EQ(out.ch6.back(), (StatusMessage{1, 0, 0, fail_at}));
    expect_outcome(out, 1, 0);
    EXPECT_FALSE(out.failure);

    EXPECT_NE(out.console.find(" WARNING: ValueError during calibration!\n"
                               " Please, repeat the calibration after disconnecting/reconnecting "
                               "device!\n"),
              std::string::npos);
    // Neither the correction nor the peak search may run on an incomplete sweep.
    EXPECT_EQ(out.console.find("Baseline Correction"), std::string::npos);
    EXPECT_EQ(out.console.find("peaks were found"), std::string::npos);
    // The failing section is asked for three times in all, each failure but the last
    // announcing the next try.
    const std::vector<std::string> commands = port.script->seen_commands();
    // One command for each good section and three for the failing one: 3 for section 0, 6 for
    // section 3.
    ASSERT_EQ(commands.size(), static_cast<std::size_t>(fail_at + 3));
    EXPECT_EQ(commands[fail_at + 1], commands[fail_at]);
    EXPECT_EQ(commands[fail_at + 2], commands[fail_at]);
    for (const char* next : {"(2/3)", "(3/3)"})
        EXPECT_NE(out.console.find(" WARNING: signal section #" + std::to_string(fail_at + 1) +
                                   "/10 failed: the reply has 3 lines before \"s\", 5002 "
                                   "expected; trying again " +
                                   next + "\n"),
                  std::string::npos)
            << out.console;
    EXPECT_EQ(out.console.find("(4/3)"), std::string::npos);
    EXPECT_FALSE(port.script->is_open());
    EXPECT_TRUE(fs::is_empty(Constants::csv_calibration_export_path));
}

// 0 fails with nothing joined yet, 3 after several good sections.
INSTANTIATE_TEST_SUITE_P(FirstAndFourth, SectionFailure, ::testing::Values(0, 3));

// -- peaks of every kind, from synthetic replies -----------------------------------------

// A section reply whose counts follow Gaussian bumps (20 kHz wide) at the given
// frequencies on a flat floor, so that the relative maxima lie exactly there.
std::string synthetic_section(int k, const std::vector<double>& amp_peaks,
                              const std::vector<double>& phase_peaks) {
    // Each peak adds 2000 at its centre to the floor of 3000, and about 736 at 20 kHz to either
    // side. The peaks used here lie almost 10 MHz apart, so their bumps do not overlap noticeably.
    const auto counts = [](double f, const std::vector<double>& peaks) {
        double c = 3000.0;
        for (double p : peaks) c += 2000.0 * std::exp(-std::pow((f - p) / 20000.0, 2));
        return c;
    };
    std::string text;
    // Sections start 5 MHz apart and span 5 MHz, so neighbours share a border point: 6 MHz ends
    // section 0 and starts section 1. Both get the same counts there, as these depend on the
    // frequency alone.
    const double start = 1e6 + k * 5e6;
    for (int i = 0; i < Constants::calib_samples; ++i) {
        // Peaks given as multiples of 1 kHz fall exactly on a sampled point, so the run must
        // report those very frequencies.
        const double f = start + 1000.0 * i;
        text += std::to_string(counts(f, amp_peaks)) + ";" +
                std::to_string(counts(f, phase_peaks)) + "\n";
    }
    // One line after the points, then the "s" that ends the reply.
    return text + "25.00\ns";
}

struct PeakCase {
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores,
    // and must differ between cases.
    const char* label;
    std::vector<double> amp, phase;
    const char* crystal;
    // Must be true for the rejected cases, because they read the earlier files back after the run.
    bool calibration_dir;  // present before the run
    int peak_error;
    std::size_t peak_rows;  // 0: the earlier files stay untouched
    // Not used when `peak_error` is set, so those cases leave it empty.
    const char* calibration_file;
};

class PeakChecks : public CalibrationRun, public ::testing::WithParamInterface<PeakCase> {};

TEST_P(PeakChecks, AcceptOrRejectAndStoreAccordingly) {
    const PeakCase& c = GetParam();
    ScriptedPort port([&c](const std::string& command) {
        return synthetic_section(section_of(command), c.amp, c.phase);
    });
    // Text that no run would write, so an overwritten file can be told from an untouched one.
    const std::string earlier = "1.0 2.0\n3.0 4.0\n";
    if (c.calibration_dir) {
        fs::create_directories(Constants::csv_calibration_export_path);
        testsupport::write_file(Constants::cvs_peakfrequencies_path(), earlier);
        testsupport::write_file(Constants::csv_calibration_path(), earlier);
        testsupport::write_file(Constants::csv_calibration_path10(), earlier);
    }
    const Outcome out = run_calibration(port.context(), ScriptedPort::name, c.crystal);
    // The scan completes in the rejected cases too: the peaks are judged only after all ten
    // sections and the correction.
    expect_complete_scan(out);
    expect_outcome(out, 0, c.peak_error);
    // The count and the list come from the amplitude peaks alone, even when the phase has fewer.
    EXPECT_NE(
        out.console.find(" " + std::to_string(c.amp.size()) + " peaks were found at frequencies: " +
                         CalibrationProcess::peak_list_text(c.amp) + " Hz\n\n"),
        std::string::npos)
        << out.console;

    // A rejected calibration must leave all three earlier files as they were, so that the last
    // good one stays usable.
    if (c.peak_error) {
        EXPECT_NE(out.console.find(" WARNING: Error during peak detection, incompatible peaks "
                                   "number or frequencies!\n Please, repeat the calibration!\n"),
                  std::string::npos);
        EXPECT_EQ(out.console.find("Calibration success"), std::string::npos);
        EXPECT_EQ(testsupport::read_file(Constants::cvs_peakfrequencies_path()), earlier);
        EXPECT_EQ(testsupport::read_file(Constants::csv_calibration_path()), earlier);
        EXPECT_EQ(testsupport::read_file(Constants::csv_calibration_path10()), earlier);
        return;
    }
    EXPECT_NE(out.console.find(" Calibration success for baseline correction!\n"),
              std::string::npos);
    const auto rows = lines_of(Constants::cvs_peakfrequencies_path());
    // Also keeps the loop below within `amp` and `phase`. Each row pairs the amplitude peak with
    // the phase peak of the same index.
    ASSERT_EQ(rows.size(), c.peak_rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], NumberFormat::sci18(c.amp[i]) + " " + NumberFormat::sci18(c.phase[i]));
    // The file name follows the crystal that was chosen, not the peaks found: three peaks with
    // "@5MHz_QCM" still go to Calibration_5MHz.txt.
    const fs::path written = fs::path(Constants::csv_calibration_export_path) / c.calibration_file;
    EXPECT_EQ(lines_of(written).size(), 50001u);
}

// Odd multiples 1, 3, 5, 7 and 9 of 4.99 MHz, all inside the scan from 1 to 51 MHz.
const std::vector<double> five = {4990000, 14970000, 24950000, 34930000, 44910000};
// Multiples 1, 3 and 5 of 9.98 MHz. The next, at 69.86 MHz, would lie beyond the end of the scan.
const std::vector<double> three = {9980000, 29940000, 49900000};

// Five or three peaks are accepted, four or none are rejected. So are five peaks that all lie 1
// MHz too low, the first at 3.99 MHz, and five amplitude peaks with only four in the phase.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeakChecks,
    ::testing::Values(PeakCase{"five_peaks", five, five, "@5MHz_QCM", true, 0, 5,
                               "Calibration_5MHz.txt"},
                      PeakCase{"five_peaks_fresh_install", five, five, "@5MHz_QCM", false, 0, 5,
                               "Calibration_5MHz.txt"},
                      PeakCase{"three_peaks_ten_megahertz", three, three, "@10MHz_QCM", true, 0, 3,
                               "Calibration_10MHz.txt"},
                      PeakCase{"three_peaks_chosen_as_five_megahertz", three, three, "@5MHz_QCM",
                               true, 0, 3, "Calibration_5MHz.txt"},
                      PeakCase{"four_peaks",
                               {4990000, 14970000, 24950000, 34930000},
                               {4990000, 14970000, 24950000, 34930000},
                               "@5MHz_QCM",
                               true,
                               1,
                               0,
                               ""},
                      PeakCase{"first_peak_out_of_range",
                               {3990000, 13970000, 23950000, 33930000, 43910000},
                               {3990000, 13970000, 23950000, 33930000, 43910000},
                               "@5MHz_QCM",
                               true,
                               1,
                               0,
                               ""},
                      PeakCase{"fewer_phase_peaks",
                               five,
                               {4990000, 14970000, 24950000, 34930000},
                               "@5MHz_QCM",
                               true,
                               1,
                               0,
                               ""},
                      PeakCase{"no_peaks", {}, {}, "@5MHz_QCM", true, 1, 0, ""}),
    [](const auto& p) { return std::string(p.param.label); });

// Five amplitude peaks against two phase peaks. The amplitude list alone would pass, so the
// mismatch comes to light only once saving has been announced.
TEST_F(CalibrationRun, UnequalPeakCountsFailAfterAnnouncingTheSave) {
    ScriptedPort port([](const std::string& command) {
        return synthetic_section(section_of(command), five, {4990000, 14970000});
    });
    fs::create_directories(Constants::csv_calibration_export_path);
    const Outcome out = run_calibration(port.context(), ScriptedPort::name);
    expect_outcome(out, 0, 1);
    // Searched as one string, so the warning must follow the announcement directly, with no
    // success message between them.
    EXPECT_NE(out.console.find(" Saving data in file...\n WARNING: Error during peak detection"),
              std::string::npos)
        << out.console;
    // The directory existed and was empty before the run, so even a partly written file would be
    // noticed.
    EXPECT_TRUE(fs::is_empty(Constants::csv_calibration_export_path));
}

// -- runs that end early ----------------------------------------------------------------

TEST_F(CalibrationRun, StopDuringTheScanReportsAFailedOutcomeAndClosesThePort) {
    // The third section never ends; only the stop request ends the wait.
    ScriptedPort port([](const std::string& command) {
        const int k = section_of(command);
        // Without the closing "s" the reply stays incomplete and the run goes on waiting for the
        // rest.
        return k < 2 ? golden_section(k) : std::string("1;2\n3;4\n");
    });
    RunContext context = port.context();
    // Far longer than the test waits, so a timeout cannot end the read in place of the stop
    // request.
    context.timeouts = {3600000, 3600000};
    auto channels = std::make_shared<ChannelSet>();
    CalibrationProcess process{ParserProcess(channels), context};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(ScriptedPort::name, std::string("@5MHz_QCM")));
    process.start();
    // The third command shows that two sections are done and the third is being waited for.
    // Stopping earlier would make the counts below depend on timing.
    ASSERT_TRUE(wait_until([&] { return port.script->seen_commands().size() == 3; }));
    process.stop();
    const bool ended = wait_until([&] { return !process.is_alive(); });
    ASSERT_TRUE(ended) << "the stop request did not end the wait";

    const auto ch5 = drain(channels->outcome);
    // A stopped run still publishes exactly one outcome, with the error flag set, so a reader of
    // the channel learns that it ended.
    ASSERT_EQ(ch5.size(), 1u);
    EXPECT_EQ(ch5[0].error, 1);
    EXPECT_EQ(ch5[0].peak_error, 0.0);
    // Only the two finished sections. Unlike a section that fails, the interrupted one sends no
    // status of its own.
    EXPECT_EQ(drain(channels->status).size(), 2u);
    EXPECT_FALSE(port.script->is_open());
    EXPECT_NE(
        console.text().find(" Warning: calibration stopped before all sections were acquired!\n"),
        std::string::npos);
    EXPECT_EQ(console.text().find("Baseline Correction"), std::string::npos);
    EXPECT_FALSE(fs::exists(Constants::cvs_peakfrequencies_path()));
}

TEST_F(CalibrationRun, VanishedPortEndsTheRunWithAFailedOutcome) {
    ScriptedPort port([](const std::string&) { return std::string("s"); });
    auto channels = std::make_shared<ChannelSet>();
    CalibrationProcess process{ParserProcess(channels), port.context()};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(ScriptedPort::name, std::string("@5MHz_QCM")));
    // Unplugged between open() and start(): open() still finds the port and succeeds, and the run
    // itself has to notice that it is gone.
    port.unplug();
    process.start();
    ASSERT_TRUE(wait_until([&] { return !process.is_alive(); }));

    // The run ends before it tries to open the link, so the message speaks of a missing port and
    // not of a failed opening.
    EXPECT_EQ(port.script->opens, 0);
    ASSERT_TRUE(process.failure());
    EXPECT_EQ(*process.failure(), "port SCRIPTED is no longer available, the calibration ends");
    EXPECT_NE(console.text().find(
                  " Warning: port SCRIPTED is no longer available, the calibration ends\n"),
              std::string::npos);
    // The outcome is published even though no section was ever asked for, while the status channel
    // stays empty.
    const auto ch5 = drain(channels->outcome);
    ASSERT_EQ(ch5.size(), 1u);
    EXPECT_EQ(ch5[0].error, 1);
    EXPECT_TRUE(channels->status.empty());
}

// A port that is listed but cannot be opened (in use, no permission).
class UnopenableLink : public ScriptedLink {
  public:
    using ScriptedLink::ScriptedLink;
    // The text of the exception must come back at the end of the run's failure message, after the
    // colon.
    void open() override { throw SerialLinkError("Permission denied"); }
};

TEST_F(CalibrationRun, PortThatCannotBeOpenedEndsTheRunWithItsReason) {
    ScriptedPort port([](const std::string&) { return std::string("s"); });
    auto channels = std::make_shared<ChannelSet>();
    // The port is listed as usual and only its link differs, so the run gets past the check for a
    // vanished port and fails at opening.
    CalibrationProcess process{ParserProcess(channels), port.context<UnopenableLink>()};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(ScriptedPort::name, std::string("@5MHz_QCM")));
    process.start();
    ASSERT_TRUE(wait_until([&] { return !process.is_alive(); }));
    ASSERT_TRUE(process.failure());
    EXPECT_EQ(*process.failure(), "cannot open port SCRIPTED, the run ends: Permission denied");
    EXPECT_NE(console.text().find(" Warning: cannot open port SCRIPTED"), std::string::npos);
    // As with a vanished port, one outcome is still published besides the failure text.
    EXPECT_EQ(drain(channels->outcome).size(), 1u);
}

}  // namespace
