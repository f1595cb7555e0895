// The Worker without a device: its handlers fed through the channels, the refused starts,
// the source queries and the stop lines.
#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "common/overtoneTables.h"
#include "core/worker.h"
#include "test_ports.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Drives a Worker without a device: a ParserProcess built on worker.channels() plays the producer,
// drain() or a consume_queue call moves the queued messages into the worker's state, and the
// getters, view() or the CSV log are then compared with what was sent. The fixture supplies a
// temporary directory and the port list that the run context reads. Tests that queue sweeps call
// reset_buffers() first, which sizes the sweep buffers and empties the histories. The start()
// tests arrange ports and calibration files, then check the console text, run_failure() and which
// files exist.
class WorkerTest : public ::testing::Test {
  protected:
    // Rows can only be written when the log directory exists. gtest constructs the fixture, and
    // with it dir, before it calls SetUp().
    void SetUp() override { fs::create_directories(Constants::csv_export_path); }

    // The ports of the test's runs: what `ports` holds at each listing.
    RunContext context() {
        RunContext context;
        // The lambda holds a pointer to the fixture, not a copy of the list, so the context must
        // not outlive the test that made it.
        context.links.add(std::make_shared<testsupport::TestPorts>([this] { return ports; }));
        return context;
    }

    // Reads the log whose name ends in "_" + overtone + ".csv"; the default leaves "_.csv". A file
    // that is absent and one that is empty both give no lines. getline strips only the "\n", so
    // the "\r" that ends each row stays on its last field.
    std::vector<std::string> csv_lines(const std::string& overtone = "") const {
        const fs::path path = fs::path(Constants::csv_export_path) /
                              (Constants::csv_filename() + "_" + overtone + ".csv");
        std::vector<std::string> lines;
        if (!fs::exists(path)) return lines;
        std::istringstream in(testsupport::read_file(path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // A member rather than a local, so that the directory outlasts the workers: the locals of a
    // test body are destroyed before the fixture is.
    testsupport::TempDir dir{true};
    std::vector<std::string> ports;
};

// Empty fields between separators are kept, but a separator at the very end adds none: "a,,b,"
// gives "a", "" and "b".
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, sep);) out.push_back(field);
    return out;
}

TEST_F(WorkerTest, StatusBeforeAnyMessageIsAllZero) {
    Worker worker{context()};
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(worker.is_running());
    // On an optional, EXPECT_FALSE checks that there is no value at all, not that the value is
    // zero or empty.
    EXPECT_FALSE(worker.run_failure());
    EXPECT_FALSE(worker.get_frequency_range());
}

TEST_F(WorkerTest, DrainingEmptyChannelsChangesNothing) {
    Worker worker{context()};
    worker.reset_buffers(501);
    EXPECT_EQ(worker.drain(), 0u);
    worker.consume_queue1();
    worker.consume_queue2();
    worker.consume_queue3();
    worker.consume_queue4();
    worker.consume_queue5();
    worker.consume_queue6();
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(501, 0.0));
    EXPECT_EQ(worker.get_value2_buffer(), std::vector<double>(501, 0.0));
    // The histories have a fixed 16363 slots whatever the sweep length, and unused slots hold NaN.
    // The sweep buffers differ on both counts: they take the length given to reset_buffers() and
    // start at zero.
    EXPECT_EQ(worker.get_d1_buffer().size(), 16363u);
    EXPECT_TRUE(std::isnan(worker.get_d1_buffer()[0]));
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(csv_lines().empty());
}

TEST_F(WorkerTest, HandlersKeepTheLatestMessages) {
    Worker worker(context(), std::nullopt, std::nullopt, 501, SourceType::calibration);
    worker.reset_buffers(4);
    ParserProcess run(worker.channels());
    run.add_sweep({1, 2, 3}, {9}, Sample{100, 4995000.0, 3.4e-4, 25.0});
    run.add_sweep({4, 5, 6}, {7, 8}, Sample{200, 4995001.0, 3.5e-4, 25.5});
    run.add_status({1, 0, 7, 2});
    run.add_status({0, 1, 8, 3});
    // Between them these two calls bring in the sweeps, the sample histories and the status, so
    // the test needs no full drain().
    worker.consume_queue1();
    worker.consume_queue6();

    // A sweep replaces the buffers together with their length: reset_buffers(4) made room for four
    // points, but the last sweep leaves three amplitudes and two phases.
    EXPECT_EQ(worker.get_value1_buffer(), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(worker.get_value2_buffer(), (std::vector<double>{7, 8}));
    // Histories run newest first: the second sample sits at index 0 and the first has moved to
    // index 1. Slots not reached yet stay NaN, as index 2 of the d2 history shows below.
    EXPECT_EQ(worker.get_d1_buffer()[0], 4995001.0);
    EXPECT_EQ(worker.get_d1_buffer()[1], 4995000.0);
    EXPECT_EQ(worker.get_t1_buffer()[0], 200.0);
    EXPECT_EQ(worker.get_d2_buffer()[0], 3.5e-4);
    EXPECT_EQ(worker.get_d2_buffer()[1], 3.4e-4);
    EXPECT_TRUE(std::isnan(worker.get_d2_buffer()[2]));
    EXPECT_EQ(worker.get_t3_buffer()[1], 100.0);
    EXPECT_EQ(worker.get_d3_buffer()[0], 25.5);
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 1, 8, 3}));
}

TEST_F(WorkerTest, DrainShowsEveryStatusAndKeepsTheLatest) {
    Worker worker{context()};
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    // The last slot is an integer division, so it runs 0, 0, 1, 1 and the final message is {0, 0,
    // 3, 1}.
    for (std::int64_t k = 0; k < 4; ++k) run.add_status({0, 0, k, k / 2});
    std::vector<std::int64_t> seen;
    // The callback sees statuses that a later one in the same drain overwrites; the getter
    // afterwards shows only k = 3.
    worker.drain([&](const StatusMessage& m) { seen.push_back(m[2]); });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 3, 1}));
}

TEST_F(WorkerTest, HistoriesAreSnapshots) {
    Worker worker(context(), std::nullopt, std::nullopt, 501, SourceType::calibration);
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    run.add_sweep({}, {}, Sample{1, 10.0, 0, 0});
    worker.drain();
    const auto before = worker.get_d1_buffer();
    // In the worker this sample pushes 10.0 from index 0 to index 1. The vector taken before must
    // still have it at index 0.
    run.add_sweep({}, {}, Sample{2, 20.0, 0, 0});
    worker.drain();
    EXPECT_EQ(before[0], 10.0);
    EXPECT_EQ(worker.get_d1_buffer()[0], 20.0);
}

TEST_F(WorkerTest, CalibrationOutcomeLandsInTheTemperatureHistoriesAndWritesNothing) {
    Worker worker(context(), std::nullopt, std::string("@5MHz_QCM"), 501, SourceType::calibration);
    worker.reset_buffers(501);
    // The producer is a temporary and is gone after this statement. The outcome waits in the
    // worker's own channel until consume_queue5() takes it.
    ParserProcess(worker.channels())
        .add_outcome({0, 1, "the peaks found fit neither crystal type"});
    worker.consume_queue5();
    // The outcome's two numbers go into the newest slots of two different histories: the first, 0,
    // into t3 and the second, 1, into d3.
    EXPECT_EQ(worker.get_t3_buffer()[0], 0.0);
    EXPECT_EQ(worker.get_d3_buffer()[0], 1.0);
    EXPECT_EQ(worker.calibration_failure(), "the peaks found fit neither crystal type");
    // is_empty() throws when the directory is missing, so this check also relies on SetUp() having
    // made it.
    EXPECT_TRUE(fs::is_empty(Constants::csv_export_path));
}

// The view and the numbered getters read the same state; the view names what the getters
// number.
TEST_F(WorkerTest, ViewOfAMeasurementNamesWhatTheGettersNumber) {
    Worker worker{context()};
    worker.reset_buffers(3);
    // The single resonance is there as soon as the buffers are reset, before a message arrives, so
    // a reader can index it straight away.
    EXPECT_EQ(worker.view().resonances.size(), 1u);
    ParserProcess run(worker.channels());
    run.add_sweep({1, 2, 3}, {4, 5, 6}, Sample{100, 4995000.0, 3.4e-4, 25.0});
    run.add_sweep({7, 8, 9}, {1, 1, 1}, Sample{300, 4995002.0, 3.6e-4, 25.5});
    run.add_status({1, 0, 51, 2});
    worker.drain();

    const RunView view = worker.view();
    ASSERT_EQ(view.resonances.size(), 1u);
    // A reference into the local view, so it is valid only as long as that view is.
    const ResonanceView& only = view.resonances[0];
    EXPECT_EQ(only.amplitude, worker.get_value1_buffer());
    EXPECT_EQ(only.phase, worker.get_value2_buffer());
    EXPECT_EQ(only.frequency[0], 4995002.0);
    EXPECT_EQ(only.time[1], 100.0);
    EXPECT_EQ(only.dissipation[1], 3.4e-4);
    EXPECT_EQ(only.temperature[0], 25.5);
    EXPECT_EQ(only.frequency.size(), worker.get_d1_buffer().size());
    ASSERT_TRUE(view.measurement);
    // The status {1, 0, 51, 2} unpacks in order: left cut-off, right cut-off, sweep index, USB
    // errors. The first two become booleans.
    EXPECT_TRUE(view.measurement->left_cut_off);
    EXPECT_FALSE(view.measurement->right_cut_off);
    EXPECT_EQ(view.measurement->sweep_index, 51);
    EXPECT_EQ(view.measurement->usb_errors, 2);
    EXPECT_FALSE(view.calibration);
    EXPECT_FALSE(view.calibration_outcome);
    EXPECT_FALSE(view.combined);
    // One time ring: the three numbered time histories hand out the same stamps, and the
    // model's histories run beside the measured ones.
    for (const std::vector<double>& stamps :
         {worker.get_t1_buffer(), worker.get_t2_buffer(), worker.get_t3_buffer()}) {
        ASSERT_EQ(stamps.size(), only.time.size());
        EXPECT_EQ(stamps[0], 300.0);
        EXPECT_EQ(stamps[1], 100.0);
        EXPECT_TRUE(std::isnan(stamps[2]));
    }
    EXPECT_EQ(only.series_frequency.size(), only.frequency.size());
    EXPECT_EQ(only.model_dissipation.size(), only.frequency.size());
    EXPECT_FALSE(view.write_failure);
    EXPECT_FALSE(view.run_failure);
}

TEST_F(WorkerTest, ViewOfACalibrationHasItsOutcomeOnceDrained) {
    Worker worker(context(), std::nullopt, std::string("@5MHz_QCM"), 501, SourceType::calibration);
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    run.add_status({0, 0, 0, 4});
    worker.drain();
    RunView view = worker.view();
    ASSERT_TRUE(view.calibration);
    // The fourth status slot depends on the source: a calibration reads it as the section, where a
    // measurement reads the USB error count.
    EXPECT_EQ(view.calibration->section, 4);
    EXPECT_FALSE(view.calibration_outcome) << "no end before the outcome arrives";
    EXPECT_FALSE(view.measurement);

    EXPECT_FALSE(view.calibration->peaks);
    EXPECT_FALSE(view.calibration->failure);

    run.add_found_peaks({4995000.0, 14985000.0});
    run.add_outcome({0, 1, "the peaks found fit neither crystal type"});
    run.add_status({0, 1, 1, 9});
    worker.drain();
    view = worker.view();
    ASSERT_TRUE(view.calibration->peaks) << "the drain takes the peaks with the outcome";
    EXPECT_EQ(*view.calibration->peaks, (std::vector<double>{4995000.0, 14985000.0}));
    EXPECT_EQ(view.calibration->failure, "the peaks found fit neither crystal type");
    EXPECT_EQ(view.calibration->failure, worker.calibration_failure());
    // The outcome pair where the documented getters hand it out.
    EXPECT_EQ(worker.get_t3_buffer()[0], 0.0);
    EXPECT_EQ(worker.get_d3_buffer()[0], 1.0);
    EXPECT_TRUE(std::isnan(worker.get_t1_buffer()[0])) << "a calibration has no time stamps";
    ASSERT_TRUE(view.calibration_outcome);
    EXPECT_EQ(view.calibration_outcome->error, 0);
    EXPECT_EQ(view.calibration_outcome->peak_error, 1);
    // The outcome {0, 1} and the last status {0, 1, 1, 9} agree on both flags, error 0 and peak
    // error 1. The section, 9, is carried by the status alone.
    EXPECT_TRUE(view.calibration->peak_error);
    EXPECT_FALSE(view.calibration->error);
    EXPECT_EQ(view.calibration->section, 9);
}

TEST_F(WorkerTest, OnlyAFailedCalibrationHasAFailureText) {
    struct Case {
        CalibrationOutcome outcome;
        std::optional<std::string> failure;
    };
    // The text follows the reason, not the error number: {1, 0, ""} has an error but no reason and
    // gives no text. A missing failure text therefore does not prove that the calibration
    // succeeded.
    for (const Case& c : {Case{{0, 0, ""}, std::nullopt},
                          Case{{1, 0, "calibration section 3 of 10 failed: time-out"},
                               std::string("calibration section 3 of 10 failed: time-out")},
                          Case{{1, 0, ""}, std::nullopt}}) {
        // A new worker for each case, so that the outcome of the case before cannot answer for
        // this one.
        Worker worker(context(), std::nullopt, std::string("@5MHz_QCM"), 501,
                      SourceType::calibration);
        worker.reset_buffers(501);
        EXPECT_FALSE(worker.calibration_failure()) << "nothing before the outcome";
        ParserProcess(worker.channels()).add_outcome(c.outcome);
        worker.drain();
        EXPECT_EQ(worker.calibration_failure(), c.failure) << c.outcome.reason;
    }
}

TEST_F(WorkerTest, RowsBeforeTheClockStartsCarryZeroAndTheFirstNumberStartsIt) {
    Worker worker{context()};
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    run.add_sweep({}, {}, Sample{1, 4995001.0, 3.4e-4, std::nan("")});
    run.add_sweep({}, {}, Sample{2, 4995001.0, 3.4e-4, std::nan("")});
    run.add_sweep({}, {}, Sample{3, 4995001.0, 3.4e-4, 25.004});
    {
        ConsoleCapture console;  // the new-file announcement is not under test here
        EXPECT_EQ(worker.drain(), 3u);
    }
    const auto lines = csv_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r");
    // The log rounds the temperature, so 25.004 is written as 25.0, while a NaN is written out as
    // nan instead of leaving the field empty.
    const std::vector<std::string> temperatures = {"nan", "nan", "25.0"};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = split(lines[i], ',');
        ASSERT_EQ(fields.size(), 6u) << lines[i];
        // Relative time counts from the first sample whose temperature is a number. The two NaN
        // rows come before that and carry 0.0; the third row starts the clock, so its own elapsed
        // time is 0.0 too.
        EXPECT_EQ(fields[2], "0.0") << lines[i];
        EXPECT_EQ(fields[3], temperatures[i - 1]);
        EXPECT_EQ(fields[4], "4995001.0");
        EXPECT_EQ(fields[5], "0.00034\r");
    }
}

// However many samples one tick finds waiting, every row is written from its own sample,
// and every sample reaches the histories.
TEST_F(WorkerTest, EverySampleOfADrainIsARowOfItsOwnValues) {
    // Of the 14 samples, batches of 1, 2 and 7 come out even, but batches of 3 leave a last drain
    // with two. That is why the inner loop also tests published against samples.
    for (int per_drain : {1, 2, 3, 7}) {
        SCOPED_TRACE(per_drain);
        // A new directory for each batch size keeps the rows of one round out of the line count of
        // the next.
        testsupport::TempDir fresh(true);
        fs::create_directories(Constants::csv_export_path);
        Worker worker{context()};
        worker.reset_buffers(501);
        ParserProcess run(worker.channels());
        ConsoleCapture console;
        const int samples = 14;
        int published = 0;
        std::size_t drained = 0;
        while (published < samples) {
            for (int i = 0; i < per_drain && published < samples; ++i, ++published) {
                // A warm-up-like sweep without a sample between the samples changes nothing.
                run.add_sweep({double(published)}, {}, std::nullopt);
                // All four values are derived from the sample's number: sample 2 has stamp 1002,
                // frequency 4995002.0, dissipation 1e-5 * 3 and temperature 22.0. A row put
                // together from two samples would therefore show a mismatch.
                run.add_sweep({double(published)}, {},
                              Sample{1000 + published, 4995000.0 + published,
                                     1e-5 * (published + 1), 20.0 + published});
            }
            drained += worker.drain();
        }
        // The return value counts samples, not sweeps: 28 sweeps were queued and half of them
        // carry no sample.
        EXPECT_EQ(drained, std::size_t(samples));

        const auto lines = csv_lines();
        ASSERT_EQ(lines.size(), std::size_t(samples) + 1);
        for (int k = 0; k < samples; ++k) {
            const auto fields = split(lines[std::size_t(k) + 1], ',');
            ASSERT_EQ(fields.size(), 6u);
            EXPECT_EQ(fields[3], NumberFormat::round_trip(20.0 + k)) << "row " << k;
            EXPECT_EQ(fields[4], NumberFormat::round_trip(4995000.0 + k)) << "row " << k;
            // The fields are compared as text, so the expected number is computed with the same
            // expression as the sample. Another way of reaching the value could differ in its last
            // bit and print differently.
            EXPECT_EQ(fields[5], NumberFormat::round_trip(1e-5 * (k + 1)) + "\r") << "row " << k;
        }
        const auto frequencies = worker.get_d1_buffer();
        const auto times = worker.get_t2_buffer();
        for (int k = 0; k < samples; ++k) {
            // Index 0 holds the last sample, 4995013.0, and index 13 the first, 4995000.0. Index
            // 14 has not been written and must still be NaN.
            EXPECT_EQ(frequencies[std::size_t(k)], 4995000.0 + (samples - 1 - k));
            EXPECT_EQ(times[std::size_t(k)], 1000.0 + (samples - 1 - k));
        }
        EXPECT_TRUE(std::isnan(frequencies[std::size_t(samples)]));
    }
}

TEST_F(WorkerTest, PeakFileDamageIsToldApartFromNoCalibration) {
    struct Case {
        const char* label;
        std::optional<std::string> contents;  // none: no file
        std::optional<std::string> damage;
    };
    const std::string path = Constants::cvs_peakfrequencies_path();
    // SetUp() makes only the log directory; the peak file has a directory of its own.
    fs::create_directories(Constants::csv_calibration_export_path);
    for (const Case& c :
         {Case{"missing", std::nullopt, std::nullopt},
          Case{"readable", std::string("4.995e6 4.995e6\n1.4985e7 1.4985e7\n"), std::nullopt},
          Case{"short_row", std::string("1 2\n3 4\n5\n"),
               path + ": line 3: expected 2 fields, found 1"},
          Case{"nan", std::string("4.995e6 4.995e6\nnan 1.4985e7\n"),
               path + ": line 2: not a finite number: \"nan\""},
          Case{"infinity", std::string("4.995e6 inf\n1.4985e7 1.4985e7\n"),
               path + ": line 1: not a finite number: \"inf\""}}) {
        // remove() on a file that does not exist returns false and does not throw, so the first
        // case can run it too.
        fs::remove(path);
        if (c.contents) testsupport::write_file(path, *c.contents);
        // No value covers both a readable file and a missing one, so a caller must check for the
        // file separately. Damage names the path, the line counted from 1, and what was found
        // there.
        EXPECT_EQ(Worker::peak_file_damage(), c.damage) << c.label;
    }
}

TEST_F(WorkerTest, ResetBuffersKeepsTheSweepIndex) {
    Worker worker{context()};
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    run.add_sweep(std::vector<double>(501, 1.0), std::vector<double>(501, 1.0),
                  Sample{1, 4995001.0, 3.4e-4, 25.0});
    run.add_status({1, 1, 77, 5});
    {
        ConsoleCapture console;
        worker.drain();
    }

    worker.reset_buffers(300);
    // Only the sweep index, 77, survives the reset. The cut-off flags and the error count go back
    // to 0, and the histories below are emptied but keep their length.
    EXPECT_EQ(worker.get_ser_error(), (std::array<std::int64_t, 4>{0, 0, 77, 0}));
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(300, 0.0));
    EXPECT_TRUE(std::isnan(worker.get_d1_buffer()[0]));
    EXPECT_EQ(worker.get_d1_buffer().size(), 16363u);
}

TEST_F(WorkerTest, ARowThatCannotBeWrittenIsReportedOnceAndLaterRowsAreKept) {
    fs::remove_all(Constants::csv_export_path);  // logged_data removed while running
    Worker worker{context()};
    worker.reset_buffers(501);
    ParserProcess run(worker.channels());
    for (int i = 0; i < 3; ++i) run.add_sweep({}, {}, Sample{i, 4995000.0, 3e-4, 25.0});
    ConsoleCapture console;
    EXPECT_NO_THROW(worker.consume_queue5());
    const std::string text = console.text();
    const std::string warning = " Warning: cannot write the measurement log";
    const auto first = text.find(warning);
    // This has to be an ASSERT: if the warning were missing, first + 1 would wrap from npos to 0
    // and the next search would start from the beginning.
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;

    fs::create_directories(Constants::csv_export_path);
    run.add_sweep({}, {}, Sample{4, 4995000.0, 3e-4, 25.0});
    worker.consume_queue5();
    // The three rows that failed are dropped, not held for another try; with them the file would
    // have five lines.
    EXPECT_EQ(csv_lines().size(), 2u);  // header and the row after the directory returned
}

TEST_F(WorkerTest, PortListsWithTheirConsoleLine) {
    struct Case {
        std::vector<std::string> ports;
        const char* line;
    };
    for (const Case& c : {Case{{}, " Port connected: []\n"},
                          Case{{"/dev/ttyACM0"}, " Port connected: ['/dev/ttyACM0']\n"},
                          Case{{"a", "b"}, " Port connected: ['a', 'b']\n"}}) {
        ports = c.ports;
        for (SourceType source : {SourceType::serial, SourceType::calibration}) {
            ConsoleCapture console;
            // A list without ports is still an answer: the result holds an empty vector. That
            // differs from holding no value, which is the answer for an unknown source.
            EXPECT_EQ(Worker::get_source_ports(context(), source), c.ports);
            EXPECT_EQ(console.text(), c.line);
        }
    }
}

TEST_F(WorkerTest, UnknownSourcesAnswerNone) {
    ConsoleCapture console;
    EXPECT_FALSE(Worker::get_source_ports(context(), SourceType::SocketClient));
    EXPECT_FALSE(Worker::get_source_ports(context(), static_cast<SourceType>(7)));
    EXPECT_FALSE(Worker::get_source_speeds(SourceType::SocketClient));
    // The two port queries each print a warning, while the speed query words its line differently,
    // without "Warning:".
    EXPECT_EQ(console.text(),
              " Warning: unknown source selected\n Warning: unknown source selected\n"
              " Unknown source selected\n");
}

TEST_F(WorkerTest, CrystalChoicesForCalibration) {
    // Vector equality includes the order, so the 10 MHz crystal has to come first.
    EXPECT_EQ(Worker::get_source_speeds(SourceType::calibration),
              (std::vector<std::string>{"@10MHz_QCM", "@5MHz_QCM"}));
}

TEST_F(WorkerTest, StartWithAnEmptyPortIsRefused) {
    fs::create_directories(Constants::csv_calibration_export_path);
    // With a complete peak file in place and PORT-A listed, the empty port name is what start()
    // has left to refuse.
    testsupport::write_file(Constants::cvs_peakfrequencies_path(),
                            "4.995e6 4.995e6\n1.4985e7 1.4985e7\n2.4975e7 2.4975e7\n"
                            "3.4965e7 3.4965e7\n4.4955e7 4.4955e7\n");
    ports = {"PORT-A"};
    Worker worker(context(), std::string(""), std::string("4995000.0"));
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    EXPECT_EQ(console.text(), " Warning: port is not available\n");
    EXPECT_FALSE(worker.is_running());
    EXPECT_EQ(worker.get_value1_buffer(), std::vector<double>(501, 0.0));
    // A refused start is no START: no marker, and none can be added.
    EXPECT_FALSE(worker.add_marker("buffer in"));
    EXPECT_TRUE(worker.markers().empty());
    EXPECT_FALSE(fs::exists(MarkerLog::file_path()));
}

// A run whose thread ends before its port is open (no calibration to read, or a port that
// cannot be opened: this one has no device) never began: neither its markers nor its
// combined description are on file, whatever the windows do afterwards.
TEST_F(WorkerTest, ARunThatEndsBeforeItsPortOpensLeavesNoFiles) {
    fs::create_directories(Constants::csv_calibration_export_path);
    testsupport::write_file(Constants::cvs_peakfrequencies_path(),
                            "4.995e6 4.995e6\n1.4985e7 1.4985e7\n2.4975e7 2.4975e7\n"
                            "3.4965e7 3.4965e7\n4.4955e7 4.4955e7\n");
    ports = {"PORT-A"};
    // In the first case the calibration file is absent, and that is reported although the port
    // could not be opened either: the calibration is read first. The other two cases have the file
    // and fail at the port, once without tracked rows and once with two.
    const struct {
        bool calibrated;
        std::vector<int> rows;
        const char* failure;
    } cases[] = {
        {false, {}, "cannot read the calibration"},
        {true, {}, "cannot open port PORT-A"},
        {true, {0, 1}, "cannot open port PORT-A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure + std::string(" ") + std::to_string(c.rows.size()));
        std::string calibration;
        // Writes 21 lines from 4.9 MHz to 5.1 MHz in steps of 10 kHz, a range that contains the
        // 4995000 Hz peak being measured.
        for (int i = 0; i <= 20; ++i)
            calibration +=
                std::to_string(4.9e6 + 1e4 * i) + " " + std::to_string(1.0 + 0.01 * i) + " 0.0\n";
        const std::string calibration_path = OvertoneTables::calibration_path_for(5);
        if (c.calibrated)
            testsupport::write_file(calibration_path, calibration);
        else
            fs::remove(calibration_path);
        Worker worker(context(), std::string("PORT-A"), std::string("4995000.0"));
        worker.set_tracked_rows(c.rows);
        ConsoleCapture console;
        // start() itself succeeds here. The failure happens later in the run's thread, so it is
        // read from run_failure() and not from this return value.
        ASSERT_TRUE(worker.start());
        // Waits at most 5000 sleeps of 1 ms, roughly five seconds, so that a run that does not end
        // fails the assertion below.
        for (int i = 0; i < 5000 && worker.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(worker.is_running());
        // The file checks come after both drain() and stop(), so a file written late by either of
        // them would be noticed.
        worker.drain();
        worker.stop();
        ASSERT_TRUE(worker.run_failure());
        // rfind() with position 0 can match only at the start of the text, which makes this a
        // prefix test. What follows the prefix is left open.
        EXPECT_EQ(worker.run_failure()->rfind(c.failure, 0), 0u) << *worker.run_failure();
        EXPECT_FALSE(fs::exists(MarkerLog::file_path()));
        // The worker has a path for the combined log even though the run never began, so having a
        // path does not mean that the file exists.
        ASSERT_TRUE(worker.combined_log_path());
        EXPECT_FALSE(fs::exists(*worker.combined_log_path()));
        const std::string json = *worker.combined_log_path();
        // Replaces the three-letter extension with json: the description has the same name as the
        // log and lies beside it.
        EXPECT_FALSE(fs::exists(json.substr(0, json.size() - 3) + "json"));
    }
}

TEST_F(WorkerTest, StartWithoutAPeakFileIsRefusedWithTheFileNamed) {
    ports = {"PORT-A"};
    Worker worker(context(), std::string("PORT-A"), std::string("4995000.0"));
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    const std::string text = console.text();
    EXPECT_EQ(text.rfind(" Warning: cannot read the peak frequencies", 0), 0u) << text;
    EXPECT_NE(text.find(Constants::cvs_peakfrequencies_path()), std::string::npos) << text;
    ASSERT_TRUE(worker.run_failure());
    // The path must be in run_failure() as well as on the console, so that a caller who reads only
    // the failure still learns which file is meant.
    EXPECT_NE(worker.run_failure()->find(Constants::cvs_peakfrequencies_path()), std::string::npos);
    EXPECT_FALSE(worker.is_running());
}

TEST_F(WorkerTest, StartWithANonFinitePeakIsRefusedWithFileAndLine) {
    fs::create_directories(Constants::csv_calibration_export_path);
    // Only the fifth row is bad, and the requested peak, 4995000.0, is in the first. The start is
    // refused all the same, so one bad row rules out the whole file.
    testsupport::write_file(Constants::cvs_peakfrequencies_path(),
                            "4.995e6 4.995e6\n1.4985e7 1.4985e7\n2.4975e7 2.4975e7\n"
                            "3.4965e7 3.4965e7\n-inf 4.4955e7\n");
    ports = {"PORT-A"};
    Worker worker(context(), std::string("PORT-A"), std::string("4995000.0"));
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    // The wording is the same as that of peak_file_damage(): path, line number, then the offending
    // text in quotes.
    const std::string where =
        Constants::cvs_peakfrequencies_path() + ": line 5: not a finite number: \"-inf\"";
    EXPECT_NE(console.text().find(where), std::string::npos) << console.text();
    ASSERT_TRUE(worker.run_failure());
    EXPECT_NE(worker.run_failure()->find(where), std::string::npos);
    EXPECT_FALSE(worker.is_running());
}

TEST_F(WorkerTest, CalibrationWithAnUnknownCrystalIsRefused) {
    ports = {"PORT-A"};
    Worker worker(context(), std::string("PORT-A"), std::string("@7MHz_QCM"), 501,
                  SourceType::calibration);
    ConsoleCapture console;
    EXPECT_FALSE(worker.start());
    // PORT-A is in the list, yet the port line is printed too. It follows the crystal warning
    // here, so that line alone does not mean that the port is missing.
    EXPECT_EQ(console.text(),
              " Warning: unknown quartz crystal sensor: @7MHz_QCM\n"
              " Warning: port is not available\n");
}

TEST_F(WorkerTest, StopPrintsItsTwoLinesWithoutARun) {
    Worker worker{context()};
    ConsoleCapture console;
    // stop() may be called on a worker that was never started; an exception from it would fail
    // this test.
    worker.stop();
    EXPECT_EQ(console.text(), " Running processes stopped...\n Processes finished\n");
    EXPECT_TRUE(worker.markers().empty()) << "no STOP without a START";
}

}  // namespace
