/*
 * Writes the command lines that ask the device for a sweep, and reads a measurement line back.
 * parse_measurement checks its result by writing the command again with measurement, so a change
 * to the number format there also changes which lines are accepted.
 */
#include "protocol/sweepCommand.h"

#include "common/numberFormat.h"
#include "protocol/replyText.h"

#include <cmath>
#include <stdexcept>

std::string SweepCommand::measurement(double start, double stop, double step) {
    // The device takes a whole-number step; a step that is not a finite number has no
    // whole part to send.
    if (!std::isfinite(step) || std::fabs(step) >= 9.2e18)
        throw std::invalid_argument("sweep step is not a usable number");
    // The bound above lies just below 2^63, about 9.22e18, so this cast cannot overflow.
    const auto whole_step = static_cast<std::int64_t>(std::trunc(step));
    return NumberFormat::round_trip(start) + ";" + NumberFormat::round_trip(stop) + ";" +
           std::to_string(whole_step) + line_end;
}

std::optional<SweepCommand::Band> SweepCommand::parse_measurement(const std::string& command) {
    if (command.empty() || command.back() != line_end) return std::nullopt;
    const std::string line = command.substr(0, command.size() - 1);
    const auto fields = ReplyText::split(line, ';');
    if (fields.size() != 3) return std::nullopt;
    Band band;
    if (!ReplyText::parse_number(fields[0], band.start) ||
        !ReplyText::parse_number(fields[1], band.stop) ||
        !ReplyText::parse_number(fields[2], band.step))
        return std::nullopt;
    try {
        // Comparing the text refuses other spellings of the same numbers, such as a step of "16.0"
        // or "+16" where measurement writes "16".
        if (measurement(band.start, band.stop, band.step) != command) return std::nullopt;
    } catch (const std::invalid_argument&) {
        // A step such as 1e19 parses as a number but has no command, so it gives nullopt like
        // other unusable lines.
        return std::nullopt;
    }
    return band;
}

std::string SweepCommand::calibration(std::int64_t start, std::int64_t stop, std::int64_t step) {
    return std::to_string(start) + ";" + std::to_string(stop) + ";" + std::to_string(step) +
           line_end;
}
