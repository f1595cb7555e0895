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
        // Quiet only by a poll that found nothing, timed before it: the silence then lasted
        // at least from the last discard to that time, however long this thread was kept
        // from running since. (Timed after a poll that found bytes, a thread that a loaded
        // machine held back for the quiet time would call a babbling line quiet.)
        const auto polled = Clock::now();
        if (bytes_waiting() > 0) {
            discard();
            last_input = Clock::now();
        } else if (polled - last_input >= quiet) {
            return true;
        }
        if (wait.stop_flag && wait.stop_flag->load()) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::min(last_input + quiet, deadline) - now;
        const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        wait_for_input(static_cast<int>(std::clamp<std::int64_t>(left_ms, 1, stop_poll_ms)));
    }
}
