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

TEST(Channel, KeepsTheOrderOfEachChannel) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    // Interleaved puts on two channels; each channel keeps its own order.
    for (std::int64_t k = 0; k < 5; ++k) {
        parser.add3({k, double(k) * 10});
        parser.add6({0, 0, k, 0});
        parser.add3({k + 100, 0});
    }
    std::vector<std::int64_t> third, sixth;
    while (auto m = set->queue3.take()) third.push_back(m->timestamp);
    while (auto m = set->queue6.take()) sixth.push_back((*m)[2]);
    EXPECT_EQ(third, (std::vector<std::int64_t>{0, 100, 1, 101, 2, 102, 3, 103, 4, 104}));
    EXPECT_EQ(sixth, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST(Channel, EachAddPutsOnItsOwnChannelOnly) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    parser.add1({1.0});
    parser.add2({2.0, 2.0});
    parser.add4({4, 4.0});
    parser.add5({5, 5.0});
    EXPECT_EQ(set->queue1.size(), 1u);
    EXPECT_EQ(set->queue2.size(), 1u);
    EXPECT_EQ(set->queue3.size(), 0u);
    EXPECT_EQ(set->queue4.size(), 1u);
    EXPECT_EQ(set->queue5.size(), 1u);
    EXPECT_EQ(set->queue6.size(), 0u);
    EXPECT_EQ(set->queue2.take()->size(), 2u);
    EXPECT_EQ(set->queue5.take()->timestamp, 5);
}

TEST(Channel, CarriesCopiesNotTheProducersArray) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    SweepArray sweep(501, 1.0);
    parser.add1(sweep);
    sweep.assign(501, 2.0);  // the producer reuses its array for the next sweep
    sweep[0] = -1.0;
    parser.add1(sweep);
    const SweepArray first = *set->queue1.take();
    EXPECT_EQ(first, SweepArray(501, 1.0));
    EXPECT_EQ((*set->queue1.take())[0], -1.0);
}

TEST(Channel, HoldsManyPendingMessages) {
    auto set = std::make_shared<ChannelSet>();
    ParserProcess parser(set);
    // A consumer that falls behind: eleven calibration arrays of 50 001 values and many
    // status messages are all kept.
    for (int k = 0; k < 11; ++k) parser.add1(SweepArray(50001, double(k)));
    for (std::int64_t k = 0; k < 10000; ++k) parser.add6({0, 0, k, 0});
    EXPECT_EQ(set->queue1.size(), 11u);
    EXPECT_EQ(set->queue6.size(), 10000u);
    for (int k = 0; k < 11; ++k) {
        const auto a = set->queue1.take();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->size(), 50001u);
        EXPECT_EQ(a->back(), double(k));
    }
    EXPECT_TRUE(set->queue1.empty());
}

TEST(Channel, ConsumerTakesWhileTheProducerPutsFromAnotherThread) {
    auto set = std::make_shared<ChannelSet>();
    constexpr std::int64_t count = 20000;
    std::thread producer([set] {
        ParserProcess parser(set);
        for (std::int64_t k = 0; k < count; ++k) {
            parser.add6({0, 0, k, 0});
            parser.add1(SweepArray(4, double(k)));
        }
    });
    // Takes as messages become visible; every message arrives once and in order.
    std::int64_t next6 = 0, next1 = 0;
    while (next6 < count || next1 < count) {
        if (auto m = set->queue6.take()) {
            ASSERT_EQ((*m)[2], next6);
            ++next6;
        }
        if (auto a = set->queue1.take()) {
            ASSERT_EQ(*a, SweepArray(4, double(next1)));
            ++next1;
        }
    }
    producer.join();
    EXPECT_TRUE(set->queue6.empty());
    EXPECT_TRUE(set->queue1.empty());
}

}  // namespace
