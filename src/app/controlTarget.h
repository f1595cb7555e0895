#pragma once
#include <optional>
#include <string>
#include <vector>

class Worker;

// What the control port acts on: the program's run, in the windows or without them. Every
// call comes from the main thread, between the run's drains.
class ControlTarget {
  public:
    struct StartRequest {
        std::vector<int> overtones;  // harmonics; empty: the program's own choice
        std::optional<int> average;  // sweeps in each mean; none: the program's own choice
    };

    virtual ~ControlTarget() = default;
    // "windows" or "headless".
    virtual std::string program() const = 0;
    // The Worker of the run going or of the latest one; nullptr before the first start.
    virtual Worker* worker() = 0;
    virtual bool running() const = 0;
    // Starts a measurement as START does; why not, when it could not start.
    virtual std::optional<std::string> start(const StartRequest& request) = 0;
    // Stops the run going as STOP does: once it returns, everything the run published is
    // stored.
    virtual void stop() = 0;
    // A marker was added or the reference changed through the port (the windows redraw).
    virtual void changed() {}
};
