#pragma once
#include "ui/statusDisplay.h"

#include <string>

class ControlsWindow;
class InformationDisplay;
struct PlotReference;
struct RunView;

// The status display of a run at each tick: the status word, information bar and progress
// of the control window and the current values of the information window, as
// StatusDisplay decides them from the run's view. It keeps the progress of the previous
// tick (the bar keeps it past the warm-up) until the next start. Main thread only.
class RunStatus {
  public:
    RunStatus(ControlsWindow& controls, InformationDisplay& information)
        : _controls(controls), _information(information) {}

    // A new run: the progress starts again.
    void start() { _completed = 0; }
    // A measurement's status against the reference of a run of one resonance.
    void show_measurement(const RunView& view, const PlotReference& reference);
    // A calibration's status for the crystal type calibrated for; pending until its outcome
    // has arrived.
    StatusDisplay::Outcome show_calibration(const RunView& view, const std::string& crystal);

  private:
    void _show(const StatusView& status);

    ControlsWindow& _controls;
    InformationDisplay& _information;
    int _completed = 0;
};
