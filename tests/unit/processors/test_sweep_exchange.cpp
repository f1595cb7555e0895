/*
 * Drives SweepExchange against a scripted link, so that no device is needed: command text first,
 * then count conversion, whole replies, the recorder, the bounded wait and settling. The chunks
 * given to a ScriptedLink stand for successive reads; run sends a command, collects chunks until
 * the terminator "s", a link error, undecodable bytes, the time-out or a stop request, and answers
 * with a ConvertedSweep. Tests then compare its status, its reason and how far the amplitude and
 * phase vectors were filled. Golden tests need the recorded replies and tables under golden_dir;
 * the other tests build their replies from the helpers below.
 */
#include "processors/sweepExchange.h"

#include "scriptedLink.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 4096 counts: -2.5 dB and 20 degrees, both far from the 0 of an unfilled entry.
const std::string line4096 = "4096;4096\n";

// The default line converts to non-zero values in both columns, which filled relies on. A count of
// 0 gives an empty string, so lines_with can replace the first line too.
std::string lines(std::size_t n, const std::string& line = line4096) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += line;
    return text;
}

// Data lines with one of them replaced.
std::string lines_with(std::size_t n, std::size_t at, const std::string& replacement) {
    // The replacement brings its own line end. With n = 501 and at = 10 this gives 10 lines, the
    // replacement and 490 more, 501 in all. at must be below n, since n - at - 1 is unsigned and
    // would wrap round to a huge count.
    return lines(at) + replacement + lines(n - at - 1);
}

// Number of entries filled from the front; the test fails when a filled entry follows an
// unfilled one, as entries are only ever filled in order.
std::size_t filled(const std::vector<double>& values) {
    // An entry counts as filled when it differs from exactly 0.0, so this only works on replies
    // whose converted values are never 0.
    std::size_t n = 0;
    while (n < values.size() && values[n] != 0.0) ++n;
    // The scan goes on after the first unfilled entry, so a gap in the middle is reported with its
    // index instead of merely shortening the count.
    for (std::size_t i = n; i < values.size(); ++i) EXPECT_EQ(values[i], 0.0) << "entry " << i;
    return n;
}

// Runs one exchange over the chunks. The command text is arbitrary, as the reply is scripted
// beforehand, and the 200 ms bound lets replies without a terminator end as a time-out instead of
// hanging the test.
ConvertedSweep exchange(std::vector<std::string> chunks, std::size_t samples, bool temperature) {
    ScriptedLink link(std::move(chunks));
    ExchangeOptions options;
    options.samples = samples;
    options.read_temperature = temperature;
    options.timeout_ms = 200;
    return SweepExchange::run(link, "1;2;3\n", options);
}

// Start and stop keep a decimal part even when whole ("4989500.0"), while the step loses its
// fraction towards zero: 20.999 gives 20, and -7.9 gives -7 where rounding down would give -8. The
// last row also fixes the exponent form, with a sign and at least two digits.
TEST(SweepCommand, MeasurementUsesRoundTripDecimalsAndAWholeStep) {
    struct Case {
        double start, stop, step;
        const char* expected;
    };
    const Case cases[] = {
        {4989500.0, 4997500.0, 16.0, "4989500.0;4997500.0;16\n"},
        {14977500.5, 14987500.25, 20.999, "14977500.5;14987500.25;20\n"},
        {39955000.0, 45055000.0, 10200.0, "39955000.0;45055000.0;10200\n"},
        {1e16, 2.5e-5, -7.9, "1e+16;2.5e-05;-7\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SweepExchange::measurement_command(c.start, c.stop, c.step), c.expected);
}

// NaN and infinity have no whole part, and casting either to an integer is undefined in C++, so
// the command must be refused with an exception rather than sent with an arbitrary step.
TEST(SweepCommand, MeasurementRefusesAStepWithoutWholePart) {
    EXPECT_THROW(SweepExchange::measurement_command(1, 2, std::nan("")), std::invalid_argument);
    EXPECT_THROW(SweepExchange::measurement_command(1, 2, std::numeric_limits<double>::infinity()),
                 std::invalid_argument);
}

// Unlike the measurement command, start and stop carry no ".0". Both ranges span 5000 steps of
// 1000, which makes 5001 points, the sample count the calibration replies below are read with.
TEST(SweepCommand, CalibrationUsesIntegers) {
    EXPECT_EQ(SweepExchange::calibration_command(1000000, 6000000, 1000), "1000000;6000000;1000\n");
    EXPECT_EQ(SweepExchange::calibration_command(46000000, 51000000, 1000),
              "46000000;51000000;1000\n");
}

// A count scales to 3.3 at 8192, is divided by 2 for amplitude or 1.5 for phase, then offset by
// 0.9 and divided by the slope. At 8192 the amplitude is (1.65 - 0.9) / 0.03 = 25 and the phase
// (2.2 - 0.9) / 0.01 = 130.
TEST(SweepConversion, EndsOfTheConverterScale) {
    EXPECT_NEAR(SweepExchange::amplitude_db(0), -30.0, 1e-12);
    EXPECT_NEAR(SweepExchange::phase_deg(0), -90.0, 1e-12);
    EXPECT_NEAR(SweepExchange::amplitude_db(8192), 25.0, 1e-12);
    EXPECT_NEAR(SweepExchange::phase_deg(8192), 130.0, 1e-12);
    // The operation order is part of the result: the last digits must be these.
    EXPECT_EQ(SweepExchange::amplitude_db(4096), ((4096 * (3.3 / 8192)) / 2 - 0.9) / 0.03);
    // Compared exactly, not within a tolerance: an algebraically equal rewrite, such as folding
    // the constants together, may round differently in the last bit and fail here.
    EXPECT_EQ(SweepExchange::phase_deg(5941), ((5941 * (3.3 / 8192)) / 1.5 - 0.9) / 0.01);
}

// Ten sections of 5001 points join to 5001 + 9 * 5000 = 50001 rows, because the point shared by
// neighbouring sections is kept once.
TEST(SweepExchangeGolden, CalibrationSectionsJoinToTheCalibrationSweep) {
    const fs::path dir = testsupport::golden_dir() / "crystal5" / "calibration";
    std::vector<double> amplitude, phase;
    for (int k = 0; k < 10; ++k) {
        const std::string reply =
            testsupport::read_file(dir / ("section_" + std::to_string(k) + ".reply"));
        // Calls convert directly on the whole text, without a link or a wait. With the temperature
        // switched off, the sweep must come back without one.
        const ConvertedSweep sweep = SweepExchange::convert(reply, 5001, false);
        ASSERT_EQ(sweep.status, ExchangeStatus::ok) << "section " << k << ": " << sweep.reason;
        EXPECT_FALSE(sweep.temperature.has_value());
        // Each section repeats the last point of the one before it.
        const std::size_t first = k == 0 ? 0 : 1;
        // Skips the shared point on every section but the first; keeping it would shift all later
        // rows against the table by one more per section.
        amplitude.insert(amplitude.end(), sweep.amplitude.begin() + first, sweep.amplitude.end());
        phase.insert(phase.end(), sweep.phase.begin() + first, sweep.phase.end());
    }
    const auto table = testsupport::read_table(dir / "Calibration.txt");
    const auto expected_amplitude = testsupport::column(table, 1);
    const auto expected_phase = testsupport::column(table, 2);
    // Sizes are asserted before the loop, as it indexes the expected amplitudes with the positions
    // of the joined ones.
    ASSERT_EQ(amplitude.size(), 50001u);
    ASSERT_EQ(expected_amplitude.size(), 50001u);
    for (std::size_t i = 0; i < amplitude.size(); ++i) {
        ASSERT_NEAR(amplitude[i], expected_amplitude[i], 1e-12) << "row " << i;
        ASSERT_NEAR(phase[i], expected_phase[i], 1e-12) << "row " << i;
    }
}

// Relies on the default ExchangeOptions asking for 501 samples and a temperature; a change of
// those defaults shows up here and in the other tests that pass ExchangeOptions{}.
TEST(SweepExchangeGolden, MeasurementRepliesGiveThePhaseAndTheTemperature) {
    for (int overtone = 0; overtone < 5; ++overtone) {
        for (int k = 0; k < 3; ++k) {
            const fs::path base = testsupport::golden_dir() / "crystal5" / "measurement" /
                                  std::to_string(overtone) / ("sweep_" + std::to_string(k));
            SCOPED_TRACE(base.string());
            // Through the whole exchange, as the run loop does it.
            ScriptedLink link({testsupport::read_file(base.string() + ".reply")});
            const ConvertedSweep sweep = SweepExchange::run(link, "x\n", ExchangeOptions{});
            ASSERT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
            // Must be an ASSERT: the next line dereferences the optional, which is undefined when
            // it is empty.
            ASSERT_TRUE(sweep.temperature.has_value());
            EXPECT_EQ(*sweep.temperature, 25.0);
            const auto expected =
                testsupport::column(testsupport::read_table(base.string() + ".filtered"), 2);
            ASSERT_EQ(expected.size(), 501u);
            for (std::size_t i = 0; i < 501; ++i)
                ASSERT_NEAR(sweep.phase[i], expected[i], 1e-12) << i;
        }
    }
}

// One row of the reply table. Despite the name it also describes replies that must succeed, where
// all entries are filled.
struct BadReply {
    const char* name;
    // Each string is delivered as one read, so where a reply is cut matters; an empty string
    // stands for a poll that finds nothing.
    std::vector<std::string> chunks;
    std::size_t samples;
    bool read_temperature;
    ExchangeStatus status;
    std::size_t amplitudes;  // entries filled from the front
    std::size_t phases;
    // Empty means that the sweep must carry no temperature, either because none was asked for or
    // because the reply failed first.
    std::optional<double> temperature;
};

TEST(SweepExchangeReplies, OutcomeOfEveryKindOfReply) {
    using S = ExchangeStatus;
    // The temperature line and the terminator, which has no line end of its own. A case that
    // alters either one spells out its own ending.
    const std::string end = "25.00\ns";
    // Split at line ends, a whole measurement reply gives 503 pieces: 501 data lines, the
    // temperature and "s". One extra line end after the "s" makes 504, and the count no longer
    // fits the samples asked for.
    const BadReply cases[] = {
        {"complete", {lines(501) + end}, 501, true, S::ok, 501, 501, 25.0},
        // A sweep with points missing is no sweep: nothing of it is kept.
        {"fewer lines than samples", {lines(400) + end}, 501, true, S::exchange_failure, 0, 0, {}},
        {"one line fewer", {lines(500) + end}, 501, true, S::exchange_failure, 0, 0, {}},
        {"no temperature line", {lines(501) + "s"}, 501, true, S::exchange_failure, 0, 0, {}},
        {"one line more than room", {lines(502) + end}, 501, true, S::exchange_failure, 0, 0, {}},
        {"single-field line",
         {lines_with(501, 10, "4096\n") + end},
         501,
         true,
         S::exchange_failure,
         11,
         10,
         {}},
        {"amplitude not a number",
         {lines_with(501, 10, "x;4096\n") + end},
         501,
         true,
         S::conversion_failure,
         10,
         10,
         {}},
        {"phase not a number",
         {lines_with(501, 10, "4096;1.2.3\n") + end},
         501,
         true,
         S::conversion_failure,
         11,
         10,
         {}},
        {"empty phase field",
         {lines_with(501, 10, "4096;\n") + end},
         501,
         true,
         S::conversion_failure,
         11,
         10,
         {}},
        {"empty line",
         {lines_with(501, 0, "\n") + end},
         501,
         true,
         S::conversion_failure,
         0,
         0,
         {}},
        {"nan is no count",
         {lines_with(501, 3, "nan;4096\n") + end},
         501,
         true,
         S::conversion_failure,
         3,
         3,
         {}},
        {"inf is no count",
         {lines_with(501, 3, "4096;inf\n") + end},
         501,
         true,
         S::conversion_failure,
         4,
         3,
         {}},
        {"fields after the second are ignored",
         {lines(501, "4096;4096;junk\n") + end},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"blanks and exponents",
         {lines(501, " 4.096e3 ;\t+4096.\n") + end},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"CR LF lines",
         {lines(501, "4096;4096\r\n") + "25.00\r\ns"},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"temperature not a number",
         {lines(501) + "t\ns"},
         501,
         true,
         S::conversion_failure,
         501,
         501,
         {}},
        {"temperature before its first field separator",
         {lines(501) + "24.5;C\ns"},
         501,
         true,
         S::ok,
         501,
         501,
         24.5},
        // The "s" inside a line ends the wait: the reply is not whole, whatever follows.
        {"s inside a line",
         {lines(3) + "4096;40s", "96\n" + lines(497) + end},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
        // A stray "s" ahead of a reply, read together with all of it.
        {"s before a reply", {"s" + lines(501) + end}, 501, true, S::exchange_failure, 0, 0, {}},
        {"s before a reply, read apart",
         {"s", lines(501) + end},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
        {"s after the terminator in the same read",
         {lines(501) + end + "s"},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
        // A line end after the "s" in the same read: the pieces shift by one and the
        // temperature line is read as a data line without a phase.
        {"line end after s, full reply",
         {lines(501) + end + "\n"},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
        {"line end after s, short reply",
         {lines(3) + end + "\n"},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
        {"s alone in calibration", {"s"}, 5001, false, S::exchange_failure, 0, 0, {}},
        {"short calibration section",
         {lines(5000) + end},
         5001,
         false,
         S::exchange_failure,
         0,
         0,
         {}},
        {"s alone in measurement", {"s"}, 501, true, S::exchange_failure, 0, 0, {}},
        {"calibration ignores the temperature line",
         {lines(5001) + "t\ns"},
         5001,
         false,
         S::ok,
         5001,
         5001,
         {}},
        {"calibration room", {lines(5002) + end}, 5001, false, S::exchange_failure, 0, 0, {}},
        {"reply delivered byte by byte",
         {"4", "0", "9", "6", ";", "4", "096\n" + lines(500) + "2", "5.00\n", "s"},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"polls that find nothing",
         {"", lines(501), "", "", end},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"invalid UTF-8", {lines(3) + "\xff\n" + end}, 501, true, S::conversion_failure, 0, 0, {}},
        {"invalid UTF-8 ends the wait",
         {lines(3) + "\xc3\x28"},
         501,
         true,
         S::conversion_failure,
         0,
         0,
         {}},
        {"character split across reads",
         {lines(501) + "25.00;\xc2",
          "\xb0"
          "C\ns"},
         501,
         true,
         S::ok,
         501,
         501,
         25.0},
        {"character broken by the terminator",
         {lines(3) + "25.00;\xc2s"},
         501,
         true,
         S::conversion_failure,
         0,
         0,
         {}},
        {"reply that never ends",
         {lines(501) + "25.00\n"},
         501,
         true,
         S::exchange_failure,
         0,
         0,
         {}},
    };
    for (const BadReply& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through the link and the wait rather than straight to convert, because several rows
        // differ only in how the same kind of text is cut into reads.
        const ConvertedSweep sweep = exchange(c.chunks, c.samples, c.read_temperature);
        EXPECT_EQ(sweep.status, c.status) << sweep.reason;
        // Both vectors have the full requested length even after a failure, with 0 in the unfilled
        // entries; callers must therefore look at the status, not at the size.
        ASSERT_EQ(sweep.amplitude.size(), c.samples);
        ASSERT_EQ(sweep.phase.size(), c.samples);
        EXPECT_EQ(filled(sweep.amplitude), c.amplitudes);
        EXPECT_EQ(filled(sweep.phase), c.phases);
        // Compares the optionals themselves, so an unexpected temperature fails as well as a
        // missing or a wrong one.
        EXPECT_EQ(sweep.temperature, c.temperature);
    }
}

// The odd count 100, about -29.3 dB, shows that entry 10 comes from the short line itself and not
// from a neighbour. Its phase stays at 0.0, the unfilled value; a missing field read as count 0
// would have given -90 degrees.
TEST(SweepExchangeReplies, SingleFieldLineKeepsItsAmplitude) {
    const ConvertedSweep sweep = exchange({lines_with(501, 10, "100\n") + "25.00\ns"}, 501, true);
    EXPECT_EQ(sweep.amplitude[10], SweepExchange::amplitude_db(100));
    EXPECT_EQ(sweep.phase[10], 0.0);
    EXPECT_EQ(sweep.amplitude[9], SweepExchange::amplitude_db(4096));
    EXPECT_EQ(sweep.phase[9], SweepExchange::phase_deg(4096));
}

// The "s" in "40s" ends the wait within the first chunk, so the second one must still be in the
// link when run returns.
TEST(SweepExchangeReplies, TheRestOfTheReadAfterTheTerminatorStaysUnread) {
    ScriptedLink link({lines(2) + "4096;40s", "96\n25.00\ns"});
    SweepExchange::run(link, "c\n", ExchangeOptions{});
    EXPECT_EQ(link.chunks_left(), 1u);
}

TEST(SweepExchangeReplies, BytesAfterTheTerminatorNeverPassForTheNextReply) {
    // Stray bytes that came after a whole reply: dropped before the next command when they
    // are there by then; arriving after it, they spoil that one sweep, never a later one.
    const std::string reply = lines(501) + "25.00\ns";
    // The strays cover an extra line end, a false terminator, both together, and a complete data
    // line that would otherwise pass as the first point of the sweep.
    for (const std::string stray : {"\n", "s", "\ns", "4096;4096\n"}) {
        for (const bool arrived_before_the_command : {true, false}) {
            SCOPED_TRACE(stray + (arrived_before_the_command ? " before" : " after"));
            ScriptedLink link({reply});
            // The first exchange must consume its whole reply, so that the stray is the only thing
            // left over when the second one starts.
            EXPECT_EQ(SweepExchange::run(link, "c\n", ExchangeOptions{}).status,
                      ExchangeStatus::ok);
            link.add({stray});
            // Called for its effect on the scripted link; the result is dropped. It is the only
            // difference between the two variants and makes the stray count as already there when
            // the second command is sent.
            if (arrived_before_the_command) link.bytes_waiting();
            link.add({reply});
            const ConvertedSweep second = SweepExchange::run(link, "c\n", ExchangeOptions{});
            if (arrived_before_the_command) {
                EXPECT_EQ(second.status, ExchangeStatus::ok) << second.reason;
                EXPECT_EQ(filled(second.amplitude), 501u);
            } else {
                // The stray now arrives ahead of the reply and is read as part of it. The sweep
                // has to fail with nothing kept, since accepting it could assign points to the
                // wrong positions.
                EXPECT_EQ(second.status, ExchangeStatus::exchange_failure);
                EXPECT_EQ(filled(second.amplitude), 0u);
            }
        }
    }
}

// The lone "s" ends the exchange at once; its status does not matter here. Comparing with a
// one-element vector fails if the command is split over several writes, sent twice or loses its
// line end.
TEST(SweepExchangeLink, SendsTheCommandInOneWrite) {
    ScriptedLink link({"s"});
    ExchangeOptions options;
    options.read_temperature = false;
    SweepExchange::run(link, "1000000;6000000;1000\n", options);
    EXPECT_EQ(link.written(), std::vector<std::string>{"1000000;6000000;1000\n"});
}

// The 100 good lines that came before the error are not converted. The reason has a text of its
// own, distinct from the time-out and stop texts checked further down.
TEST(SweepExchangeLink, LinkErrorIsAnExchangeFailureAndKeepsNothing) {
    ScriptedLink link({lines(100)});
    link.fail_when_exhausted();
    const ConvertedSweep sweep = SweepExchange::run(link, "c\n", ExchangeOptions{});
    EXPECT_EQ(sweep.status, ExchangeStatus::exchange_failure);
    EXPECT_EQ(sweep.reason, "device gone");
    EXPECT_EQ(filled(sweep.amplitude), 0u);
}

// Appends one entry for each call, so comparing with a one-element vector also proves that an
// exchange was recorded exactly once.
class Recorder : public ExchangeRecorder {
  public:
    // Stores copies, because the strings arrive by reference and are compared only after run has
    // returned. The times are left out, as they vary from run to run.
    void record(const std::string& command, const std::string& reply,
                const ExchangeTimes& /*times*/) override {
        commands.push_back(command);
        replies.push_back(reply);
    }
    std::vector<std::string> commands, replies;
};

// The recorder gets the raw bytes, before decoding or conversion: the line end after the "s", the
// invalid byte and the part read before a link error all have to appear unchanged. These replies
// are too short to make a sweep, which shows that recording does not depend on success.
TEST(SweepExchangeLink, RecorderReceivesTheCommandAndTheBytesAsRead) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool fail;
        std::string recorded;
    };
    const Case cases[] = {
        {"complete, with the rest of the terminator's read",
         {"1;2\n", "25.00\ns\n"},
         false,
         "1;2\n25.00\ns\n"},
        {"invalid bytes", {"1;\xff"}, false, "1;\xff"},
        {"link error halfway", {"1;2\n", "3;4\n"}, true, "1;2\n3;4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link(c.chunks);
        // Without this the link would just fall silent after its last chunk, and the row would
        // test the time-out instead of the link error.
        if (c.fail) link.fail_when_exhausted();
        Recorder recorder;
        SweepExchange::run(link, "cmd\n", ExchangeOptions{}, &recorder);
        EXPECT_EQ(recorder.commands, std::vector<std::string>{"cmd\n"});
        EXPECT_EQ(recorder.replies, std::vector<std::string>{c.recorded});
    }
}

// Ten lines arrive and then nothing. The reason names the configured bound, so its text changes
// with timeout_ms.
TEST(SweepExchangeWait, SilentDeviceTimesOut) {
    ScriptedLink link({lines(10)});
    ExchangeOptions options;
    options.timeout_ms = 30;
    const ConvertedSweep sweep = SweepExchange::run(link, "c\n", options);
    EXPECT_EQ(sweep.status, ExchangeStatus::exchange_failure);
    EXPECT_EQ(sweep.reason, "time-out: no complete reply within 30 ms");
    EXPECT_EQ(filled(sweep.amplitude), 0u);
    // The wait sleeps in the link rather than spinning, never longer than the bound.
    ASSERT_FALSE(link.waits().empty());
    // Each single wait is held to the whole bound of 30 ms. The check above that waits is not
    // empty keeps this loop from passing without having tested anything.
    for (int w : link.waits()) EXPECT_LE(w, 30);
}

// The stop request is raised from inside the third wait, which makes the moment it is set
// repeatable without a second thread.
TEST(SweepExchangeWait, StopRequestEndsTheWait) {
    ScriptedLink link({lines(10)});
    std::atomic<bool> stop{false};
    int waits = 0;
    link.on_wait = [&](int) {
        // Setting the flag at exactly the third wait lets the count below show that no fourth wait
        // was begun.
        if (++waits == 3) stop = true;
    };
    ExchangeOptions options;
    options.timeout_ms = 0;  // no bound: only the stop request ends this wait
    options.stop_flag = &stop;
    const ConvertedSweep sweep = SweepExchange::run(link, "c\n", options);
    EXPECT_EQ(sweep.status, ExchangeStatus::exchange_failure);
    EXPECT_EQ(sweep.reason, "stopped");
    // Seen right after the wait in which it was set, and no wait is longer than 100 ms.
    EXPECT_EQ(waits, 3);
    for (int w : link.waits()) EXPECT_LE(w, 100);
}

// The flag is set before run starts, yet the reply is there in full at the first read. A stop
// request cuts waiting short; it does not throw away a sweep that has already arrived.
TEST(SweepExchangeWait, ACompleteReplyIsKeptEvenWhenStopWasRequested) {
    ScriptedLink link({lines(501) + "25.00\ns"});
    std::atomic<bool> stop{true};
    ExchangeOptions options;
    options.stop_flag = &stop;
    EXPECT_EQ(SweepExchange::run(link, "c\n", options).status, ExchangeStatus::ok);
}

// settle answers true only once the line has been silent for quiet_ms, and false when the time-out
// or a stop request comes first. It reads over partial lines without looking for a terminator:
// none of the three scripted chunks holds an "s".
TEST(SweepExchangeSettle, DropsInputUntilTheLineIsQuiet) {
    struct Case {
        const char* name;
        bool babbles;  // the device never stops sending
        bool stop;     // a stop request during the wait
        bool quiet;    // settle's answer
    };
    const Case cases[] = {
        {"rest of a reply, then silence", false, false, true},
        {"a device that never falls silent", true, false, false},
        {"stop request", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link({"4096;40", "96\n4096;4096\n", "25.0"});
        std::atomic<bool> stop{false};
        int waits = 0;
        link.on_wait = [&](int) {
            ++waits;
            // New input at every wait keeps breaking the 20 ms of silence, so in the row without a
            // stop request only the 200 ms time-out can end the call.
            if (c.babbles) link.add({"x"});
            if (c.stop && waits == 3) stop = true;
        };
        ExchangeOptions options;
        // Zero means no time limit, so in the stop row a false answer can only come from the stop
        // request and not from the time-out.
        options.timeout_ms = c.stop ? 0 : 200;
        options.quiet_ms = 20;
        options.stop_flag = &stop;
        EXPECT_EQ(SweepExchange::settle(link, options), c.quiet);
        if (c.quiet) {
            // A true answer also promises that everything scripted was read and dropped, so
            // nothing is left to mix with the next reply.
            EXPECT_EQ(link.chunks_left(), 0u);
        }
        if (c.stop) {
            // As in the exchange, the stop request is noticed right after the wait that set it,
            // before another one begins.
            EXPECT_EQ(waits, 3);
        }
        // Never a wait longer than the quiet time asks for.
        for (int w : link.waits()) EXPECT_LE(w, 20);
    }
}

// A failing link gives the same false as a line that never falls silent, and no exception may
// leave settle, as that would fail this test. Callers cannot tell the cause from the answer alone.
TEST(SweepExchangeSettle, ALinkErrorIsLeftToTheNextExchange) {
    ScriptedLink link({"1;2\n"});
    link.fail_when_exhausted();
    ExchangeOptions options;
    options.quiet_ms = 20;
    EXPECT_FALSE(SweepExchange::settle(link, options));
}

}  // namespace
