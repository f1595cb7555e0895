#include "common/localClock.h"

#include <chrono>

LocalTime LocalClock::now() {
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    LocalTime out;
    // The reentrant forms: the acquisition thread and the user interface may both ask.
#if defined(_WIN32)
    localtime_s(&out.tm, &secs);
#else
    localtime_r(&secs, &out.tm);
#endif
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    out.millis = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return out;
}
