#include "app/headlessSamples.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t filled(const std::vector<double>& history) {
    const auto first_unfilled =
        std::find_if(history.begin(), history.end(), [](double v) { return std::isnan(v); });
    return static_cast<std::size_t>(first_unfilled - history.begin());
}

// Enough entries to tell the earlier newest entries apart from a coincidence.
constexpr std::size_t match_length = 4;

template <typename T>
void drop_newest(Channel<T>& channel, std::size_t count) {
    std::vector<T> messages;
    while (auto m = channel.take()) messages.push_back(std::move(*m));
    const std::size_t keep = messages.size() - std::min(count, messages.size());
    for (std::size_t i = 0; i < keep; ++i) channel.put(std::move(messages[i]));
}

}  // namespace

std::size_t HeadlessSamples::appended(const std::vector<double>& before,
                                      const std::vector<double>& after) {
    const std::size_t old_filled = filled(before);
    if (old_filled == 0) return filled(after);
    for (std::size_t k = 0; k < after.size(); ++k) {
        // Near the end of a full history fewer of the earlier entries are left to compare.
        const auto m =
            static_cast<std::ptrdiff_t>(std::min({old_filled, match_length, after.size() - k}));
        if (std::equal(before.begin(), before.begin() + m,
                       after.begin() + static_cast<std::ptrdiff_t>(k)))
            return k;
    }
    // The earlier entries have been pushed out entirely.
    return filled(after);
}

void HeadlessSamples::keep_oldest(ChannelSet& channels, std::size_t keep) {
    const std::size_t waiting = channels.queue5.size();
    if (waiting <= keep) return;
    // Every sample publishes on channels 1 to 5 together, so the newest messages of each
    // of them belong to the newest samples.
    const std::size_t excess = waiting - keep;
    drop_newest(channels.queue1, excess);
    drop_newest(channels.queue2, excess);
    drop_newest(channels.queue3, excess);
    drop_newest(channels.queue4, excess);
    drop_newest(channels.queue5, excess);
}
