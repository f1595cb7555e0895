// The raw recording of exchanges and the replay link that answers from it.
#include "link/replayLink.h"

#include "common/console.h"
#include "link/exchangeRecorders.h"
#include "link/rawRecording.h"
#include "link/replayPorts.h"
#include "processors/sweepExchange.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The 501 samples belong to the band in kSweep: from 4989500 to 4997500 in steps of 16 Hz is 8000
// / 16 = 500 steps, so 501 points with both ends. Change the two together.
ExchangeOptions measurement_options() {
    ExchangeOptions o;
    o.samples = 501;
    o.read_temperature = true;
    o.timeout_ms = 5000;
    return o;
}

// The fields are start, stop and step, ended by a newline. The recorded bytes include that
// newline, so the replay meets the same command that was saved.
const std::string kSweep = "4989500.0;4997500.0;16\n";
// It has 501 points as well, 10000 / 20 = 500 steps, so it differs from kSweep in its band and not
// in its length.
const std::string kOtherSweep = "9994500.0;10004500.0;20\n";

// A recording written pair by pair, as the recorder writes it.
void write_recording(const fs::path& dir,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The constructor throws on a directory that already holds exchange files, so this helper can
    // be called once per directory. The recorder is gone on return, before a replay opens the
    // directory.
    RawRecording recording(dir.string());
    // The empty braces are value-initialised times, as the tests that use this helper look at
    // commands and replies, not at stamps.
    for (const auto& [command, reply] : pairs) recording.record(command, reply, {});
}

// The reply of a two-point sweep: two data lines, the temperature line, the terminator.
const std::string kReply = "4096;4096\n4100;4090\n25.5\ns";

// The default of two samples matches the two data lines of kReply and replaces the 501 of
// measurement_options. A test with a longer reply has to pass its own count.
ConvertedSweep sweep_with(SerialLink& link, const std::string& command, std::size_t samples = 2) {
    ExchangeOptions o = measurement_options();
    o.samples = samples;
    return SweepExchange::run(link, command, o);
}

// File names carry the exchange's number, counted from 1 and padded to six digits, and the command
// and the reply of an exchange share it.
TEST(RawRecording, SavesEveryExchangeByteForByteInNumberedPairs) {
    testsupport::TempDir dir;
    const fs::path where = dir.path() / "new" / "raw";  // created with its parents
    // The length is given because the reply holds a zero byte, at which a string built from the
    // bare literal would end after six bytes. The 13 bytes also cover carriage returns, a byte
    // that is not UTF-8 and a newline after the terminator, which a text-mode or line-based writer
    // could change.
    const std::string odd_reply("1;2\r\n\xff\x00;9\r\ns\n", 13);
    {
        // The inner block ends the recorder's life before the files are read back, so the checks
        // below see what it leaves behind.
        RawRecording recording(where.string());
        recording.record(kSweep, kReply, {});
        recording.record(kOtherSweep, odd_reply, {});
        EXPECT_EQ(recording.recorded(), 2u);
    }
    EXPECT_EQ(testsupport::read_file(where / "000001.command"), kSweep);
    EXPECT_EQ(testsupport::read_file(where / "000001.reply"), kReply);
    EXPECT_EQ(testsupport::read_file(where / "000002.command"), kOtherSweep);
    EXPECT_EQ(testsupport::read_file(where / "000002.reply"), odd_reply);
}

// One half of a pair is enough to refuse the directory, whatever its number: a lone command 1 and
// a lone reply 7 are both tried.
TEST(RawRecording, NeverWritesIntoAnEarlierRecording) {
    testsupport::TempDir dir;
    for (const char* earlier : {"000001.command", "000007.reply"}) {
        // The file's name serves as the directory's name too, which gives each case a directory of
        // its own, so the first case's file cannot cause the second refusal.
        const fs::path where = dir.path() / "recorded" / earlier;
        fs::create_directories(where);
        testsupport::write_file(where / earlier, "earlier");
        EXPECT_THROW(RawRecording(where.string()), RawRecordingError) << earlier;
        // The refusal must come before anything is written, so the old content is still there
        // after the throw.
        EXPECT_EQ(testsupport::read_file(where / earlier), "earlier");
    }
    // Other files do not make a recording.
    fs::create_directories(dir.path() / "notes");
    testsupport::write_file(dir.path() / "notes" / "notes.txt", "x");
    EXPECT_NO_THROW(RawRecording((dir.path() / "notes").string()));
}

// Two ways to fail: the path itself is a plain file, or it lies below one, where no directory can
// be created.
TEST(RawRecording, RefusesAPlaceThatIsNotADirectory) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.path() / "file", "x");
    EXPECT_THROW(RawRecording((dir.path() / "file").string()), RawRecordingError);
    EXPECT_THROW(RawRecording((dir.path() / "file" / "below").string()), RawRecordingError);
}

TEST(RawRecording, AFailedWriteWarnsOnceAndEndsTheRecordingOnly) {
    testsupport::TempDir dir;
    const fs::path where = dir.path() / "raw";
    RawRecording recording(where.string());
    // One exchange is saved before the trouble starts, which is why the warning and the count
    // below both say 1.
    recording.record(kSweep, kReply, {});
    // The directory is taken away under the recorder.
    fs::remove_all(where);
    // A plain file now has the directory's name, so no file can be created below that path,
    // whichever user runs the test.
    testsupport::write_file(where, "not a directory any more");
    ConsoleCapture console;
    recording.record(kSweep, kReply, {});
    // The second failing call shows that the recorder stays stopped: it neither throws nor warns
    // again.
    recording.record(kSweep, kReply, {});
    EXPECT_TRUE(recording.failed());
    // Exchanges that could not be written are not counted, so the count stays at 1 after three
    // calls.
    EXPECT_EQ(recording.recorded(), 1u);
    const std::string printed = console.text();
    EXPECT_THAT(printed,
                StartsWith(" Warning: raw recording stopped after 1 exchanges, the run goes on "
                           "without it: "));
    // One newline in the captured text means one printed line for the two failing calls.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST(ExchangeRecorders, EveryAddedRecorderSeesEveryExchangeInOrderAndCopiesShareThem) {
    // A recorder that writes its name before what it is given, so one shared list shows both who
    // was called and in which order. The list is borrowed and has to outlive the recorder.
    struct Log : ExchangeRecorder {
        std::vector<std::string>* seen;
        std::string name;
        void record(const std::string& command, const std::string& reply,
                    const ExchangeTimes& /*times*/) override {
            seen->push_back(name + ":" + command + reply);
        }
    };
    std::vector<std::string> seen;
    auto first = std::make_shared<Log>();
    first->seen = &seen;
    first->name = "first";
    auto second = std::make_shared<Log>();
    second->seen = &seen;
    second->name = "second";
    ExchangeRecorders recorders;
    recorders.add(first);
    recorders.add(nullptr);  // nothing to call
    recorders.add(second);
    // The copy is taken after both recorders were added. It calls the same two objects, so its
    // exchange lands in the same list behind the first one's.
    ExchangeRecorders copy = recorders;
    recorders.record("c", "r", {});
    copy.record("c2", "r2", {});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"first:cr", "second:cr", "first:c2r2", "second:c2r2"}));
    seen.clear();
    // With no recorder added, a call is allowed and does nothing, so callers need not ask first.
    ExchangeRecorders().record("nobody", "listens", {});
    EXPECT_TRUE(seen.empty());
}

// The framework builds a new fixture for each test and each parameter, so no test meets another's
// recording.
class Replay : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
};

// A recording of the simulated device, replayed: the same bytes, so the same sweeps.
TEST_F(Replay, ReproducesTheRecordedSweeps) {
    const fs::path where = dir.path() / "raw";
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    SimulatedInstrument instrument(settings);
    std::vector<ConvertedSweep> recorded;
    {
        // The recorder and the device live only in this block; the replay then has nothing but the
        // files to answer from.
        RawRecording recording(where.string());
        SimulatedLink device(instrument);
        device.open();
        for (int i = 0; i < 3; ++i)
            recorded.push_back(
                SweepExchange::run(device, kSweep, measurement_options(), &recording));
    }

    ReplayLink replay(where.string());
    replay.open();
    // The replay hands out its exchanges in recorded order, so the n-th run is compared with the
    // n-th original although all three commands are the same.
    for (const ConvertedSweep& original : recorded) {
        const ConvertedSweep again = SweepExchange::run(replay, kSweep, measurement_options());
        ASSERT_EQ(again.status, ExchangeStatus::ok) << again.reason;
        // Equality is exact, without a tolerance, because the same bytes pass through the same
        // conversion.
        EXPECT_EQ(again.amplitude, original.amplitude);
        EXPECT_EQ(again.phase, original.phase);
        EXPECT_EQ(again.temperature, original.temperature);
    }
    // All three exchanges are used up, yet the replay has not ended: running out is reported when
    // one more is asked for.
    EXPECT_EQ(replay.status().end, ReplayStatus::End::none);
}

// The link is used directly here, without SweepExchange, so no conversion can hide a changed byte.
TEST_F(Replay, HandsOverTheRecordedBytesUnchanged) {
    const std::string odd_reply("1;2\r\n\xff\x00;9\r\ns\n", 13);
    write_recording(dir.path(), {{kSweep, odd_reply}});
    ReplayLink replay(dir.path().string());
    replay.open();
    replay.write(kSweep);
    ASSERT_EQ(replay.bytes_waiting(), 13);
    // A partial read takes the first 5 bytes, up to the first newline, and leaves 8. The rest
    // begins with the byte that is not UTF-8, followed by the zero byte.
    EXPECT_EQ(replay.read(5), odd_reply.substr(0, 5));
    EXPECT_EQ(replay.read(replay.bytes_waiting()), odd_reply.substr(5));
    EXPECT_EQ(replay.bytes_waiting(), 0);
}

// One recording and the commands sent against it. The statuses match the commands position by
// position, while the end and the reason are those left after the last command.
struct ReplayCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> recording;
    std::vector<std::string> commands;  // sent in this order
    std::vector<ExchangeStatus> statuses;
    ReplayStatus::End end;
    const char* reason_part;
};

class ReplayEnds : public Replay, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(ReplayEnds, EachExchangeAndTheReplayEndAsRecorded) {
    const ReplayCase& c = GetParam();
    write_recording(dir.path(), c.recording);
    ReplayLink replay(dir.path().string());
    replay.open();
    std::vector<ExchangeStatus> statuses;
    for (const std::string& command : c.commands)
        statuses.push_back(sweep_with(replay, command).status);
    // Comparing whole lists also checks the exchanges after the replay has ended, which must go on
    // failing.
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(replay.status().end, c.end);
    EXPECT_THAT(replay.status().reason, HasSubstr(c.reason_part));
}

using S = ExchangeStatus;
using E = ReplayStatus::End;
// A failed exchange does not end the replay by itself. The reply "4096;40" leaves it running in
// the middle of a recording but ends it as exhausted in last place, while the last reply that is
// not UTF-8 leaves the end at none. The cases' names become test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Recordings, ReplayEnds,
    ::testing::Values(
        ReplayCase{"UsedUp",
                   {{kSweep, kReply}},
                   {kSweep, kSweep, kSweep},
                   {S::ok, S::exchange_failure, S::exchange_failure},
                   E::exhausted,
                   "is replayed to its end (1 exchanges)"},
        // Once the run asks for something else, nothing later can fit either.
        ReplayCase{"AnotherSweepAskedFor",
                   {{kSweep, kReply}, {kSweep, kReply}},
                   {kOtherSweep, kSweep},
                   {S::exchange_failure, S::exchange_failure},
                   E::mismatch,
                   "exchange 1 asks for another sweep than the recording in"},
        // An exchange that failed in the recorded run fails again, and the replay goes on.
        ReplayCase{"FailedExchangeInTheMiddle",
                   {{kSweep, kReply}, {kSweep, "4096;40"}, {kSweep, kReply}},
                   {kSweep, kSweep, kSweep},
                   {S::ok, S::exchange_failure, S::ok},
                   E::none,
                   ""},
        // A last exchange cut short is where the recorded run was stopped.
        ReplayCase{"CutShortAtTheEnd",
                   {{kSweep, kReply}, {kSweep, "4096;40"}},
                   {kSweep, kSweep},
                   {S::ok, S::exchange_failure},
                   E::exhausted,
                   "is replayed to its end (2 exchanges)"},
        // Bytes that were not UTF-8 fail as conversion failures, as they did when recorded.
        ReplayCase{"NotUtf8",
                   {{kSweep, std::string("\xff\xfe", 2)}},
                   {kSweep},
                   {S::conversion_failure},
                   E::none,
                   ""}),
    [](const ::testing::TestParamInfo<ReplayCase>& param) { return param.param.name; });

TEST_F(Replay, AMissingReplyDoesNotFit) {
    write_recording(dir.path(), {{kSweep, kReply}});
    // The command file stays, so opening still succeeds. The gap shows at the exchange, and counts
    // as a mismatch and not as the recording's end.
    fs::remove(dir.path() / "000001.reply");
    ReplayLink replay(dir.path().string());
    replay.open();
    EXPECT_EQ(sweep_with(replay, kSweep).status, ExchangeStatus::exchange_failure);
    EXPECT_EQ(replay.status().end, ReplayStatus::End::mismatch);
}

TEST_F(Replay, OpeningStartsAfreshAndNeedsARecording) {
    // The directory exists but holds no exchange yet, which open refuses. The failed open leaves
    // the link closed, so the write after it throws too.
    ReplayLink empty(dir.path().string());
    EXPECT_THROW(empty.open(), SerialLinkError);
    EXPECT_THROW(empty.write(kSweep), SerialLinkError) << "never opened";

    write_recording(dir.path(), {{kSweep, kReply}});
    ReplayLink replay(dir.path().string());
    replay.open();
    EXPECT_EQ(sweep_with(replay, kSweep).status, ExchangeStatus::ok);
    EXPECT_EQ(sweep_with(replay, kSweep).status, ExchangeStatus::exchange_failure);
    // The end has to be reached first, or the status of none after reopening would prove nothing.
    ASSERT_EQ(replay.status().end, ReplayStatus::End::exhausted);
    replay.close();
    // Opening again resets both the status and the position: the single exchange can be replayed a
    // second time.
    replay.open();
    EXPECT_EQ(replay.status().end, ReplayStatus::End::none);
    EXPECT_EQ(sweep_with(replay, kSweep).status, ExchangeStatus::ok) << "from the first exchange";
}

// The provider offers one port for its recording; its links report to the provider, which
// the program reads to end a run when the recording is used up.
TEST_F(Replay, PortsOfferTheRecordingAndShareTheReplaysStatus) {
    write_recording(dir.path(), {{kSweep, kReply}});
    const ReplayPorts ports(dir.path().string());
    // The port's name is the prefix followed by the recording's directory, and the family tells
    // its own ports from device paths by it.
    const std::string port = "REPLAY:" + dir.path().string();
    EXPECT_EQ(ports.ports(), std::vector<std::string>{port});
    EXPECT_TRUE(ports.family().holds(port));
    EXPECT_FALSE(ports.family().holds("/dev/ttyACM0"));

    PortSettings settings;
    settings.name = port;
    const std::unique_ptr<SerialLink> link = ports.create(settings);
    ASSERT_NE(dynamic_cast<ReplayLink*>(link.get()), nullptr);
    link->open();
    EXPECT_EQ(ports.status().end, ReplayStatus::End::none);
    EXPECT_EQ(sweep_with(*link, kSweep).status, ExchangeStatus::ok);
    EXPECT_EQ(sweep_with(*link, kSweep).status, ExchangeStatus::exchange_failure);
    // The status is asked of the provider, not of the link, and must show what the link met in its
    // second exchange.
    EXPECT_EQ(ports.status().end, ReplayStatus::End::exhausted);
    EXPECT_THAT(ports.status().reason, HasSubstr(" is replayed to its end (1 exchanges)"));
}

}  // namespace

// The end of a run names the exchange of its last stored sample (found by its time stamp);
// a run that stored nothing used none. Exchanges recorded after the end change nothing.
TEST(RawRecording, TheEndOfARunNamesTheExchangeOfItsLastStoredSample) {
    // An empty stamp stands for a run that stored nothing, an empty exchange for a stamp that no
    // recorded exchange carries.
    struct Case {
        std::optional<std::int64_t> last_stored_stamp;
        std::optional<std::int64_t> last_exchange;
    };
    // The run begins at the recording's second exchange: its fourth is the fifth.
    for (const Case& c :
         {Case{1797340000400000, 5}, Case{std::nullopt, 1}, Case{1797340009999999, std::nullopt}}) {
        testsupport::TempDir dir;
        const fs::path where = dir.path() / "raw";
        RawRecording recording(where.string());
        recording.record(kSweep, kReply, {1797340000000000, 1});  // an earlier run's
        RunDescription run;
        run.manifest.operation_mode = "measurement";
        run.manifest.start_stamp = "2026-Dec-15_10-11-12";
        recording.begin_run(run);
        // These become exchanges 2 to 5 of the recording, stamped 100000 microseconds apart. The
        // stamp ending in 400000 is that of n = 4, hence exchange 5. With nothing stored the
        // answer is 1, the exchange before the run's first.
        for (std::int64_t n = 1; n <= 4; ++n)
            recording.record(kSweep, kReply, {1797340000000000 + n * 100000, n});
        recording.end_run(RunEnding{c.last_stored_stamp});
        // This is exchange 6, recorded after the run has ended, and the manifest must still name
        // the exchange found by end_run.
        recording.record(kSweep, kReply, {1797340000500000, 5});  // in flight at the end
        EXPECT_EQ(SessionManifest::read(where.string()).last_exchange, c.last_exchange);
    }
}

TEST(RawRecording, KeepsEachExchangesTimesAndTheRunsManifestWithCopiesOfItsFiles) {
    testsupport::TempDir dir;
    const fs::path where = dir.path() / "raw";
    testsupport::write_file(dir.path() / "Calibration_5MHz.txt", "1 2 3\n");
    RawRecording recording(where.string());
    // Recorded before begin_run, this exchange still gets its row in times.csv, while the run's
    // manifest starts at exchange 2.
    recording.record(kSweep, kReply, {1797340000000001, 42});
    RunDescription run;
    run.manifest.program_version = "2.1";
    run.manifest.operation_mode = "measurement";
    run.manifest.start_stamp = "2026-Dec-15_10-11-12";
    run.calibration_path = (dir.path() / "Calibration_5MHz.txt").string();
    recording.begin_run(run);
    recording.record(kSweep, kReply, {1797340000200002, 200000042});
    recording.add_marker({1797340000100000, 0.1, "START"});

    EXPECT_EQ(testsupport::read_file(where / "times.csv"),
              "exchange,stamp_us,monotonic_ns\n1,1797340000000001,42\n"
              "2,1797340000200002,200000042\n");
    // The manifest is read while the recorder is alive and without an end_run, so the run's start
    // and its marker must already be on disk.
    const SessionManifest m = SessionManifest::read(where.string());
    EXPECT_EQ(m.first_exchange, 2);  // the run began after the first exchange
    // The manifest keeps the bare file name, not the path given in the run's description, and the
    // name leads to the copy beside the exchanges.
    EXPECT_EQ(m.calibration_file, "Calibration_5MHz.txt");
    EXPECT_EQ(testsupport::read_file(where / "Calibration_5MHz.txt"), "1 2 3\n");
    EXPECT_EQ(m.peak_frequencies_file, "");
    ASSERT_EQ(m.markers.size(), 1u);
    EXPECT_EQ(m.markers[0].text, "START");
}
