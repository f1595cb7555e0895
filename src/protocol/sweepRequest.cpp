/*
 * Reads a sweep command in two stages: all fields must be numbers, then they must describe a
 * rising sweep.
 */
#include "protocol/sweepRequest.h"

#include "protocol/replyText.h"

#include <cmath>

std::optional<SweepRequest> SweepRequest::parse(const std::string& line, std::size_t max_points) {
    const auto fields = ReplyText::split(line, ';');
    if (fields.size() != 3) return std::nullopt;
    double start = 0, stop = 0, step = 0;
    if (!ReplyText::parse_number(fields[0], start) || !ReplyText::parse_number(fields[1], stop) ||
        !ReplyText::parse_number(fields[2], step))
        return std::nullopt;
    step = std::trunc(step);
    // The negated comparisons also refuse NaN. A step of 0.9 has become 0 and stops here, before
    // the division.
    if (!(step >= 1) || !(stop >= start) || !(start > 0)) return std::nullopt;
    const double intervals = std::floor((stop - start) / step);
    if (!(intervals < double(max_points))) return std::nullopt;
    SweepRequest request;
    request.start_hz = start;
    request.step_hz = step;
    // 100;250;60 gives floor(2.5) + 1 = 3 points: 100, 160 and 220.
    request.points = static_cast<std::size_t>(intervals) + 1;
    return request;
}
