#include "protocol/sweepCommand.h"

#include "common/numberFormat.h"

#include <cmath>
#include <stdexcept>

std::string SweepCommand::measurement(double start, double stop, double step) {
    // The device takes a whole-number step; a step that is not a finite number has no
    // whole part to send.
    if (!std::isfinite(step) || std::fabs(step) >= 9.2e18)
        throw std::invalid_argument("sweep step is not a usable number");
    const auto whole_step = static_cast<std::int64_t>(std::trunc(step));
    return NumberFormat::round_trip(start) + ";" + NumberFormat::round_trip(stop) + ";" +
           std::to_string(whole_step) + line_end;
}

std::string SweepCommand::calibration(std::int64_t start, std::int64_t stop, std::int64_t step) {
    return std::to_string(start) + ";" + std::to_string(stop) + ";" + std::to_string(step) +
           line_end;
}
