// Replies spoilt on the wire, through the real serial path: the simulated K-5 served on a
// pseudo-terminal in this process and read by the QtSerialPort link. A stray "s" before,
// inside or after a reply, random bytes, a short, a long or an "s"-only reply, in the
// warm-up, in the monitoring, in calibration sections, with one and with several
// resonances. Whatever arrives, every row written must be exactly what the processing
// makes of the device's clean replies with the spoilt exchanges left out, the spoilt
// exchanges are counted, and the run is back in step by the next sweep.
#include "common/console.h"
#include "common/constants.h"
#include "common/fileStorage.h"
#include "link/exchangeRecorder.h"
#include "link/qtSerialLink.h"
#include "processors/calibrationProcess.h"
#include "processors/measurementSequence.h"
#include "processors/serialProcess.h"
#include "protocol/sweepReply.h"
#include "simulator/ptyDeviceServer.h"
#include "test_runs_support.h"

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <thread>

namespace {

using namespace runs;

const std::string value_warning = " WARNING (ValueError): convert raw to float failed\r";

// Every exchange of a run as the link saw it, in order.
struct Exchange {
    std::string command, reply;
    std::int64_t stamp_us = 0;
};

class ExchangeList : public ExchangeRecorder {
  public:
    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes& times) override {
        std::lock_guard<std::mutex> lock(mutex_);
        exchanges_.push_back({command, reply_bytes, times.stamp_us});
    }
    std::vector<Exchange> exchanges() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exchanges_;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return exchanges_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Exchange> exchanges_;
};

InstrumentSettings device_settings() {
    InstrumentSettings settings = zero_delay_settings();
    settings.seed = 11;
    return settings;
}

// The simulated K-5 on a pseudo-terminal, served by a thread of this test; the run context
// offers only that terminal, opened by the Qt serial link, and records every exchange. The
// link runs on the acquisition thread as in the program, which has its application object.
class PtyDevice {
  public:
    PtyDevice()
        : app_(QCoreApplication::instance() ? nullptr : make_app()),
          instrument(std::make_shared<SimulatedInstrument>(device_settings())),
          server_(*instrument),
          path_(server_.open()),
          thread_([this] { server_.serve(stop_); }) {}
    ~PtyDevice() {
        stop_ = true;
        thread_.join();
    }
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    const std::string& port() const { return path_; }
    RunContext context() const {
        RunContext context;
        context.links.add(std::make_shared<testsupport::TestPorts>(
            [p = path_] { return std::vector<std::string>{p}; },
            [](const PortSettings& settings) { return std::make_unique<QtSerialLink>(settings); }));
        context.recorders.add(exchanges);
        return context;
    }

  private:
    static std::unique_ptr<QCoreApplication> make_app() {
        static int argc = 1;
        static char program[] = "test_integration";
        static char* argv[] = {program, nullptr};
        return std::make_unique<QCoreApplication>(argc, argv);
    }

    std::unique_ptr<QCoreApplication> app_;

  public:
    std::shared_ptr<SimulatedInstrument> instrument;
    std::shared_ptr<ExchangeList> exchanges = std::make_shared<ExchangeList>();

  private:
    PtyDeviceServer server_;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What the device would have answered to the same commands had nothing spoilt them: the
// same crystal, clock and noise, asked afresh.
std::vector<std::string> clean_replies(const std::vector<Exchange>& exchanges) {
    SimulatedInstrument clean(device_settings());
    std::vector<std::string> replies;
    for (const Exchange& e : exchanges) {
        std::string line = e.command;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        replies.push_back(clean.reply_to(line).bytes);
    }
    return replies;
}

// Which exchanges received something else than the clean reply.
std::vector<std::size_t> spoilt_exchanges(const std::vector<Exchange>& exchanges,
                                          const std::vector<std::string>& clean) {
    std::vector<std::size_t> spoilt;
    for (std::size_t n = 0; n < exchanges.size(); ++n)
        if (exchanges[n].reply != clean[n]) spoilt.push_back(n);
    return spoilt;
}

// Temperature, frequency and dissipation of a measurement-log row as the log writes them.
std::vector<std::string> row_values(double temperature, double frequency, double dissipation) {
    std::string row = FileStorage::csv_row(LocalTime{}, 0.0, temperature, frequency, dissipation);
    while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
    const std::vector<std::string> fields = split(row, ',');
    return {fields.begin() + 3, fields.end()};
}

std::vector<std::vector<std::string>> logged_values(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = split(line, ',');
        rows.push_back({fields.begin() + 3, fields.end()});
    }
    return rows;
}

fs::path log_path(const std::string& name) {
    return fs::path(Constants::csv_export_path) / (Constants::csv_filename() + "_" + name + ".csv");
}

void install_calibration() {
    fs::create_directories(Constants::csv_calibration_export_path);
    testsupport::write_file(Constants::cvs_peakfrequencies_path(), simulated_calibration().peaks);
    testsupport::write_file(Constants::csv_calibration_path(), simulated_calibration().calibration);
    make_log_directory();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct FramingCase {
    const char* label;
    ReplyFault fault;
    std::vector<int> rows;  // peak-file rows tracked; one: the single-resonance run
    std::size_t average;
    int spoilt_reply;  // 0-based number of the reply the device spoils
    // How the spoilt exchange is counted: an exchange failure (channel 6), a conversion
    // failure (not counted), or either, as the damage falls.
    enum class Counted { yes, no, either } counted = Counted::yes;
    // A stray byte after a whole reply may arrive in a later read, after the reply was
    // taken whole; it must then be dropped before the next command.
    bool may_pass = false;
};

class FramingFault : public ::testing::TestWithParam<FramingCase> {
  protected:
    void SetUp() override {
        simulated_calibration();  // before the test directory becomes the working one
        dir = std::make_unique<testsupport::TempDir>(true);
        install_calibration();
    }
    void TearDown() override { dir.reset(); }
    std::unique_ptr<testsupport::TempDir> dir;
};

TEST_P(FramingFault, EveryRowIsTheCleanRepliesAndTheRunRecoversAtOnce) {
    const FramingCase& c = GetParam();
    PtyDevice device;
    device.instrument->set_reply_fault(c.fault, 1, c.spoilt_reply);
    const std::size_t wanted = static_cast<std::size_t>(c.spoilt_reply) + 3 * c.rows.size() + 2;

    Worker worker(device.context(), device.port(), SerialProcess::get_speeds().back());
    worker.set_tracked_rows(c.rows);
    worker.set_average(c.average);
    ConsoleCapture console;
    ASSERT_TRUE(worker.start());
    ASSERT_TRUE(drive_until(
        worker, [&] { return device.exchanges->size() >= wanted || !worker.is_running(); }));
    worker.stop();
    Worker::join_all_runs();
    worker.drain();
    ASSERT_FALSE(worker.run_failure()) << *worker.run_failure();

    std::vector<Exchange> exchanges = device.exchanges->exchanges();
    ASSERT_GE(exchanges.size(), wanted);
    // The exchange STOP cut short was abandoned by the run, neither counted nor processed.
    const std::string& last = exchanges.back().reply;
    if (last.empty() || last.back() != 's') exchanges.pop_back();
    const std::vector<std::string> clean = clean_replies(exchanges);
    const std::vector<std::size_t> spoilt = spoilt_exchanges(exchanges, clean);
    const std::size_t at = static_cast<std::size_t>(c.spoilt_reply);

    // The spoilt reply costs its own sweep and at most the next one; the rest are whole.
    if (!c.may_pass) {
        EXPECT_TRUE(!spoilt.empty() && spoilt.front() == at);
    }
    for (std::size_t n : spoilt) {
        EXPECT_TRUE(n == at || n == at + 1) << "exchange " << n;
    }
    EXPECT_EQ(occurrences(console.text(), value_warning), spoilt.size()) << "one warning each";
    const long usb_errors = worker.get_ser_error()[3];
    switch (c.counted) {
        case FramingCase::Counted::yes:
            EXPECT_EQ(usb_errors, static_cast<long>(spoilt.size()));
            break;
        case FramingCase::Counted::no:
            EXPECT_EQ(usb_errors, 0);
            break;
        case FramingCase::Counted::either:
            EXPECT_LE(usb_errors, static_cast<long>(spoilt.size()));
            break;
    }

    // The recomputation: the clean replies, each processed as a run processes a whole
    // sweep, the spoilt ones as failed exchanges, with the times the run took them.
    std::vector<int> rows = c.rows;
    std::sort(rows.begin(), rows.end());
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    std::vector<ResonanceTrack> tracks;
    // Several overtones are swept over bands that follow them, as the run does: the same
    // sweeps must move the bands the same way.
    std::optional<SweepLimits> following;
    if (rows.size() > 1)
        following = SerialProcess::limits_of(SerialProcess::load_calibration_file().frequency);
    for (int row : rows)
        tracks.emplace_back(SweepPlan::for_resonance(peaks, row, 501), c.average, following);
    MeasurementSequence sequence(SerialProcess::baseline_coeffs(), std::move(tracks));
    std::map<std::size_t, std::vector<std::vector<std::string>>> expected;
    for (std::size_t n = 0; n < exchanges.size(); ++n) {
        const std::size_t track = sequence.next();
        ASSERT_EQ(exchanges[n].command, sequence.command(track)) << n;
        ConvertedSweep sweep = SweepReply::convert(clean[n], 501, true);
        ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
        if (std::find(spoilt.begin(), spoilt.end(), n) != spoilt.end())
            sweep.status = ExchangeStatus::exchange_failure;
        sweep.timestamp = exchanges[n].stamp_us;
        const SequenceStep step = sequence.commit(sequence.process(track, std::move(sweep)));
        if (step.published && step.published->sample) {
            const Sample& s = *step.published->sample;
            expected[track].push_back(row_values(s.temperature, s.frequency, s.dissipation));
        }
    }

    ASSERT_EQ(worker.tracked().size(), rows.size());
    std::size_t rows_written = 0;
    for (std::size_t t = 0; t < rows.size(); ++t) {
        SCOPED_TRACE(worker.tracked()[t].name);
        const auto logged = logged_values(log_path(worker.tracked()[t].name));
        rows_written += logged.size();
        EXPECT_EQ(logged, expected[t]);
        for (const auto& row : logged)
            for (const std::string& value : row) EXPECT_NE(value, "nan");
    }
    EXPECT_GE(rows_written, 2u) << "rows after the fault as well";
}

using Counted = FramingCase::Counted;

INSTANTIATE_TEST_SUITE_P(
    Pty, FramingFault,
    ::testing::Values(
        FramingCase{"stray_s_before_in_warm_up", ReplyFault::stray_s_before, {0}, 3, 1},
        FramingCase{"stray_s_before_monitoring", ReplyFault::stray_s_before, {0}, 2, 4},
        FramingCase{"stray_s_inside", ReplyFault::stray_s_inside, {0}, 2, 4},
        FramingCase{"stray_s_after", ReplyFault::stray_s_after, {0}, 2, 3, Counted::yes, true},
        FramingCase{"random_bytes", ReplyFault::random_bytes, {0}, 2, 4, Counted::either},
        FramingCase{"short_reply", ReplyFault::short_reply, {0}, 2, 4},
        FramingCase{"long_reply", ReplyFault::too_many_lines, {0}, 2, 4},
        FramingCase{"s_only", ReplyFault::only_s, {0}, 3, 0},
        FramingCase{
            "overtones_stray_s_before_in_warm_up", ReplyFault::stray_s_before, {0, 1, 2}, 2, 2},
        FramingCase{"overtones_stray_s_inside", ReplyFault::stray_s_inside, {0, 1, 2}, 1, 4},
        FramingCase{"overtones_stray_s_after",
                    ReplyFault::stray_s_after,
                    {0, 1, 2},
                    1,
                    4,
                    Counted::yes,
                    true},
        FramingCase{
            "overtones_random_bytes", ReplyFault::random_bytes, {0, 1, 2}, 1, 5, Counted::either},
        FramingCase{"overtones_short_reply", ReplyFault::short_reply, {0, 1, 2}, 1, 3},
        FramingCase{"overtones_s_only", ReplyFault::only_s, {0, 1, 2}, 1, 4}),
    [](const auto& p) { return std::string(p.param.label); });

// A calibration whose device spoils sections: each spoilt section is asked for again (the
// retry on the console), and the calibration file holds exactly the clean sections.
struct SectionCase {
    const char* label;
    ReplyFault fault;
    int spoilt_reply;  // 0-based
    int spoilt_count;  // consecutive replies spoilt
    bool succeeds;
};

class FramingSection : public ::testing::TestWithParam<SectionCase> {
  protected:
    testsupport::TempDir dir{true};
};

TEST_P(FramingSection, SpoiltSectionsAreAskedForAgainOrTheCalibrationFails) {
    const SectionCase& c = GetParam();
    PtyDevice device;
    device.instrument->set_reply_fault(c.fault, c.spoilt_count, c.spoilt_reply);
    fs::create_directories(Constants::csv_calibration_export_path);

    auto channels = std::make_shared<ChannelSet>();
    CalibrationProcess process{ParserProcess(channels), device.context()};
    ConsoleCapture console;
    ASSERT_TRUE(process.open(device.port(), std::string("@5MHz_QCM")));
    process.start();
    ASSERT_TRUE(wait_until([&] { return !process.is_alive(); })) << "the scan hangs";
    const std::string out = console.text();
    const std::vector<CalibrationOutcome> outcome = drain(channels->outcome);
    ASSERT_EQ(outcome.size(), 1u);

    const std::vector<Exchange> exchanges = device.exchanges->exchanges();
    const std::vector<std::string> clean = clean_replies(exchanges);
    const std::vector<std::size_t> spoilt = spoilt_exchanges(exchanges, clean);
    ASSERT_FALSE(spoilt.empty());
    EXPECT_EQ(spoilt.front(), static_cast<std::size_t>(c.spoilt_reply));
    const std::string section = std::to_string(c.spoilt_reply + 1) + "/10 failed: ";
    EXPECT_NE(out.find(" WARNING: signal section #" + section), std::string::npos) << out;
    EXPECT_NE(out.find("; trying again (2/3)\n"), std::string::npos) << out;

    if (!c.succeeds) {
        EXPECT_EQ(outcome[0].error, 1);
        EXPECT_EQ(
            outcome[0].reason.rfind(
                "calibration section " + std::to_string(c.spoilt_reply + 1) + " of 10 failed: ", 0),
            0u)
            << outcome[0].reason;
        EXPECT_NE(outcome[0].reason.find("(3 tries)"), std::string::npos) << outcome[0].reason;
        EXPECT_EQ(exchanges.size(), static_cast<std::size_t>(c.spoilt_reply + 3));
        EXPECT_TRUE(fs::is_empty(Constants::csv_calibration_export_path)) << "nothing is stored";
        return;
    }
    EXPECT_EQ(outcome[0].error, 0) << outcome[0].reason;
    EXPECT_EQ(spoilt.size(), static_cast<std::size_t>(c.spoilt_count));
    EXPECT_EQ(exchanges.size(), 10u + spoilt.size());

    // The sections joined from the clean replies of the exchanges that were taken.
    std::vector<double> amplitude, phase;
    for (std::size_t n = 0; n < exchanges.size(); ++n) {
        if (std::find(spoilt.begin(), spoilt.end(), n) != spoilt.end()) continue;
        const ConvertedSweep s = SweepReply::convert(clean[n], 5001, false);
        ASSERT_EQ(s.status, ExchangeStatus::ok) << s.reason;
        const std::size_t first = amplitude.empty() ? 0 : 1;
        amplitude.insert(amplitude.end(), s.amplitude.begin() + first, s.amplitude.end());
        phase.insert(phase.end(), s.phase.begin() + first, s.phase.end());
    }
    const auto table = testsupport::read_table(Constants::csv_calibration_path());
    ASSERT_EQ(testsupport::column(table, 1), amplitude);
    ASSERT_EQ(testsupport::column(table, 2), phase);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, FramingSection,
    ::testing::Values(
        SectionCase{"stray_s_before_a_section", ReplyFault::stray_s_before, 3, 1, true},
        SectionCase{"short_section", ReplyFault::short_reply, 0, 1, true},
        SectionCase{"s_only_twice", ReplyFault::only_s, 9, 2, true},
        SectionCase{"random_bytes_in_a_section", ReplyFault::random_bytes, 5, 1, true},
        SectionCase{"stray_s_inside_every_try", ReplyFault::stray_s_inside, 2, 3, false}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
