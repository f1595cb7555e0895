#include "common/localClock.h"

#include <chrono>

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

LocalTime LocalClock::now() {
    using namespace std::chrono;
    const std::int64_t since_epoch =
        duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Whole seconds rounded down, so that the fraction is never negative.
    std::int64_t secs = since_epoch / 1000000;
    std::int64_t micros = since_epoch % 1000000;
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

std::int64_t LocalClock::as_if_utc_us(const LocalTime& local) {
    const std::tm& tm = local.tm;
    const std::int64_t days = days_from_civil(
        tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
    const std::int64_t seconds = days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return seconds * 1000000 + local.micros;
}
