/*
 * Checks a fixed-size history that is read newest first. A table of cases appends values to a new
 * RingBuffer and compares its snapshot, its count and its single positions with the expected ones.
 * Places not yet written hold the fill value, which is NaN unless another is given. Separate tests
 * cover old snapshots, another fill value and rejected arguments.
 */
#include "common/ringBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

const double N = std::nan("");

// Compares with NaN equal to NaN: unfilled places are part of the contents.
void expect_contents(const std::vector<double>& got, const std::vector<double>& want) {
    // Ends only this helper; it keeps the loop from reading past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN compares unequal to itself, so it needs a check of its own.
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "position " << i;
        else
            EXPECT_EQ(got[i], want[i]) << "position " << i;
    }
}

struct RingCase {
    const char* label;
    std::size_t capacity;
    std::vector<double> appended;
    std::vector<double> contents;  // newest first
    // Counts what was appended, up to the capacity. An appended NaN counts too, so contents alone
    // cannot give it: {N, 1, N} has size 2.
    std::size_t size;
};

class RingBufferTest : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingBufferTest, ContentsNewestFirst) {
    const RingCase& c = GetParam();
    RingBuffer ring(c.capacity);
    for (double v : c.appended) ring.append(v);
    expect_contents(ring.get_all(), c.contents);
    EXPECT_EQ(ring.size(), c.size);
    EXPECT_EQ(ring.is_full(), c.size == c.capacity);
    for (std::size_t i = 0; i < c.capacity; ++i) {
        if (std::isnan(c.contents[i]))
            EXPECT_TRUE(std::isnan(ring[i]));
        else
            EXPECT_EQ(ring[i], c.contents[i]) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingBufferTest,
    ::testing::Values(RingCase{"new", 3, {}, {N, N, N}, 0},
                      RingCase{"two_of_three", 3, {1, 2}, {2, 1, N}, 2},
                      RingCase{"just_full", 3, {1, 2, 3}, {3, 2, 1}, 3},
                      RingCase{"oldest_falls_out", 3, {1, 2, 3, 4}, {4, 3, 2}, 3},
                      RingCase{"wraps_twice", 3, {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5}, 3},
                      RingCase{"nan_counts", 3, {1, N}, {N, 1, N}, 2},
                      RingCase{
                          "infinities_kept", 2, {HUGE_VAL, -HUGE_VAL}, {-HUGE_VAL, HUGE_VAL}, 2},
                      RingCase{"capacity_one_first", 1, {5}, {5}, 1},
                      RingCase{"capacity_one_latest", 1, {5, 6, 7}, {7}, 1}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST(RingBuffer, SnapshotIsNotChangedByLaterAppends) {
    RingBuffer ring(3);
    ring.append(1);
    const auto before = ring.get_all();
    ring.append(2);
    expect_contents(before, {1, N, N});
}

TEST(RingBuffer, FillValueAndWholeNumbers) {
    RingBuffer ring(2, 0.0);
    // Below 2 to the power 53, so the double holds it exactly.
    ring.append(static_cast<double>(1556893325123456LL));  // a microsecond time stamp
    expect_contents(ring.get_all(), {1556893325123456.0, 0.0});
}

TEST(RingBuffer, InvalidCapacityAndPositionAreRejected) {
    EXPECT_THROW(RingBuffer(0), std::invalid_argument);
    RingBuffer ring(3);
    // The bound is the capacity, not the fill: ring is still empty, yet positions 0 to 2 can be
    // read and 3 is the first rejected.
    EXPECT_THROW(ring[3], std::out_of_range);
    EXPECT_THROW(ring[7], std::out_of_range);
}

}  // namespace
