/*
 * Converts between microsecond counts and broken-down local time. now() passes the system clock to
 * at_system_us, which applies the system's time zone. The as-if-UTC pair instead does pure
 * calendar arithmetic on the local fields, using the two day-count helpers, so its stamps can be
 * turned back into the same date and time without consulting the zone.
 */
#include "common/localClock.h"

#include <chrono>

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at its end.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0 and 1 April gives 31. The -3 relies on unsigned
    // wrap-around, which brings March to month 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days. For 1970-01-01, era 4 gives 584388 and the day within it
    // is 135080; together they make 719468, so the result is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The civil date of a day count from 1970-01-01 (the inverse of days_from_civil).
void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. The era's last day, 146096, becomes 145999
    // and gives year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

LocalTime LocalClock::now() {
    using namespace std::chrono;
    return at_system_us(
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

LocalTime LocalClock::at_system_us(std::int64_t since_epoch) {
    // Whole seconds rounded down, so that the fraction is never negative.
    std::int64_t secs = since_epoch / 1000000;
    std::int64_t micros = since_epoch % 1000000;
    // Division truncates toward zero: -1 gives second 0 and remainder -1, corrected here to second
    // -1 and 999999 microseconds.
    if (micros < 0) {
        micros += 1000000;
        secs -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    LocalTime out;
    // The reentrant forms: the acquisition thread and the user interface may both ask.
#if defined(_WIN32)
    localtime_s(&out.tm, &t);
#else
    localtime_r(&t, &out.tm);
#endif
    out.micros = static_cast<int>(micros);
    out.millis = out.micros / 1000;
    return out;
}

// Reads the local fields as if they were UTC and ignores tm_isdst, so two instants in an hour
// repeated by a clock change can get the same stamp.
std::int64_t LocalClock::as_if_utc_us(const LocalTime& local) {
    const std::tm& tm = local.tm;
    const std::int64_t days = days_from_civil(
        tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
    const std::int64_t seconds = days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return seconds * 1000000 + local.micros;
}

LocalTime LocalClock::from_as_if_utc_us(std::int64_t stamp_us) {
    std::int64_t seconds = stamp_us / 1000000;
    std::int64_t micros = stamp_us % 1000000;
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t second_of_day = seconds % 86400;
    // Times before 1970 need the same correction for days, so that hour, minute and second stay
    // non-negative.
    if (second_of_day < 0) {
        second_of_day += 86400;
        days -= 1;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(days, year, month, day);
    LocalTime local;
    local.tm.tm_year = year - 1900;
    local.tm.tm_mon = static_cast<int>(month) - 1;
    local.tm.tm_mday = static_cast<int>(day);
    local.tm.tm_hour = static_cast<int>(second_of_day / 3600);
    local.tm.tm_min = static_cast<int>(second_of_day / 60 % 60);
    local.tm.tm_sec = static_cast<int>(second_of_day % 60);
    // days % 7 lies in -6..6, and adding 11 makes it positive: day 0 gives 4, Thursday, and day -1
    // gives 3.
    local.tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    local.tm.tm_yday = static_cast<int>(days - days_from_civil(year, 1, 1));
    // The stamp does not hold the daylight-saving state, so it is marked as unknown.
    local.tm.tm_isdst = -1;
    local.micros = static_cast<int>(micros);
    local.millis = local.micros / 1000;
    return local;
}
