// The pieces of a run without windows that decide what it asks for, how many samples it
// stored, and when its acquisition may go on.
#include "app/exchangePacer.h"
#include "app/headlessChoice.h"
#include "app/headlessSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace {

const double N = std::nan("");

struct AppendedCase {
    const char* name;
    std::vector<double> before, after;
    std::size_t appended;
};

class Appended : public ::testing::TestWithParam<AppendedCase> {};

TEST_P(Appended, CountsWhatCameInFront) {
    EXPECT_EQ(HeadlessSamples::appended(GetParam().before, GetParam().after), GetParam().appended);
}

INSTANTIATE_TEST_SUITE_P(
    Histories, Appended,
    ::testing::Values(
        AppendedCase{"NothingYet", {N, N, N, N}, {N, N, N, N}, 0},
        AppendedCase{"FirstSamples", {N, N, N, N}, {12, 11, N, N}, 2},
        AppendedCase{"NothingNew", {12, 11, N, N}, {12, 11, N, N}, 0},
        AppendedCase{"OneMore", {12, 11, N, N}, {13, 12, 11, N}, 1},
        // A full history: the oldest entries fall out, the count still comes out right.
        AppendedCase{"FullHistory", {15, 14, 13, 12, 11}, {17, 16, 15, 14, 13}, 2},
        // A stamp that repeats an older one (the clock set back) is not mistaken for it.
        AppendedCase{"RepeatedStamp", {15, 14, 13, 12, 11}, {14, 15, 14, 13, 12}, 1},
        AppendedCase{"AllReplaced", {5, 4, 3}, {9, 8, 7}, 3}),
    [](const ::testing::TestParamInfo<AppendedCase>& param) { return param.param.name; });

// Three samples waiting, each published on channels 1 to 5; channel 3 lost its oldest
// message to an earlier drain.
void put_waiting_samples(ChannelSet& c) {
    for (int s = 1; s <= 3; ++s) {
        c.queue1.put({double(s)});
        c.queue2.put({double(-s)});
        if (s > 1) c.queue3.put({s, 100.0 + s});
        c.queue4.put({s, 200.0 + s});
        c.queue5.put({s, 300.0 + s});
        c.queue6.put({0, 0, s, 0});
    }
}

template <typename T>
std::vector<T> all(Channel<T>& channel) {
    std::vector<T> out;
    while (auto m = channel.take()) out.push_back(*m);
    return out;
}

TEST(KeepOldest, DropsTheNewestSamplesOnEveryChannelButTheStatus) {
    ChannelSet c;
    put_waiting_samples(c);
    HeadlessSamples::keep_oldest(c, 2);
    EXPECT_EQ(all(c.queue1), (std::vector<SweepArray>{{1.0}, {2.0}}));
    EXPECT_EQ(all(c.queue2), (std::vector<SweepArray>{{-1.0}, {-2.0}}));
    const auto q3 = all(c.queue3);
    ASSERT_EQ(q3.size(), 1u);
    EXPECT_EQ(q3[0].value, 102.0);
    const auto q5 = all(c.queue5);
    ASSERT_EQ(q5.size(), 2u);
    EXPECT_EQ(q5[1].value, 302.0);
    EXPECT_EQ(all(c.queue4).back().value, 202.0);
    EXPECT_EQ(all(c.queue6).size(), 3u);
}

TEST(KeepOldest, KeepsEverythingWithinTheLimit) {
    for (std::size_t keep : {3u, 5u}) {
        ChannelSet c;
        put_waiting_samples(c);
        HeadlessSamples::keep_oldest(c, keep);
        EXPECT_EQ(c.queue5.size(), 3u);
        EXPECT_EQ(c.queue3.size(), 2u);
    }
    ChannelSet c;
    put_waiting_samples(c);
    HeadlessSamples::keep_oldest(c, 0);
    EXPECT_TRUE(c.queue1.empty() && c.queue3.empty() && c.queue5.empty());
}

using Listed = std::optional<std::vector<std::string>>;
const Listed resonances = std::vector<std::string>{"24975000.0", "14985000.0", "4995000.0"};
const Listed crystals = std::vector<std::string>{"@10MHz_QCM", "@5MHz_QCM"};

struct SpeedCase {
    const char* name;
    SourceType source;
    std::optional<std::string> given;
    Listed listed;
    std::optional<std::string> value;
    std::optional<std::string> refusal;
};

class Speed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(Speed, IsAListedChoice) {
    const SpeedCase& c = GetParam();
    const auto got = HeadlessChoice::speed(c.source, c.given, c.listed);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.refusal, c.refusal);
}

const auto M = SourceType::serial;
const auto C = SourceType::calibration;
INSTANTIATE_TEST_SUITE_P(
    Choices, Speed,
    ::testing::Values(
        SpeedCase{"FundamentalByDefault", M, std::nullopt, resonances, "4995000.0", std::nullopt},
        SpeedCase{"ListedText", M, "14985000.0", resonances, "14985000.0", std::nullopt},
        SpeedCase{"SameNumberOtherText", M, "1.4985e7", resonances, "14985000.0", std::nullopt},
        SpeedCase{"Unreadable", M, "15MHz", resonances, std::nullopt,
                  "unreadable resonance frequency: '15MHz'"},
        SpeedCase{"NotListed", M, "5000000", resonances, std::nullopt,
                  "resonance frequency 5000000 is not in the resonance list: 24975000.0, "
                  "14985000.0, 4995000.0"},
        // Without a calibration the Worker refuses the run with its own lines.
        SpeedCase{"NoListYet", M, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        SpeedCase{"NoListYetGiven", M, "4995000.0", std::nullopt, "4995000.0", std::nullopt},
        SpeedCase{"CrystalType", C, "@5MHz_QCM", crystals, "@5MHz_QCM", std::nullopt},
        SpeedCase{"UnknownCrystalType", C, "@5MHz", crystals, std::nullopt,
                  "unknown crystal type: '@5MHz', choose @10MHz_QCM or @5MHz_QCM"},
        SpeedCase{"CrystalTypeRequired", C, std::nullopt, crystals, std::nullopt,
                  "the crystal type is required: --speed @10MHz_QCM or --speed @5MHz_QCM"}),
    [](const ::testing::TestParamInfo<SpeedCase>& param) { return param.param.name; });

TEST(Port, GivenOrFirstListed) {
    const std::vector<std::string> listed{"REPLAY:raw", "SIMULATED-K5", "/dev/ttyACM0"};
    EXPECT_EQ(HeadlessChoice::port(std::nullopt, listed).value, "REPLAY:raw");
    // Not listed: the Worker refuses it with its own lines.
    EXPECT_EQ(HeadlessChoice::port("/dev/ttyACM9", listed).value, "/dev/ttyACM9");
    const auto none = HeadlessChoice::port(std::nullopt, {});
    EXPECT_EQ(none.value, std::nullopt);
    EXPECT_EQ(none.refusal, "no port found");
}

// The pacer's gate, driven step by step: the acquisition side runs on a thread of its own
// and every step waits for the previous one, so nothing depends on timing.
class Pacer : public ::testing::Test {
  protected:
    std::atomic<bool> may_go_on{true};
    std::promise<void> awaited;
    ExchangePacer pacer{[this] { return may_go_on.load(); }, [this] { awaited.set_value(); }};

    std::future<void> exchange() {
        return std::async(std::launch::async, [this] { pacer.record("c", "r"); });
    }
    static void finished(std::future<void>& f) {
        ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
};

TEST_F(Pacer, LetsGoWhenNothingIsWaiting) {
    auto f = exchange();
    finished(f);
}

TEST_F(Pacer, HoldsUntilTheConditionHolds) {
    may_go_on = false;
    auto f = exchange();
    // A drain may go ahead at once: the thread waits at the gate.
    ASSERT_TRUE(pacer.begin_drain());
    may_go_on = true;
    pacer.end_drain();
    finished(f);
}

TEST_F(Pacer, ADrainDuringASweepWaitsForItsReturnToTheGate) {
    auto first = exchange();
    finished(first);  // the sweep is now in flight
    EXPECT_FALSE(pacer.begin_drain());
    auto second = exchange();  // back at the gate: the drain is handed over
    awaited.get_future().wait();
    ASSERT_TRUE(pacer.begin_awaited_drain());
    pacer.end_drain();
    finished(second);
    EXPECT_FALSE(pacer.begin_awaited_drain()) << "handed over once";
}

TEST_F(Pacer, ReleasedItNeverHolds) {
    may_go_on = false;
    auto f = exchange();
    pacer.release();
    finished(f);
    auto g = exchange();
    finished(g);
    EXPECT_TRUE(pacer.begin_drain());
}

}  // namespace
