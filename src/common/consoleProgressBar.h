#pragma once
#include <chrono>
#include <string>

// The console progress bar of the measurement warm-up: the empty tag, a blank, a bar of
// ">" markers, a blank, the percentage, a blank and the elapsed time, redrawn in place
// with a carriage return. It writes console output only, never log records.
class ConsoleProgressBar {
  public:
    static constexpr int bar_width = 25;

    explicit ConsoleProgressBar(int maximum);

    // Starts the elapsed clock and draws the empty bar.
    void start();
    void update(int value);
    // Draws the full bar and ends its line, so that later output starts below it.
    void finish();

    // One frame without the tag and its blank, e.g. ">>>>>                     20% 0:00:03".
    static std::string render(int value, int maximum, long elapsed_seconds);

  private:
    int maximum_;
    std::chrono::steady_clock::time_point started_;
    long elapsed_seconds() const;
};
