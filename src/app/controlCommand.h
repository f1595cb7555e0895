#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One line of the control port's protocol, read: a command word and its arguments,
// separated by blanks. Nothing here knows the run; whether the command makes sense now is
// RunControl's to say.
//
//   help | status | stop | subscribe rows
//   mark TEXT                         TEXT: the rest of the line
//   reference set | reset | mean FROM TO    FROM, TO: seconds of the combined log's clock
//   start [overtones N...] [average N]      harmonics (blanks or commas between), 1..50
struct ControlCommand {
    enum class Kind {
        help,
        status,
        mark,
        reference_set,
        reference_reset,
        reference_mean,
        start,
        stop,
        subscribe_rows
    };
    Kind kind = Kind::help;
    std::string text;  // mark
    double from_s = 0.0, to_s = 0.0;
    std::vector<int> overtones;  // start; empty: the program's default resonance
    std::optional<int> average;  // start

    // The command of `line` (without its line end), or why it is not one.
    static std::variant<ControlCommand, std::string> parse(const std::string& line);
    // The commands as `help` lists them, one usage each.
    static const std::vector<std::string>& usage();
};
