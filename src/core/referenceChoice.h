#pragma once
#include <optional>
#include <string>
#include <utility>

// "FROM-TO": two times in seconds, 0 or more, FROM < TO (the span of a mean reference or of a
// drift window); nothing for any other text.
std::optional<std::pair<double, double>> parse_time_span(const std::string& text);

// Which row of a run the shifts of its combined log are taken against: the first row, the
// first row at or after a time, or the mean of the rows within an interval (times on the
// measurement logs' clock, seconds from the run's first sample).
struct ReferenceChoice {
    enum class Kind { first, at, mean };
    Kind kind = Kind::first;
    double from_s = 0.0;  // at: the time; mean: the interval's start
    double to_s = 0.0;    // mean: the interval's end

    // "first", "at:SECONDS" or "mean:FROM-TO" (FROM < TO, both 0 or more); nothing for any
    // other text.
    static std::optional<ReferenceChoice> parse(const std::string& text);
    // "row at 120.0 s", "mean of 60.0 s to 120.0 s", "first row".
    std::string text() const;
};
