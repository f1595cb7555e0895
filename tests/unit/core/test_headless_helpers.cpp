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

// Two warm-up sweeps without a sample, then three samples waiting, each with its sweep.
void put_waiting_samples(ChannelSet& c) {
    for (int s = -1; s <= 0; ++s) {
        c.sweeps.put({{double(s)}, {double(-s)}, std::nullopt});
        c.status.put({0, 0, s, 0});
    }
    for (int s = 1; s <= 3; ++s) {
        c.sweeps.put({{double(s)}, {double(-s)}, Sample{s, 100.0 + s, 200.0 + s, 300.0 + s}});
        c.status.put({0, 0, s, 0});
    }
}

template <typename T>
std::vector<T> all(Channel<T>& channel) {
    std::vector<T> out;
    while (auto m = channel.take()) out.push_back(*m);
    return out;
}

struct KeepCase {
    std::size_t keep;
    std::vector<double> sweeps_left;  // first amplitude value of every sweep left
};

TEST(KeepOldest, DropsTheSweepsOfTheNewestSamplesButNoStatus) {
    for (const KeepCase& c : {KeepCase{0, {-1, 0}}, KeepCase{2, {-1, 0, 1, 2}},
                              KeepCase{3, {-1, 0, 1, 2, 3}}, KeepCase{5, {-1, 0, 1, 2, 3}}}) {
        ChannelSet channels;
        put_waiting_samples(channels);
        HeadlessSamples::keep_oldest(channels, c.keep);
        std::vector<double> left;
        for (const PublishedSweep& sweep : all(channels.sweeps)) {
            left.push_back(sweep.amplitude.at(0));
            // Every sample stays with its own sweep.
            if (sweep.sample) {
                EXPECT_EQ(sweep.sample->frequency, 100.0 + sweep.amplitude[0]);
            }
        }
        EXPECT_EQ(left, c.sweeps_left) << "keep " << c.keep;
        EXPECT_EQ(all(channels.status).size(), 5u);
    }
}

// Two resonances swept in turn: only the second one's samples close a combined row, and
// nothing after the last kept row stays, so every log ends with the same cycle.
TEST(KeepOldest, CountsTheSamplesOfTheCountedTrackOnly) {
    for (const KeepCase& c : {KeepCase{0, {}}, KeepCase{1, {10, 11}}, KeepCase{2, {10, 11, 20, 21}},
                              KeepCase{4, {10, 11, 20, 21, 30}}}) {
        ChannelSet channels;
        for (int cycle = 1; cycle <= 3; ++cycle)
            for (std::size_t track = 0; track < 2; ++track)
                if (cycle < 3 || track == 0)
                    channels.sweeps.put({{10.0 * cycle + double(track)}, {}, Sample{}, track});
        HeadlessSamples::keep_oldest(channels, c.keep, std::size_t{1});
        std::vector<double> left;
        for (const PublishedSweep& sweep : all(channels.sweeps)) left.push_back(sweep.amplitude[0]);
        EXPECT_EQ(left, c.sweeps_left) << "keep " << c.keep;
    }
}

struct OvertonesCase {
    const char* given;
    std::size_t calibrated;
    std::vector<int> rows;
    std::optional<std::string> refusal;
};

TEST(Overtones, AreHarmonicsTheCrystalHas) {
    const char* five = "the crystal has no overtone ";
    for (const OvertonesCase& c : {
             OvertonesCase{"1,3,5", 5, {0, 1, 2}, std::nullopt},
             OvertonesCase{"9,1", 5, {0, 4}, std::nullopt},
             OvertonesCase{"3,3", 5, {1}, std::nullopt},
             OvertonesCase{"all", 5, {0, 1, 2, 3, 4}, std::nullopt},
             OvertonesCase{"all", 3, {0, 1, 2}, std::nullopt},
             OvertonesCase{
                 "1,7", 3, {}, std::string(five) + "7: its calibrated harmonics are 1, 3, 5"},
             OvertonesCase{
                 "2", 5, {}, std::string(five) + "2: its calibrated harmonics are 1, 3, 5, 7, 9"},
             OvertonesCase{
                 "0", 5, {}, std::string(five) + "0: its calibrated harmonics are 1, 3, 5, 7, 9"},
             OvertonesCase{
                 "-1", 5, {}, std::string(five) + "-1: its calibrated harmonics are 1, 3, 5, 7, 9"},
             OvertonesCase{
                 "11", 5, {}, std::string(five) + "11: its calibrated harmonics are 1, 3, 5, 7, 9"},
         }) {
        const HeadlessChoice::Rows got = HeadlessChoice::overtones(c.given, c.calibrated);
        EXPECT_EQ(got.rows, c.rows) << c.given;
        EXPECT_EQ(got.refusal, c.refusal) << c.given;
    }
}

TEST(Average, TakesOneToFiftySweeps) {
    for (int n : {1, 20, 50}) EXPECT_EQ(HeadlessChoice::average(n), std::nullopt) << n;
    EXPECT_EQ(HeadlessChoice::average(0), "the mean takes 1 to 50 sweeps, not 0 (--average)");
    EXPECT_EQ(HeadlessChoice::average(51), "the mean takes 1 to 50 sweeps, not 51 (--average)");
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
    ChannelSet channels;
    ExchangePacer pacer{[this](const ChannelSet&) { return may_go_on.load(); },
                        [this] { awaited.set_value(); }};

    std::future<void> exchange() {
        return std::async(std::launch::async, [this] { pacer.pass(channels); });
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
