/*
 * Plans the sweep around one resonance and keeps the running means of its results. A plan's grid
 * is what the sweep processing and the circuit fit both use as their frequencies. Each processed
 * sweep adds one value to every history, with NaN standing in for a fit that failed, so that all
 * histories cover the same sweeps. Once the warm-up is over, each addition also returns the means
 * as a sample.
 */
#include "processors/resonanceTrack.h"

#include "common/overtoneTables.h"
#include "numerics/savitzkyGolay.h"
#include "processors/sweepExchange.h"
#include "protocol/sweepCommand.h"

#include <algorithm>
#include <cmath>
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
    plan.startF = window->start;
    plan.stopF = window->stop;
    // Dividing by one less than the number of points puts both band edges on the grid: 501 points
    // over 5000 Hz are 10 Hz apart.
    plan.fStep = (plan.stopF - plan.startF) / (samples - 1);
    plan.Spline_points = static_cast<std::int64_t>(std::trunc(plan.stopF - plan.startF)) + 1;
    plan.readFREQ.resize(static_cast<std::size_t>(std::max(samples, 0)));
    // Each point is computed from its index instead of by adding steps up, so rounding errors do
    // not accumulate along the band.
    for (std::size_t i = 0; i < plan.readFREQ.size(); ++i)
        plan.readFREQ[i] = static_cast<double>(i) * plan.fStep + plan.startF;
    plan.SG_window = window->sg_window;
    plan.Spline_factor = window->spline_factor;
    return plan;
}

std::string SweepPlan::command() const {
    return SweepCommand::measurement(startF, stopF, std::trunc(fStep));
}

ResonanceTrack::ResonanceTrack(SweepPlan plan, std::size_t average)
    : _plan(std::move(plan)),
      _average(average),
      _frequency_history(average),
      _dissipation_history(average),
      _temperature_history(average),
      _series_history(average),
      _bandwidth_history(average),
      _model_dissipation_history(average),
      _residual_history(average) {
    // An average of zero would leave the histories no room and make the plain mean divide by zero.
    if (average < 1) throw std::invalid_argument("a mean needs at least one sweep");
}

std::optional<SweepResult> ResonanceTrack::process(const Polynomial& baseline,
                                                   const SweepArray& amplitude) const {
    return process_sweep(baseline, _plan.readFREQ, amplitude, _plan.SG_window,
                         static_cast<std::size_t>(_plan.Spline_points), _plan.Spline_factor);
}

namespace {
// Sweeps of a resonance that may try to identify its circuit.
constexpr int identification_attempts = 3;
}  // namespace

ResonanceFit ResonanceTrack::_fit(const SweepArray& amplitude, const SweepArray& phase) {
    // The readings are matched to the grid's frequencies, so the lengths must agree. A mismatch
    // returns before the attempt counter and does not use up a chance to identify the circuit.
    if (amplitude.size() != _plan.readFREQ.size() || phase.size() != _plan.readFREQ.size()) {
        ResonanceFit missing;
        missing.reason = "the sweep's readings do not match its band";
        return missing;
    }
    const ResonanceReadings readings =
        SweepExchange::resonance_readings(_plan.readFREQ, amplitude, phase);
    if (!_circuit) {
        // The first sweep that shows the resonance well enough gives the circuit; the same
        // sweep is then measured like every later one. Identification costs some ten fits:
        // a resonance the first few sweeps cannot show is given up for the run.
        ResonanceFit none;
        // With a limit of 3, three sweeps may try; from the next one on, the reason of the last
        // failure is returned without any fitting.
        if (_identification_attempts >= identification_attempts) {
            none.reason = _identification_failure;
            return none;
        }
        ++_identification_attempts;
        const ResonanceFit identified = identify_resonance(readings);
        if (!identified.ok()) {
            none = identified;
            none.reason = "no circuit identified: " + identified.reason;
            _identification_failure = none.reason;
            return none;
        }
        // Once set, the circuit is not replaced, so all later fits of the run are measured against
        // the same constants.
        _circuit = identified.circuit;
    }
    return fit_resonance(readings, *_circuit);
}

std::optional<Sample> ResonanceTrack::add(const SweepResult& result, const SweepArray& amplitude,
                                          const SweepArray& phase, double temperature,
                                          long sweep_index, std::int64_t timestamp) {
    // The histories are fed before the warm-up check below, so the sweeps of the warm-up already
    // count towards the first sample.
    _frequency_history.append(result.resonance);
    _dissipation_history.append(result.dissipation);
    _temperature_history.append(temperature);
    const ResonanceFit fit = _fit(amplitude, phase);
    if (fit.ok()) {
        _series_history.append(fit.series_hz);
        _bandwidth_history.append(fit.half_bandwidth_hz);
        _model_dissipation_history.append(fit.dissipation());
        _residual_history.append(fit.residual);
    } else {
        // The placeholder keeps these histories in step with the three above; skipping it would
        // let the model's means reach back to older sweeps than the others do.
        _series_history.append(std::nan(""));
        _bandwidth_history.append(std::nan(""));
        _model_dissipation_history.append(std::nan(""));
        _residual_history.append(std::nan(""));
        // Stored before the increment below, so positions count from 0 and the initial -1 means
        // that every sweep so far was fitted.
        _last_unfitted = _added;
        _unfitted_reason = fit.reason;
    }
    ++_added;
    // With an average of 10, indices 0 to 9 return nothing and index 10 gives the first sample.
    // The index counts failed exchanges, while `_added` counts only the sweeps that got here.
    if (sweep_index < static_cast<long>(_average)) return std::nullopt;

    Sample sample;
    sample.frequency = _mean(_frequency_history);
    sample.dissipation = _mean(_dissipation_history);
    sample.temperature = _mean(_temperature_history);
    sample.timestamp = timestamp;
    sample.circuit = _circuit;
    // With an average of 10 and an unfitted sweep at position 4, samples carry its reason up to
    // position 13, where `_added` is 14 and the difference 10. At position 14 the difference is
    // 11: the last ten sweeps are 5 to 14, and the means are given again.
    if (_last_unfitted >= 0 && _added - _last_unfitted <= static_cast<long>(_average)) {
        // A mean with a sweep the model could not describe would be no mean of the model.
        sample.model_status = _unfitted_reason;
    } else {
        sample.series_frequency = _mean(_series_history);
        sample.half_bandwidth = _mean(_bandwidth_history);
        sample.model_dissipation = _mean(_model_dissipation_history);
        sample.model_residual = _mean(_residual_history);
        // The means' places not yet filled (failed exchanges of the warm-up) are NaN too.
        if (std::isnan(sample.series_frequency) || std::isnan(sample.half_bandwidth))
            sample.model_status = "fewer fitted sweeps than the mean takes";
    }
    return sample;
}

// Both ways average the whole buffer. In the plain mean, `_average` is also the buffer's capacity,
// and a single NaN among the values makes the result NaN.
double ResonanceTrack::_mean(const RingBuffer& history) const {
    // The smoothing filter needs a few values; means over one or two sweeps are plain.
    if (_average < static_cast<std::size_t>(Constants::SG_window_environment)) {
        double sum = 0.0;
        for (double value : history.get_all()) sum += value;
        return sum / static_cast<double>(_average);
    }
    return smoothed_history_mean(history.get_all());
}
