#pragma once
#include <cstdint>
#include <ctime>

// One reading of the local wall clock, broken down, with the fraction of the second that
// std::tm lacks. Everything that stamps local time (start stamp, CSV rows, log records,
// the time stamps of the averaged values) reads the clock here, so a date and a time taken
// together always belong to one instant.
struct LocalTime {
    std::tm tm{};
    int millis = 0;  // whole milliseconds within the second
    int micros = 0;  // whole microseconds within the second
};

class LocalClock {
  public:
    static LocalTime now();
    // The local time of an instant given as microseconds since 1970-01-01 00:00 UTC (a
    // file's modification time, say).
    static LocalTime at_system_us(std::int64_t since_epoch_us);

    // Local wall-clock time taken as if it were UTC, in whole microseconds since
    // 1970-01-01 00:00: the plots show these stamps as UTC and so show local time. The
    // date is counted by arithmetic (proleptic Gregorian), without asking the system for
    // a time zone.
    static std::int64_t as_if_utc_us(const LocalTime& local);
    static std::int64_t now_as_if_utc_us() { return as_if_utc_us(now()); }
    // The reverse: the local time that such a stamp stands for, broken down (weekday and
    // day of the year included), so that a row written later shows the stamp's own instant.
    static LocalTime from_as_if_utc_us(std::int64_t stamp_us);
};
