#pragma once
#include "link/exchangeRecorders.h"
#include "link/linkRegistry.h"
#include "link/serialLink.h"
#include "link/sessionManifest.h"

#include <functional>

// Bounds of the reply wait. A real device needs a few seconds for a 5001-point
// calibration section and well under a second for a 501-point sweep; the bounds leave a
// wide margin so that only a device that has stopped answering runs into them. The stop
// flag is looked at during the wait as well, so a bound never delays STOP or the exit.
struct ExchangeTimeouts {
    static constexpr int measurement_default_ms = 10000;
    static constexpr int calibration_default_ms = 30000;

    int measurement_ms = measurement_default_ms;
    int calibration_ms = calibration_default_ms;
    // Silence on the line after which a run sends its first command, or the next one
    // after an exchange that failed: long beside the gaps inside a reply, short beside a
    // sweep.
    int quiet_ms = QuietWait::quiet_default_ms;
};

// What a run works with besides its own settings: the device links it may open, how long
// it waits for a reply, who watches its exchanges and who is told of its event markers.
// The program builds one from its command line and hands it to every Worker; each run
// works on a copy of its own, made when it is configured, so nothing here changes under a
// running acquisition. A default-made context offers no port at all: a test sees only the
// devices it adds.
struct RunContext {
    LinkRegistry links;
    ExchangeTimeouts timeouts;
    ExchangeRecorders recorders;
    // Called on the user-interface thread for every event marker of a measurement run
    // (START, STOP, reference presses, typed notes) as it is added; empty: nobody.
    std::function<void(const SessionMarker&)> marker_observer;
};
