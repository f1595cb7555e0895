#pragma once
#include <cstddef>
#include <optional>
#include <string>

// A sweep command as the device reads it: "start;stop;step" (the line end removed).
struct SweepRequest {
    double start_hz = 0.0;
    double step_hz = 0.0;
    std::size_t points = 0;

    double frequency(std::size_t i) const { return start_hz + double(i) * step_hz; }

    // The device works in whole hertz steps, so the step is truncated; the points run
    // from start to stop inclusive: floor((stop - start) / step) + 1. A line that does
    // not describe an increasing sweep of at most `max_points` points gives nothing.
    static std::optional<SweepRequest> parse(const std::string& line, std::size_t max_points);
};
