#pragma once
#include "app/controlCommand.h"

#include <string>

class ControlTarget;

// What the control port's commands do to the program's run: each line gets one reply, a
// JSON object on one line, {"ok":true,...} or {"ok":false,"error":"<why>"} when the line is
// no command or the command makes no sense in the run's state (a marker without a run, a
// start while one goes, a reference before the first combined row). Every command that
// changes the run leaves a marker: START and STOP as from the windows, "Set Reference" and
// "Reset Reference" as the reference button's, "Set Reference: mean of FROM s to TO s",
// and a mark's own text; each is said on the console as "Marker added: <text>", as a
// marker from standard input is.
//
// Replies hold only text the program made or JSON-escaped text of the run, so whatever
// bytes a client sends, the reply is valid JSON (invalid UTF-8 becomes U+FFFD).
//
// States ("state" of status): "idle" before the first start, "warm-up" while a
// measurement has no combined row yet, "monitoring" after, "calibrating" during a
// calibration started in the windows, "stopped" once the latest run has ended.
class RunControl {
  public:
    explicit RunControl(ControlTarget& target) : _target(target) {}

    struct Reply {
        std::string json;        // one line, without its line end
        bool subscribe = false;  // the client now follows the rows (subscribe rows)
    };
    Reply handle(const std::string& line);

    static std::string error(const std::string& why);

  private:
    std::string _status() const;
    std::string _state() const;
    std::string _mark(const std::string& text);
    std::string _reference(const ControlCommand& command);
    std::string _start(const ControlCommand& command);
    std::string _stop();
    // Why a command that changes the measurement cannot now; empty when it can.
    std::string _not_measuring() const;
    bool _add_marker(const std::string& text);

    ControlTarget& _target;
};
