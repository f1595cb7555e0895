// Re-analysis of a recording made here from the simulated K-5's replies: the order in
// which sweeps are committed, whatever the number of threads that process them.
#include "core/reanalysis.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/localClock.h"
#include "link/rawRecording.h"
#include "processors/calibrationProcess.h"
#include "processors/recordedPlan.h"
#include "processors/serialProcess.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kExchanges = 130;

// A calibration of the simulated crystal in the working directory, and a recording of
// its replies to the fundamental's sweep, one of them cut short.
void make_recording(const fs::path& raw) {
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    auto instrument = std::make_shared<SimulatedInstrument>(settings);
    RunContext context;
    context.links.add(std::make_shared<SimulatedPorts>(instrument));
    CalibrationProcess calibration{ParserProcess(std::make_shared<ChannelSet>()), context};
    ASSERT_TRUE(calibration.open(SimulatedLink::port_name, std::string("@5MHz_QCM")));
    calibration.start();
    while (calibration.is_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    const SweepPlan plan = SweepPlan::for_resonance(peaks, 0, Constants::argument_default_samples);
    RawRecording recording(raw.string());
    recording.begin_run(RecordedPlan::measurement({plan}, Constants::environment, "SIM", peaks));
    for (std::size_t i = 0; i < kExchanges; ++i) {
        std::string reply = instrument->reply_to(plan.command()).bytes;
        if (i == 77) reply.resize(reply.size() / 2);  // a failed exchange
        recording.record(plan.command(), reply,
                         ExchangeTimes{1797340000000000 + static_cast<std::int64_t>(i) * 200123,
                                       static_cast<std::int64_t>(i)});
    }
}

std::string log_of(const ReanalysisOutcome& outcome) {
    if (outcome.logs.size() != 1) return "no single log";
    return testsupport::read_file(outcome.logs.front());
}

}  // namespace

TEST(Reanalysis, RowsAreTheSameOnOneThreadOrSeveral) {
    testsupport::TempDir dir(true);
    std::ostringstream quiet;
    Console::set_stream(&quiet);
    make_recording("raw");
    Console::set_stream(nullptr);
    ASSERT_FALSE(HasFatalFailure());

    std::string first;
    for (unsigned threads : {1u, 2u, 3u}) {
        ReanalysisOptions options;
        options.recording = "raw";
        options.output_root = "out" + std::to_string(threads);
        options.threads = threads;
        std::uint64_t last_progress = 0;
        options.progress = [&last_progress](std::uint64_t done, std::uint64_t total) {
            EXPECT_EQ(done, last_progress + 1);
            EXPECT_EQ(total, kExchanges);
            last_progress = done;
        };
        Console::set_stream(&quiet);
        const ReanalysisOutcome outcome = Reanalysis::run(options);
        Console::set_stream(nullptr);
        EXPECT_EQ(outcome.exchanges, kExchanges);
        // Every exchange after the 50-sweep warm-up but the failed one gives a row.
        EXPECT_EQ(outcome.rows, kExchanges - 50 - 1) << threads;
        const std::string log = log_of(outcome);
        if (first.empty())
            first = log;
        else
            EXPECT_EQ(log, first) << threads << " threads";
    }
}

// A recording of several resonances made before manifests kept the run's START stamp and
// before bands followed the resonances (each resonance swept over its table band): the
// combined log is named after the first exchange's time, which is read before the run's
// exchanges are read from their start.
TEST(Reanalysis, ARecordingOfSeveralTableBandsWithoutItsStartStampIsReanalysed) {
    testsupport::TempDir dir(true);
    std::ostringstream quiet;
    Console::set_stream(&quiet);
    make_recording("unused");
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    std::vector<SweepPlan> plans;
    for (int row : {0, 1})
        plans.push_back(SweepPlan::for_resonance(peaks, row, Constants::argument_default_samples));
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    SimulatedInstrument instrument(settings);
    {
        RawRecording recording("raw");
        RunDescription run = RecordedPlan::measurement(plans, 2, "SIM", peaks);
        run.manifest.sweep_window.clear();
        recording.begin_run(run);
        for (std::int64_t i = 0; i < 12; ++i) {
            const std::string command = plans[std::size_t(i % 2)].command();
            recording.record(command, instrument.reply_to(command).bytes,
                             ExchangeTimes{1797340000000000 + i * 200123, i});
        }
    }
    ReanalysisOptions options;
    options.recording = "raw";
    options.output_root = "out";
    const ReanalysisOutcome outcome = Reanalysis::run(options);
    Console::set_stream(nullptr);
    EXPECT_EQ(outcome.exchanges, 12u);
    EXPECT_EQ(outcome.logs.size(), 2u);
    EXPECT_THAT(outcome.combined_log,
                ::testing::EndsWith(outcome.manifest.start_stamp + "_" +
                                    Constants::format_start_stamp(
                                        LocalClock::from_as_if_utc_us(1797340000000000).tm) +
                                    "_overtones.csv"));
}
