// Whole measurement runs: the Worker driven as the plot timer drives it, against the
// simulated K-5 and against replayed reference replies, with the files they leave.
#include "common/console.h"
#include "common/consoleProgressBar.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"
#include "simulator/crystalModel.h"
#include "test_runs_support.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace runs;

// Reference data by overtone index: "calibration" holds the two calibration files, and
// "measurement/<index>" holds recorded replies, filtered sweeps and the table of expected values.
const fs::path golden = testsupport::golden_dir() / "crystal5";

// -- the simulated crystal, calibrated once per test program (simulated_calibration) ----

void install_calibration(const std::string& peaks, const std::string& calibration) {
    fs::create_directories(Constants::csv_calibration_export_path);
    testsupport::write_file(Constants::cvs_peakfrequencies_path(), peaks);
    testsupport::write_file(Constants::csv_calibration_path(), calibration);
}

void install_reference_calibration() {
    install_calibration(testsupport::read_file(golden / "calibration" / "PeakFrequencies.txt"),
                        testsupport::read_file(golden / "calibration" / "Calibration.txt"));
}

// The speeds are listed from the highest overtone down to the fundamental, so the index is turned
// round: of five entries, overtone 0 takes entry 4 and overtone 4 takes entry 0. An overtone
// beyond the list wraps the unsigned index to a huge value, and at() throws.
std::string speed_of(int overtone) {
    return SerialProcess::get_speeds().at(SerialProcess::get_speeds().size() - 1 - overtone);
}

fs::path csv_path(const std::string& overtone) {
    return fs::path(Constants::csv_export_path) /
           (Constants::csv_filename() + "_" + overtone + ".csv");
}

fs::path export_dir(const std::string& overtone) {
    return Constants::csv_sweeps_export_path() + "_" + overtone;
}

// Counts the data rows without the header line. The empty case is handled apart because size() - 1
// would wrap around for a log with no lines. The tests poll this while a run is still writing.
std::size_t rows_of(const std::string& overtone) {
    const auto lines = lines_of(csv_path(overtone));
    return lines.empty() ? 0 : lines.size() - 1;
}

struct Row {
    std::string relative, temperature, frequency, dissipation;
};

// Parses the log from its second line on, leaving out date and time (fields 0 and 1). A row
// without exactly six fields fails the test but is skipped, so the indexing below stays in range.
std::vector<Row> csv_rows(const std::string& overtone) {
    std::vector<Row> rows;
    const auto lines = lines_of(csv_path(overtone));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        auto fields = split(lines[i], ',');
        EXPECT_EQ(fields.size(), 6u) << lines[i];
        if (fields.size() != 6) continue;
        // Log lines end in "\r\n" and the split at the newline leaves the '\r' on the last field,
        // so it is removed before the dissipation is handed on.
        if (!fields[5].empty() && fields[5].back() == '\r') fields[5].pop_back();
        rows.push_back({fields[2], fields[3], fields[4], fields[5]});
    }
    return rows;
}

// Runs a Worker until `done`, then stops it and waits for its run to end.
void run_worker(Worker& worker, const std::function<bool()>& done) {
    // A failed ASSERT here leaves this helper but not the test that called it, so the tests still
    // check what they need before they index into results.
    ASSERT_TRUE(worker.start());
    // The result is kept and judged after stop(), so a run that never meets the condition is told
    // to stop as well.
    const bool reached = drive_until(worker, done);
    worker.stop();
    ASSERT_TRUE(reached) << "the run never got there";
    // stop() is a request: the run ends some time later, and the Worker has to be driven until it
    // has. Files and row counts read after this point are final.
    ASSERT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }));
}

class MeasurementRun : public ::testing::Test {
  protected:
    void SetUp() override {
        simulated_calibration();  // before this test's directory becomes the working one
        dir = std::make_unique<testsupport::TempDir>(true);
        // Comes after the change of directory, so that the log directory is made inside this
        // test's own one.
        make_log_directory();
    }
    // The test body's locals, Workers and devices among them, are destroyed before TearDown runs,
    // so the directory goes after its users.
    void TearDown() override { dir.reset(); }

    // Held by pointer so that the directory can be made in SetUp after the shared calibration, not
    // when the fixture is constructed.
    std::unique_ptr<testsupport::TempDir> dir;
};

// -- one run per overtone of the 5 MHz crystal ------------------------------------------

// Where the simulated crystal's amplitude peaks within a band, on a 1 Hz grid.
double model_peak(double start, double stop, double fundamental_shift) {
    const CrystalModel model(CrystalParameters::for_type(CrystalType::MHz5));
    // The start value lies below any real gain, so the first grid point replaces it. A band with
    // stop below start would return start unchanged.
    double best_f = start, best = -1e300;
    for (double f = start; f <= stop; f += 1.0) {
        const double g = model.response(f, fundamental_shift).gain_db;
        // The strict comparison keeps the lowest frequency when several grid points share the
        // highest gain.
        if (g > best) {
            best = g;
            best_f = f;
        }
    }
    return best_f;
}

// What one overtone's run must yield: the index as speed_of() takes it, the name used in file
// names, and the limits for each row.
struct OvertoneCase {
    int index;
    const char* name;
    // The method's own resolution: a few hertz where the 1 Hz oversampling of a well
    // sampled peak decides; the 7th overtone's 33-point filter (3.5 kHz) pulls the
    // asymmetric peak down by a few hundred hertz, and the 9th overtone's 10.2 kHz step is
    // wider than the resonance itself.
    double tolerance_hz;
    // Both limits are exclusive, and every row of the run has to lie between them.
    double dissipation_min, dissipation_max;
};

// The fixture brings the ::testing::Test base and its set-up; WithParamInterface adds GetParam()
// without a second Test base.
class EachOvertone : public MeasurementRun, public ::testing::WithParamInterface<OvertoneCase> {};

TEST_P(EachOvertone, YieldsRowsAtTheCrystalsResonance) {
    const OvertoneCase& c = GetParam();
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    Worker worker(device.context, SimulatedDevice::port(), speed_of(c.index));
    {
        ConsoleCapture console;
        // Rows appear once the averages exist, so waiting for three rows also carries the run
        // through its whole warm-up.
        run_worker(worker, [&] { return rows_of(c.name) >= 3; });
    }
    EXPECT_FALSE(worker.run_failure());
    EXPECT_EQ(std::get<0>(worker.get_overtone()), c.name);
    const auto grid = *worker.get_frequency_range();
    // The simulated instrument's fundamental may differ from the crystal type's nominal value. The
    // model gets the same shift, otherwise the expected peak would be off by that difference,
    // which grows with the harmonic.
    const double shift = device.instrument().fundamental_hz() -
                         CrystalParameters::for_type(CrystalType::MHz5).fundamental_hz;
    // The search covers just the band the Worker swept, so that a higher response outside it
    // cannot become the expected value.
    const double expected = model_peak(grid.front(), grid.back(), shift);

    const auto rows = csv_rows(c.name);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front().relative, "0.0");
    for (const Row& row : rows) {
        EXPECT_NEAR(std::stod(row.frequency), expected, c.tolerance_hz) << row.frequency;
        EXPECT_GT(std::stod(row.dissipation), c.dissipation_min) << row.dissipation;
        EXPECT_LT(std::stod(row.dissipation), c.dissipation_max) << row.dissipation;
        EXPECT_NEAR(std::stod(row.temperature), 25.0, 0.5);
    }
    // The averages appear with the 51st sweep: the index has passed the warm-up.
    EXPECT_GE(worker.get_ser_error()[2], Constants::environment);
    // Slot 3 counts failed exchanges, slot 2 holds the sweep index; an undisturbed run leaves the
    // count at zero.
    EXPECT_EQ(worker.get_ser_error()[3], 0);
    // The Worker was built without the sweep export argument, and by default no export directory
    // is made.
    EXPECT_FALSE(fs::exists(export_dir(c.name)));
}

// The index names each case because GoogleTest allows letters, digits and underscores in test
// names, while the overtone names contain blanks.
INSTANTIATE_TEST_SUITE_P(Crystal5MHz, EachOvertone,
                         ::testing::Values(OvertoneCase{0, "fundamental", 3, 2e-4, 5e-4},
                                           OvertoneCase{1, "3th Overtone", 3, 5e-5, 1.5e-4},
                                           OvertoneCase{2, "5th Overtone", 3, 3e-5, 8e-5},
                                           OvertoneCase{3, "7th Overtone", 300, 3e-5, 8e-5},
                                           OvertoneCase{4, "9th Overtone", 10200, 1e-4, 6e-4}),
                         [](const auto& p) { return std::to_string(p.param.index); });

// -- replayed reference sweeps ----------------------------------------------------------

std::string reference_reply(int overtone, int sweep) {
    return testsupport::read_file(golden / "measurement" / std::to_string(overtone) /
                                  ("sweep_" + std::to_string(sweep) + ".reply"));
}

// Everything a measurement run put on its channels.
struct Published {
    // Amplitudes and phases of the published sweeps. Entry i of both comes from the same sweep.
    std::vector<SweepArray> ch1, ch2;
    // Shorter than ch1 during a warm-up, since a sweep without averages carries no sample. Index 0
    // is therefore the first averaged sweep, not sweep 0.
    std::vector<Sample> samples;
    // One message per attempted sweep, failed ones included. Slot 2 is the sweep index and slot 3
    // the running count of failed exchanges.
    std::vector<StatusMessage> ch6;
    std::string console;
    // Empty when the run ended without a failure of its own, for example after stop().
    std::optional<std::string> failure;
};

// Runs a SerialProcess on the given port until channel 6 holds `sweeps` messages.
Published run_process(const RunContext& context, const std::string& port, const std::string& speed,
                      std::size_t sweeps) {
    // Shared between the process, which publishes, and this function, which watches the status
    // channel and drains both channels at the end.
    auto channels = std::make_shared<ChannelSet>();
    SerialProcess process{ParserProcess(channels), context};
    Published out;
    {
        // The capture spans the whole run, from open() to its end. The text has to be copied into
        // `out` before this scope closes.
        ConsoleCapture console;
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning void
        // and this one returns the results.
        EXPECT_TRUE(process.open(port, speed));
        process.start();
        // The second condition ends the wait when the run dies early. There may then be fewer than
        // `sweeps` messages, which is why callers check the sizes first.
        EXPECT_TRUE(
            wait_until([&] { return channels->status.size() >= sweeps || !process.is_alive(); }));
        process.stop();
        // Draining has to wait until the run is over. Sweeps finished between the condition and
        // the stop are included, so callers compare with "at least" and not with an exact count.
        EXPECT_TRUE(wait_until([&] { return !process.is_alive(); }));
        out.console = console.text();
    }
    out.failure = process.failure();
    // Drained once into a local list, because amplitudes, phases and samples are all taken from
    // the same messages.
    const auto published = drain(channels->sweeps);
    out.ch1 = amplitudes(published);
    out.ch2 = phases(published);
    for (const auto& sweep : published)
        if (sweep.sample) out.samples.push_back(*sweep.sample);
    out.ch6 = drain(channels->status);
    return out;
}

class ReferenceSweeps : public MeasurementRun, public ::testing::WithParamInterface<int> {};

// Sweep 1 of each overtone: the reference spline of the 9th overtone's sweeps 0 and 2 hangs
// on a rounding tie between two knot choices, so those sweeps may legitimately differ.
TEST_P(ReferenceSweeps, AveragesOfARepeatedSweepAreItsOwnValues) {
    const int overtone = GetParam();
    install_reference_calibration();
    const std::string reply = reference_reply(overtone, 1);
    // Each command gets the same reply, so the mean over the sweeps must equal the values of that
    // one sweep. `reply` is captured by reference and is declared before the port, so it outlives
    // it.
    ScriptedPort port([&reply](const std::string&) { return reply; });
    const Published out = run_process(port.context(), ScriptedPort::name, speed_of(overtone), 51);

    // Row s of the expected table belongs to sweep s, hence row 1 throughout this test.
    const auto expected =
        testsupport::read_table(golden / "measurement" / std::to_string(overtone) / "expected");
    const auto filtered = testsupport::read_table(golden / "measurement" /
                                                  std::to_string(overtone) / "sweep_1.filtered");
    ASSERT_GE(out.ch6.size(), 51u);
    ASSERT_GE(out.ch1.size(), 51u);
    ASSERT_GE(out.samples.size(), 1u);
    // Sweep 50 is the first to publish averages; the first 50 publish the sweep only.
    EXPECT_EQ(out.ch1.size() - out.samples.size(), 50u);
    ASSERT_EQ(out.ch1[0].size(), 501u);
    for (std::size_t i = 0; i < 501; ++i) {
        // Column 1 of the filtered table is the amplitude, which is computed and gets a tolerance;
        // column 2 is the phase and must match exactly.
        EXPECT_NEAR(out.ch1[0][i], filtered[i][1], 1e-8) << i;
        EXPECT_EQ(out.ch2[0][i], filtered[i][2]) << i;
    }
    EXPECT_NEAR(out.samples[0].frequency, expected[1][1], 1e-6);
    // The tolerance is relative, since dissipations are tiny: for 3e-4 it is 3e-13, whereas a
    // fixed 1e-9 would let errors in the sixth digit pass.
    EXPECT_NEAR(out.samples[0].dissipation, expected[1][2], 1e-9 * expected[1][2]);
    EXPECT_NEAR(out.samples[0].temperature, expected[1][5], 1e-9);
    // The time depends on when the test runs, so no exact value is expected.
    EXPECT_GT(out.samples[0].timestamp, 0);
    // The first two slots repeat with the repeated sweep, the third counts up from 0 to 50, and
    // the error count stays 0.
    for (std::size_t k = 0; k < 51; ++k)
        EXPECT_EQ(out.ch6[k], (StatusMessage{static_cast<std::int64_t>(expected[1][3]),
                                             static_cast<std::int64_t>(expected[1][4]),
                                             static_cast<std::int64_t>(k), 0}));
}

INSTANTIATE_TEST_SUITE_P(Overtones, ReferenceSweeps, ::testing::Values(0, 1, 2, 3, 4));

// -- spoilt replies ---------------------------------------------------------------------

// The reference sweep with data line 250 replaced.
std::string spoilt(const std::string& reply, const std::string& line250) {
    std::size_t pos = 0;
    for (int i = 0; i < 250; ++i) pos = reply.find('\n', pos) + 1;
    const std::size_t end = reply.find('\n', pos);
    // The text from `end` on starts with the old line's newline, so line250 is passed without one
    // and the number of lines is unchanged.
    return reply.substr(0, pos) + line250 + reply.substr(end);
}

struct SpoiltCase {
    const char* label;
    int spoilt_call;      // which reply of the run is spoilt
    const char* line250;  // what stands in data line 250
    // The error count expected from the spoilt sweep onwards: 1 for a failed exchange, 0 for a
    // value that cannot be converted.
    std::int64_t usb_errors;
};

class SpoiltReplies : public MeasurementRun, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltReplies, WarnCountAndProcessAsTheyShould) {
    const SpoiltCase& c = GetParam();
    install_reference_calibration();
    int calls = 0;
    ScriptedPort port([&](const std::string&) {
        const int call = calls++;
        // The recordings used are sweeps 0, 1 and 2, and later calls repeat sweep 2: call 1 reads
        // sweep 1, call 5 reads sweep 2.
        const std::string reply = reference_reply(0, std::min(call, 2));
        return call == c.spoilt_call ? spoilt(reply, c.line250) : reply;
    });
    const Published out = run_process(port.context(), ScriptedPort::name, speed_of(0), 4);

    ASSERT_GE(out.ch6.size(), 4u);
    for (std::size_t k = 0; k < out.ch6.size(); ++k) {
        // The spoilt sweep still sends its status message and uses up an index, so the numbering
        // has no gap.
        EXPECT_EQ(out.ch6[k][2], static_cast<std::int64_t>(k));
        // The count accumulates and does not fall back after good sweeps. With call 1 spoilt and
        // one error expected, the messages show 0, 1, 1, 1.
        EXPECT_EQ(out.ch6[k][3], k < static_cast<std::size_t>(c.spoilt_call) ? 0 : c.usb_errors);
    }
    // The spoilt sweep is not processed: half a sweep and zeros would enter the averages.
    EXPECT_EQ(out.ch1.size(), out.ch6.size() - 1);
    EXPECT_NE(out.console.find(" WARNING (ValueError): convert raw to float failed\r"),
              std::string::npos);
    // No published phase is the spoilt one: lines 0 ... 249 and zeros beyond.
    for (const SweepArray& phase : out.ch2)
        EXPECT_NE(std::count(phase.begin() + 250, phase.end(), 0.0), 251);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SpoiltReplies,
    ::testing::Values(
        // No temperature has been read yet in the run, so the sweep is not processed.
        SpoiltCase{"first_sweep_not_a_number", 0, "x;3551", 0},
        SpoiltCase{"first_sweep_no_phase", 0, "2551", 1},
        // Only exchange failures are counted; neither kind is processed.
        SpoiltCase{"later_sweep_not_a_number", 1, "x;3551", 0},
        SpoiltCase{"later_sweep_no_phase", 1, "2551", 1}),
    [](const auto& p) { return std::string(p.param.label); });

// -- the device falls silent or goes away -----------------------------------------------

TEST_F(MeasurementRun, AReplyThatNeverEndsTimesOutIsCountedAndTheRunGoesOn) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    // Every later reply must come whole within the bound, scaled for a slow build.
    device.context.timeouts = {testsupport::scaled_ms(300), testsupport::scaled_ms(300)};
    device.instrument().set_reply_fault(ReplyFault::never_ends, 1);
    const Published out = run_process(device.context, SimulatedDevice::port(), speed_of(0), 3);
    ASSERT_GE(out.ch6.size(), 3u);
    for (std::size_t k = 0; k < out.ch6.size(); ++k) {
        EXPECT_EQ(out.ch6[k][2], static_cast<std::int64_t>(k));
        EXPECT_EQ(out.ch6[k][3], 1);
    }
    EXPECT_NE(out.console.find(" WARNING (ValueError): convert raw to float failed\r"),
              std::string::npos);
    EXPECT_FALSE(out.failure);
}

TEST_F(MeasurementRun, StopEndsARunWaitingForASilentDevice) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    // Far longer than the hang guard: only the stop request can end this wait.
    device.context.timeouts = {3600000, 3600000};
    device.instrument().set_reply_fault(ReplyFault::never_ends, -1);
    Worker worker(device.context, SimulatedDevice::port(), speed_of(0));
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    // The simulated clock leaves zero once a command has reached the instrument. Stopping before
    // that would test a run that is not yet waiting for a reply.
    ASSERT_TRUE(wait_until([&] { return device.instrument().clock_s() > 0; }));
    worker.stop();
    ASSERT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }))
        << "STOP did not end the wait";
    // The abandoned sweep is neither published nor counted.
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(worker.run_failure());
}

TEST_F(MeasurementRun, AVanishedPortEndsTheRunBeforeAnythingIsSent) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    auto channels = std::make_shared<ChannelSet>();
    SerialProcess process{ParserProcess(channels), device.context};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(SimulatedDevice::port(), speed_of(0)));
    // The port is taken away between open() and start(), so the run meets the loss at its own
    // start and not while opening.
    device.instrument().set_port_present(false);
    process.start();
    ASSERT_TRUE(wait_until([&] { return !process.is_alive(); }));
    ASSERT_TRUE(process.failure());
    EXPECT_EQ(*process.failure(), "port SIMULATED-K5 is no longer available, the measurement ends");
    EXPECT_TRUE(channels->status.empty());
    // The clock still at zero shows that no command reached the instrument.
    EXPECT_EQ(device.instrument().clock_s(), 0.0);
    EXPECT_NE(console.text().find(" Warning: port SIMULATED-K5 is no longer available"),
              std::string::npos);
}

TEST_F(MeasurementRun, APortVanishingMidRunEndsTheRunAsDisconnected) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    auto channels = std::make_shared<ChannelSet>();
    SerialProcess process{ParserProcess(channels), device.context};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(SimulatedDevice::port(), speed_of(0)));
    process.start();
    // Two status messages prove that sweeps were running, which sets this case apart from a port
    // that is gone before the first command.
    ASSERT_TRUE(wait_until([&] { return channels->status.size() >= 2; }));
    device.instrument().set_port_present(false);
    // The run ends by itself: no STOP.
    ASSERT_TRUE(wait_until([&] { return !process.is_alive(); }));
    ASSERT_TRUE(process.failure());
    // The text differs from the one for a port missing at the start, so the two situations can be
    // told apart.
    EXPECT_EQ(*process.failure(), "Device disconnected: SIMULATED-K5");
    EXPECT_NE(console.text().find(" Warning: Device disconnected: SIMULATED-K5\n"),
              std::string::npos);
    // The failed exchange is counted once, and it published no sweep.
    const auto ch6 = drain(channels->status);
    // Has to be an ASSERT: back() on an empty list would be undefined.
    ASSERT_FALSE(ch6.empty());
    EXPECT_EQ(ch6.back()[3], 1);
    // Every message but the one for the failed exchange has its sweep: with five messages there
    // are four sweeps.
    EXPECT_EQ(drain(channels->sweeps).size(), ch6.size() - 1);
}

TEST_F(MeasurementRun, AMissingCalibrationFileEndsTheRunWithTheFileNamed) {
    SimulatedDevice device;
    fs::create_directories(Constants::csv_calibration_export_path);
    // Just the peak frequencies are written; the calibration file is left out on purpose, and its
    // path must appear in the failure.
    testsupport::write_file(Constants::cvs_peakfrequencies_path(), simulated_calibration().peaks);
    Worker worker(device.context, SimulatedDevice::port(), speed_of(0));
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }));
    ASSERT_TRUE(worker.run_failure());
    EXPECT_NE(worker.run_failure()->find(Constants::csv_calibration_path()), std::string::npos)
        << *worker.run_failure();
    EXPECT_NE(console.text().find(" Warning: cannot read the calibration, the measurement ends: " +
                                  Constants::csv_calibration_path()),
              std::string::npos)
        << console.text();
    EXPECT_EQ(device.instrument().clock_s(), 0.0);
}

// A calibration file with a value that is no finite number (its third row) would leave
// every sweep unprocessable; the run ends at its start with the file and the line named.
TEST_F(MeasurementRun, ACalibrationFileWithANonFiniteValueEndsTheRunWithFileAndLine) {
    for (const char* value : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(value);
        // A new device for each value, so that the clock checked at the end starts from zero every
        // time.
        SimulatedDevice device;
        std::string calibration = simulated_calibration().calibration;
        std::size_t third = 0;
        for (int i = 0; i < 2; ++i) third = calibration.find('\n', third) + 1;
        // Replaces the text up to the first blank, which is the line's first value; the rest of
        // the line stays valid.
        calibration.replace(third, calibration.find(' ', third) - third, value);
        install_calibration(simulated_calibration().peaks, calibration);
        Worker worker(device.context, SimulatedDevice::port(), speed_of(0));
        ConsoleCapture console;
        ASSERT_TRUE(worker.start());
        ASSERT_TRUE(drive_until(worker, [&] { return !worker.is_running(); }));
        const std::string where =
            Constants::csv_calibration_path() + ": line 3: not a finite number: \"" + value + "\"";
        // Comparing the optional with a string is false when it is empty, so a run that ended
        // without a failure is caught here too.
        EXPECT_EQ(worker.run_failure(),
                  "cannot read the calibration, the measurement ends: " + where);
        EXPECT_NE(console.text().find(" Warning: cannot read the calibration, the measurement "
                                      "ends: " +
                                      where + "\n"),
                  std::string::npos)
            << console.text();
        EXPECT_EQ(device.instrument().clock_s(), 0.0) << "nothing was sent";
    }
}

// -- the console ------------------------------------------------------------------------

TEST_F(MeasurementRun, StartBlockAndRunProgressOnTheConsole) {
    SimulatedDevice device;
    install_reference_calibration();
    Worker worker(device.context, SimulatedDevice::port(), std::string("4995000.0"));
    ConsoleCapture console;
    // Waiting for index 151 makes sure that the messages of sweeps 100 and 150, checked below,
    // have both been printed.
    run_worker(worker, [&] { return worker.get_ser_error()[2] >= 151; });
    const std::string text = console.text();

    const std::string block = fixture("measurement_start.txt");
    // An ASSERT, because the rest of the text is cut off at the block's length and would make no
    // sense after a mismatch.
    ASSERT_EQ(text.substr(0, block.size()), block);
    const std::string run = text.substr(block.size());
    const std::string opening =
        " Lunaro Device setup: @5MHz\n Capturing raw data...\n Wait, processing early data...\n";
    EXPECT_EQ(run.substr(0, opening.size()), opening);

    // The warm-up bar: the empty frame at its start, then one frame for each sweep 0 ... 50.
    EXPECT_EQ(std::count(run.begin(), run.end(), '%'), 52);
    EXPECT_NE(run.find(" " + ConsoleProgressBar::render(50, 50, 0).substr(0, 30)),
              std::string::npos);
    // Sweep 100 starts two fresh lines; 150 only overwrites.
    const std::string blanks(15, ' ');
    EXPECT_NE(run.find("\n\n sweep #100" + blanks + "\r"), std::string::npos);
    EXPECT_NE(run.find("\r sweep #150" + blanks + "\r"), std::string::npos);
    EXPECT_EQ(run.find("sweep #101"), std::string::npos);
    // The blank after 50 keeps longer numbers that begin with 50, such as 500, from matching.
    EXPECT_EQ(run.find("sweep #50 "), std::string::npos);
    EXPECT_NE(text.find(" Running processes stopped...\n Processes finished\n"), std::string::npos);
}

// -- the measurement log and the sweep export -------------------------------------------

TEST_F(MeasurementRun, StopAndRestartOnTheSameResonanceAppendToOneLog) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    // One capture covers both runs, so the check on the announcement at the end sees the output of
    // both.
    ConsoleCapture console;
    std::size_t first_run_rows = 0;
    {
        Worker worker(device.context, SimulatedDevice::port(), speed_of(0));
        run_worker(worker, [&] { return rows_of("fundamental") >= 2; });
        // Read after the run has ended, since rows may still be added between meeting the
        // condition and stopping. If the first run leaves 3 rows, the second one's first row is
        // rows[3].
        first_run_rows = rows_of("fundamental");
    }
    {
        Worker worker(device.context, SimulatedDevice::port(), speed_of(0));
        run_worker(worker, [&] { return rows_of("fundamental") >= first_run_rows + 2; });
    }
    const auto lines = lines_of(csv_path("fundamental"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string("Date,Time,Relative_time,Temperature,Resonance_Frequency,"
                                     "Dissipation\r")),
              1);
    const auto rows = csv_rows("fundamental");
    ASSERT_GE(rows.size(), first_run_rows + 2);
    // Each run's relative clock starts at its own first row.
    EXPECT_EQ(rows[0].relative, "0.0");
    EXPECT_EQ(rows[first_run_rows].relative, "0.0");
    // The new-file announcement came once, for the first row.
    EXPECT_EQ(console.text().find("Exporting data to CSV file..."),
              console.text().rfind("Exporting data to CSV file..."));
}

std::vector<std::string> files_in(const fs::path& directory) {
    std::vector<std::string> names;
    // A missing directory counts as an empty one, because iterating over it would throw.
    if (!fs::exists(directory)) return names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting makes the list comparable with numbered().
    std::sort(names.begin(), names.end());
    return names;
}

// The names for the numbers from `from` up to but not including `to`. They are sorted as text like
// those of files_in(), so number 10 comes before number 2.
std::vector<std::string> numbered(const std::string& overtone, std::size_t from, std::size_t to) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < to; ++i)
        names.push_back("sweep_" + overtone + "_" + std::to_string(i) + ".txt");
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(MeasurementRun, SweepExportKeepsEveryRunsFiles) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    const std::string name = "3th Overtone";
    ConsoleCapture console;

    Worker first(device.context, SimulatedDevice::port(), speed_of(1), 501, SourceType::serial,
                 true);
    run_worker(first, [&] { return rows_of(name) >= 3; });
    const std::size_t first_rows = rows_of(name);
    // One file per row, numbered from 0. The comparison of the full lists also catches gaps and
    // extra files.
    EXPECT_EQ(files_in(export_dir(name)), numbered(name, 0, first_rows));
    const fs::path file0 = export_dir(name) / ("sweep_" + name + "_0.txt");
    // Kept to show at the end that the second run did not write over the first run's files.
    const std::string first_file = testsupport::read_file(file0);
    const auto table = testsupport::read_table(file0);
    ASSERT_EQ(table.size(), 501u);
    const auto grid = *first.get_frequency_range();
    for (std::size_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i].size(), 3u);
        // Exact equality: the frequency in the file must read back as the very value of the
        // Worker's grid.
        EXPECT_EQ(table[i][0], grid[i]);
    }

    // A second run on the same resonance, with the plots cleared midway.
    Worker second(device.context, SimulatedDevice::port(), speed_of(1), 501, SourceType::serial,
                  true);
    bool cleared = false;
    run_worker(second, [&] {
        // Clears the buffers once, after the second run has written its first row, so that rows
        // follow the clearing. If the first run left 4 files, the second goes on with number 4,
        // and clearing must not set that back.
        if (!cleared && rows_of(name) > first_rows) {
            second.reset_buffers(501);
            cleared = true;
        }
        return rows_of(name) >= first_rows + 3;
    });
    const std::size_t all_rows = rows_of(name);
    EXPECT_EQ(files_in(export_dir(name)), numbered(name, 0, all_rows));
    EXPECT_EQ(testsupport::read_file(file0), first_file);
}

TEST_F(MeasurementRun, SweepExportOffWritesNoSweepFiles) {
    SimulatedDevice device;
    install_calibration(simulated_calibration().peaks, simulated_calibration().calibration);
    Worker worker(device.context, SimulatedDevice::port(), speed_of(2), 501, SourceType::serial,
                  false);
    ConsoleCapture console;
    run_worker(worker, [&] { return rows_of("5th Overtone") >= 2; });
    EXPECT_FALSE(fs::exists(export_dir("5th Overtone")));
    // The measurement log, the run's markers file (START) and the combined log of the
    // resonance model's values with its description only.
    const fs::path combined = *worker.combined_log_path();
    std::vector<std::string> expected{csv_path("5th Overtone").filename().string(),
                                      fs::path(MarkerLog::file_path()).filename().string(),
                                      combined.filename().string(),
                                      combined.stem().string() + ".json"};
    // The names were listed by role, so they are sorted to match the order files_in() returns.
    std::sort(expected.begin(), expected.end());
    // The whole directory is compared, so an unexpected additional file fails the test as well as
    // a missing one.
    EXPECT_EQ(files_in(Constants::csv_export_path), expected);
}

}  // namespace
