/*
 * Passes what a run's view holds at each tick through StatusDisplay and hands the result to both
 * windows. Each show method gives the previous _completed in and stores the one returned, so a
 * tick builds on the last.
 */
#include "ui/runStatus.h"

#include "core/runView.h"
#include "ui/appWindows.h"
#include "ui/informationDisplay.h"
#include "ui/plotReference.h"

#include <cmath>

void RunStatus::show_measurement(const RunView& view, const PlotReference& reference) {
    // A default status stands in while the view has none yet.
    const MeasurementStatus status = view.measurement.value_or(MeasurementStatus{});
    const auto shown = StatusDisplay::measurement(
        {view.newest(&ResonanceView::frequency), view.newest(&ResonanceView::dissipation),
         view.newest(&ResonanceView::temperature), status.left_cut_off, status.right_cut_off,
         status.sweep_index, reference.on, reference.frequency, reference.dissipation, _completed,
         view.write_failure.value_or("")});
    _completed = shown.completed;
    _show(shown.view);
}

StatusDisplay::Outcome RunStatus::show_calibration(const RunView& view,
                                                   const std::string& crystal) {
    const CalibrationStatus status = view.calibration.value_or(CalibrationStatus{});
    const double nan = std::nan("");
    const auto& outcome = view.calibration_outcome;
    // Both errors are NaN until the outcome has arrived, which keeps "no result yet" apart from an
    // error value of 0.
    const auto shown = StatusDisplay::calibration(
        {status.error, status.section, outcome ? double(outcome->error) : nan,
         outcome ? double(outcome->peak_error) : nan, _completed, status.failure.value_or(""),
         crystal, status.peaks});
    _completed = shown.completed;
    _show(shown.view);
    return shown.outcome;
}

void RunStatus::_show(const StatusView& status) {
    _controls.show_status(status);
    _information.show_status(status);
}
