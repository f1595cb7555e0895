#include "link/serialLink.h"

#include <algorithm>
#include <chrono>

namespace {

// The longest single wait, so that a stop request is seen within this time.
constexpr int stop_poll_ms = 100;

}  // namespace

bool SerialLink::discard_until_quiet(const QuietWait& wait) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    // A bound of 0 or less means none: only the quiet line or a stop request ends the wait.
    const auto deadline = wait.bound_ms > 0 ? started + std::chrono::milliseconds(wait.bound_ms)
                                            : Clock::time_point::max();
    const auto quiet = std::chrono::milliseconds(std::max(0, wait.quiet_ms));
    discard();
    auto last_input = Clock::now();
    for (;;) {
        if (bytes_waiting() > 0) {
            discard();
            last_input = Clock::now();
        }
        const auto now = Clock::now();
        if (now - last_input >= quiet) return true;
        if (wait.stop_flag && wait.stop_flag->load()) return false;
        if (now >= deadline) return false;
        const auto left = std::min(last_input + quiet, deadline) - now;
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        wait_for_input(static_cast<int>(std::clamp<std::int64_t>(left_ms, 1, stop_poll_ms)));
    }
}
