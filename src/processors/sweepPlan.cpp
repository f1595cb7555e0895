/*
 * Turns one row of the overtone table into the grid, step and spline size of a sweep, and into the
 * command text for the device. for_resonance takes the table's values and leaves the band
 * arithmetic to with_band. The length of readFREQ carries the number of points between the two, so
 * it is set before the band.
 */
#include "processors/sweepPlan.h"

#include "common/overtoneTables.h"
#include "protocol/sweepCommand.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

SweepPlan SweepPlan::for_resonance(const std::vector<double>& peaks, int index, int samples) {
    const std::optional<OvertoneWindow> window = OvertoneTables::window_for(peaks, index);
    if (!window)
        throw std::out_of_range("no resonance with index " + std::to_string(index) +
                                " in the overtone table");
    SweepPlan plan;
    plan.overtone_name = window->name;
    plan.overtone_value = window->peak_frequency;
    plan.harmonic = OvertoneTables::harmonic_for(peaks.size(), index).value_or(1);
    plan.fundamental_hz = peaks.front();
    plan.readFREQ.resize(static_cast<std::size_t>(std::max(samples, 0)));
    plan.SG_window = window->sg_window;
    plan.Spline_factor = window->spline_factor;
    return plan.with_band(window->start, window->stop);
}

SweepPlan SweepPlan::with_band(double start, double stop) const {
    SweepPlan plan = *this;
    const int samples = static_cast<int>(readFREQ.size());
    plan.startF = start;
    plan.stopF = stop;
    // The ends are both points, so 501 points make 500 intervals: 4989500 to 4997500 Hz gives 16
    // Hz steps and 8001 spline points.
    plan.fStep = (plan.stopF - plan.startF) / (samples - 1);
    plan.Spline_points = static_cast<std::int64_t>(std::trunc(plan.stopF - plan.startF)) + 1;
    for (std::size_t i = 0; i < plan.readFREQ.size(); ++i)
        plan.readFREQ[i] = static_cast<double>(i) * plan.fStep + plan.startF;
    return plan;
}

std::string SweepPlan::command() const {
    return SweepCommand::measurement(startF, stopF, std::trunc(fStep));
}
