/*
 * Draws a progress bar with percentage and elapsed time on one console line, each frame
 * overwriting the last. start resets the clock, update draws, and finish fills the bar and ends
 * the line.
 */
#include "common/consoleProgressBar.h"

#include "common/console.h"

#include <algorithm>
#include <cstdio>

ConsoleProgressBar::ConsoleProgressBar(int maximum)
    : maximum_(std::max(1, maximum)), started_(std::chrono::steady_clock::now()) {}

void ConsoleProgressBar::start() {
    started_ = std::chrono::steady_clock::now();
    update(0);
}

void ConsoleProgressBar::update(int value) {
    Console::overwrite(render(value, maximum_, elapsed_seconds()));
}

void ConsoleProgressBar::finish() {
    update(maximum_);
    // Frames end in a carriage return; without this line feed the next output would overwrite the
    // full bar.
    Console::raw("\n");
}

long ConsoleProgressBar::elapsed_seconds() const {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - started_)
                                 .count());
}

std::string ConsoleProgressBar::render(int value, int maximum, long elapsed_seconds) {
    // Keeps the divisions below from dividing by zero.
    maximum = std::max(1, maximum);
    value = std::clamp(value, 0, maximum);
    const int filled = value * bar_width / maximum;
    std::string bar(static_cast<std::size_t>(filled), '>');
    bar.append(static_cast<std::size_t>(bar_width - filled), ' ');
    const long secs = std::max(0L, elapsed_seconds);
    char tail[64];
    // Percentages round down: 1 of 3 shows 33%. 3725 seconds show as 1:02:05.
    std::snprintf(tail, sizeof tail, "%3d%% %ld:%02ld:%02ld", value * 100 / maximum, secs / 3600,
                  (secs / 60) % 60, secs % 60);
    return bar + " " + tail;
}
