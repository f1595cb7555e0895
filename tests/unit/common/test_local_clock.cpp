/*
 * Checks the conversion between local calendar fields and a microsecond count that treats those
 * fields as if they were UTC. Each table row is converted both ways, so an error in one direction
 * cannot be hidden by the other. The remaining tests read the real clock, so they check only
 * bounds and how milliseconds relate to microseconds.
 */
#include "common/localClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

struct StampCase {
    int year, month, day, hour, minute, second;
    int micros;
    std::int64_t expected;
};

class LocalStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(LocalStamps, CountLocalTimeAsIfItWereUtc) {
    const StampCase& c = GetParam();
    LocalTime local;
    // The tm fields count years from 1900 and months from 0, so 2000-02-29 is stored as year 100,
    // month 1, day 29.
    local.tm.tm_year = c.year - 1900;
    local.tm.tm_mon = c.month - 1;
    local.tm.tm_mday = c.day;
    local.tm.tm_hour = c.hour;
    local.tm.tm_min = c.minute;
    local.tm.tm_sec = c.second;
    local.micros = c.micros;
    local.millis = c.micros / 1000;
    EXPECT_EQ(LocalClock::as_if_utc_us(local), c.expected);

    // And back: the stamp names the same local instant.
    const LocalTime back = LocalClock::from_as_if_utc_us(c.expected);
    EXPECT_EQ(back.tm.tm_year, local.tm.tm_year);
    EXPECT_EQ(back.tm.tm_mon, local.tm.tm_mon);
    EXPECT_EQ(back.tm.tm_mday, local.tm.tm_mday);
    EXPECT_EQ(back.tm.tm_hour, local.tm.tm_hour);
    EXPECT_EQ(back.tm.tm_min, local.tm.tm_min);
    EXPECT_EQ(back.tm.tm_sec, local.tm.tm_sec);
    EXPECT_EQ(back.micros, c.micros);
    EXPECT_EQ(back.millis, c.micros / 1000);
}

// 14:00 on the first day is 14 * 3600 = 50400 s, and 17 µs more give 50400000017. The last row
// lies before the epoch: -1 s plus 500000 µs is -500000, so the way back must round the seconds
// down to keep micros positive.
INSTANTIATE_TEST_SUITE_P(
    Dates, LocalStamps,
    ::testing::Values(StampCase{1970, 1, 1, 0, 0, 0, 0, 0},
                      StampCase{1970, 1, 1, 14, 0, 0, 17, 50400000017LL},
                      StampCase{2000, 2, 29, 0, 0, 0, 0, 951782400000000LL},
                      StampCase{2000, 3, 1, 0, 0, 0, 999999, 951868800999999LL},
                      StampCase{2024, 1, 5, 10, 11, 12, 500000, 1704449472500000LL},
                      StampCase{2100, 3, 1, 0, 0, 0, 0, 4107542400000000LL},
                      StampCase{2026, 12, 31, 23, 59, 59, 999999, 1798761599999999LL},
                      StampCase{1969, 12, 31, 23, 59, 59, 500000, -500000LL}));

TEST(LocalTimestamp, IsWithinADayOfUtc) {
    // Time zones lie within 14 hours of UTC.
    const auto utc = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::int64_t stamp = LocalClock::now_as_if_utc_us();
    // The limit of 15 hours leaves an hour of slack for the time that passes between the two clock
    // readings.
    EXPECT_LT(std::llabs(stamp - utc), 15LL * 3600 * 1000000);
}

TEST(LocalTimestamp, FractionOfTheSecondIsOneReading) {
    // Milliseconds (log records, CSV rows) and microseconds (stamps of the averages) come
    // from the same reading: the milliseconds are the microseconds cut to thousands.
    for (int i = 0; i < 100; ++i) {
        const LocalTime t = LocalClock::now();
        ASSERT_GE(t.micros, 0);
        ASSERT_LT(t.micros, 1000000);
        ASSERT_EQ(t.millis, t.micros / 1000);
    }
}

}  // namespace
