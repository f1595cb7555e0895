/*
 * Checks the queues between the producing side, which puts messages in through ParserProcess, and
 * a consumer that takes them from the shared ChannelSet. Sweeps, status messages and outcomes wait
 * in separate channels, each first in, first out, with no order kept between channels. A take on
 * an empty channel returns an empty optional, so a consumer drains a channel by taking until that
 * happens. Messages own their data, and the last test runs both sides on different threads.
 */
#include "processors/channels.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Channel, EmptyChannelHasNothingToTake) {
    Channel<int> channel;
    EXPECT_TRUE(channel.empty());
    EXPECT_EQ(channel.size(), 0u);
    EXPECT_FALSE(channel.take().has_value());
}

// Every second sweep carries a sample, which must not affect its place in the queue.
TEST(Channel, KeepsTheOrderOfEachChannel) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    // Interleaved puts on two channels; each channel keeps its own order.
    for (std::int64_t k = 0; k < 5; ++k) {
        parser.add_sweep({double(k)}, {}, Sample{k, double(k) * 10, 0, 0});
        parser.add_status({0, 0, k, 0});
        parser.add_sweep({double(k + 100)}, {});
    }
    // The sweeps are drained before the status messages although they were put in alternately.
    std::vector<double> sweeps;
    std::vector<std::int64_t> status;
    while (auto m = set->sweeps.take()) sweeps.push_back(m->amplitude[0]);
    while (auto m = set->status.take()) status.push_back((*m)[2]);
    EXPECT_EQ(sweeps, (std::vector<double>{0, 100, 1, 101, 2, 102, 3, 103, 4, 104}));
    EXPECT_EQ(status, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

// samples_waiting() counts the sweeps that carry a sample, so it is 1 while two sweeps wait and
// drops to 0 once the second is taken. Taking the warm-up sweep does not change it.
TEST(Channel, ASampleTravelsWithItsSweepAndIsCountedAsWaiting) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    parser.add_sweep({1.0}, {-1.0});  // a warm-up sweep
    parser.add_sweep({2.0}, {-2.0}, Sample{7, 4995000.5, 3.4e-4, 25.5});
    parser.add_outcome(CalibrationOutcome{1, 0, "calibration section 3 of 10 failed: time-out"});
    EXPECT_EQ(set->sweeps.size(), 2u);
    EXPECT_EQ(set->samples_waiting(), 1u);
    EXPECT_TRUE(set->status.empty());
    EXPECT_FALSE(set->sweeps.take()->sample);
    const PublishedSweep second = *set->sweeps.take();
    EXPECT_EQ(second.amplitude, SweepArray{2.0});
    EXPECT_EQ(second.phase, SweepArray{-2.0});
    ASSERT_TRUE(second.sample);
    EXPECT_EQ(second.sample->timestamp, 7);
    EXPECT_EQ(second.sample->frequency, 4995000.5);
    EXPECT_EQ(second.sample->dissipation, 3.4e-4);
    EXPECT_EQ(second.sample->temperature, 25.5);
    EXPECT_EQ(set->samples_waiting(), 0u);
    EXPECT_EQ(set->outcome.take()->reason, "calibration section 3 of 10 failed: time-out");
}

// The first message is read only after the producer has overwritten its array. Had the channel
// kept a reference, it would show 2.0 and -1.0 instead of 501 ones.
TEST(Channel, CarriesCopiesNotTheProducersArray) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    SweepArray sweep(501, 1.0);
    parser.add_sweep(sweep, sweep);
    sweep.assign(501, 2.0);  // the producer reuses its array for the next sweep
    sweep[0] = -1.0;
    parser.add_sweep(sweep, sweep);
    const SweepArray first = set->sweeps.take()->amplitude;
    EXPECT_EQ(first, SweepArray(501, 1.0));
    EXPECT_EQ(set->sweeps.take()->phase[0], -1.0);
}

// The channels neither drop nor merge messages when nobody takes them, so memory grows with the
// backlog.
TEST(Channel, HoldsManyPendingMessages) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    // A consumer that falls behind: eleven calibration arrays of 50 001 values and many
    // status messages are all kept.
    for (int k = 0; k < 11; ++k) parser.add_sweep(SweepArray(50001, double(k)), {});
    for (std::int64_t k = 0; k < 10000; ++k) parser.add_status({0, 0, k, 0});
    EXPECT_EQ(set->sweeps.size(), 11u);
    EXPECT_EQ(set->status.size(), 10000u);
    for (int k = 0; k < 11; ++k) {
        const auto a = set->sweeps.take();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->amplitude.size(), 50001u);
        EXPECT_EQ(a->amplitude.back(), double(k));
    }
    EXPECT_TRUE(set->sweeps.empty());
}

TEST(Channel, ConsumerTakesWhileTheProducerPutsFromAnotherThread) {
    auto set = std::make_shared<ChannelSet>();
    constexpr std::int64_t count = 20000;
    // The thread holds its own shared_ptr to the set, which keeps the channels alive for as long
    // as it puts.
    std::thread producer([set] {
        ParserProcess parser(set);
        for (std::int64_t k = 0; k < count; ++k) {
            parser.add_status({0, 0, k, 0});
            parser.add_sweep(SweepArray(4, double(k)), {});
        }
    });
    // Takes as messages become visible; every message arrives once and in order.
    std::int64_t next6 = 0, next1 = 0;
    // Neither take blocks, so the loop polls both channels and goes on until both counts reach
    // 20000; one channel may finish well before the other.
    while (next6 < count || next1 < count) {
        if (auto m = set->status.take()) {
            ASSERT_EQ((*m)[2], next6);
            ++next6;
        }
        if (auto a = set->sweeps.take()) {
            // All four values are compared, so a sweep seen half written would fail as well as one
            // out of order.
            ASSERT_EQ(a->amplitude, SweepArray(4, double(next1)));
            ++next1;
        }
    }
    // After the join no further put can happen, which makes the two emptiness checks final.
    producer.join();
    EXPECT_TRUE(set->status.empty());
    EXPECT_TRUE(set->sweeps.empty());
}

}  // namespace
