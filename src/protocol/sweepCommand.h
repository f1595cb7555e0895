#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A sweep command as the application writes it: "start;stop;step" and the line end, one
// command a line. The device answers each with one reply (SweepReply); SweepRequest is how
// the device reads the line.
class SweepCommand {
  public:
    static constexpr char line_end = '\n';

    // "4989500.0;4997500.0;16\n": round-trip decimals, step truncated toward zero.
    // std::invalid_argument for a step that is not a finite number of int64 range.
    static std::string measurement(double start, double stop, double step);
    // "1000000;6000000;1000\n"
    static std::string calibration(std::int64_t start, std::int64_t stop, std::int64_t step);

    // The band a measurement command asks for, read back: nullopt unless `command` is
    // exactly what measurement() writes for it.
    struct Band {
        double start = 0.0;
        double stop = 0.0;
        double step = 0.0;
    };
    static std::optional<Band> parse_measurement(const std::string& command);
};
