/*
 * Keeps the running state of one resonance: histories of its results, the circuit identified for
 * it and the window that places its next band. A sweep first goes through process, which changes
 * nothing here, and its result then goes to add, which fits the circuit model, moves the window
 * and, after the warm-up, returns a sample of means. A sweep that gave no result goes to missed
 * instead, which tells the window but leaves the histories alone. When the window gives the
 * resonance up, a notice stays pending until take_left_out_notice collects it.
 */
#include "processors/resonanceTrack.h"

#include "numerics/savitzkyGolay.h"
#include "processors/sweepExchange.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The window is built from the member _plan, since the parameter has been moved from by then;
// _plan must therefore stay declared before _window in the class.
ResonanceTrack::ResonanceTrack(SweepPlan plan, std::size_t average,
                               std::optional<SweepLimits> following)
    : _plan(std::move(plan)),
      _average(average),
      _window(_plan, following),
      _frequency_history(average),
      _dissipation_history(average),
      _temperature_history(average),
      _series_history(average),
      _bandwidth_history(average),
      _model_dissipation_history(average),
      _residual_history(average) {
    // _mean divides by the average, so 0 has to be refused here.
    if (average < 1) throw std::invalid_argument("a mean needs at least one sweep");
}

std::optional<SweepResult> ResonanceTrack::process(const Polynomial& baseline,
                                                   const SweepArray& amplitude) const {
    return process(baseline, band(), amplitude);
}

std::optional<SweepResult> ResonanceTrack::process(const Polynomial& baseline,
                                                   const SweepPlan& band,
                                                   const SweepArray& amplitude) const {
    // The baseline is the calibration's polynomial, evaluated at this band's own grid.
    return process_sweep(baseline, band.readFREQ, amplitude, band.SG_window,
                         static_cast<std::size_t>(band.Spline_points), band.Spline_factor);
}

namespace {
// Sweeps of a resonance that may try to identify its circuit.
constexpr int identification_attempts = 3;
}  // namespace

ResonanceFit ResonanceTrack::_fit(const SweepPlan& band, const SweepArray& amplitude,
                                  const SweepArray& phase) {
    // Returned before the attempt counter is touched, so mismatched readings do not use up a
    // chance to identify the circuit.
    if (amplitude.size() != band.readFREQ.size() || phase.size() != band.readFREQ.size()) {
        ResonanceFit missing;
        missing.reason = "the sweep's readings do not match its band";
        return missing;
    }
    const ResonanceReadings readings =
        SweepExchange::resonance_readings(band.readFREQ, amplitude, phase);
    if (!_circuit) {
        // The first sweep that shows the resonance well enough gives the circuit; the same
        // sweep is then measured like every later one. Identification costs some ten fits:
        // a resonance the first few sweeps of a band cannot show is given up for that band.
        if (!band.same_band(_identification_band)) {
            // A new band starts the count afresh. On one band three sweeps may fail to identify;
            // the fourth gets the stored failure back at once, without any fitting. Once a circuit
            // is found this branch is not entered again.
            _identification_band = band;
            _identification_attempts = 0;
        }
        if (_identification_attempts >= identification_attempts) return _identification_failure;
        ++_identification_attempts;
        ResonanceFit identified = identify_resonance(readings);
        if (!identified.ok()) {
            // The prefix is added before the failure is stored, so later sweeps that are given the
            // stored copy report the same full reason.
            identified.reason = "no circuit identified: " + identified.reason;
            _identification_failure = identified;
            return identified;
        }
        _circuit = identified.circuit;
    }
    return fit_resonance(readings, *_circuit);
}

bool ResonanceTrack::missed(const SweepPlan& band) {
    const bool given_up = _window.update(band, nullptr, std::nullopt);
    // Combined with the old value, so a later sweep cannot erase a notice that nobody has
    // collected yet.
    _left_out_notice = _left_out_notice || given_up;
    return given_up;
}

bool ResonanceTrack::take_left_out_notice() {
    const bool notice = _left_out_notice;
    _left_out_notice = false;
    return notice;
}

std::optional<Sample> ResonanceTrack::add(const SweepResult& result, const SweepArray& amplitude,
                                          const SweepArray& phase, double temperature,
                                          long sweep_index, std::int64_t timestamp) {
    // A copy, because band() refers to the window's own band, and the overload called below still
    // uses its band argument while the window is being updated.
    const SweepPlan swept = band();
    return add(result, swept, amplitude, phase, temperature, sweep_index, timestamp);
}

std::optional<Sample> ResonanceTrack::add(const SweepResult& result, const SweepPlan& band,
                                          const SweepArray& amplitude, const SweepArray& phase,
                                          double temperature, long sweep_index,
                                          std::int64_t timestamp) {
    _frequency_history.append(result.resonance);
    _dissipation_history.append(result.dissipation);
    _temperature_history.append(temperature);
    const ResonanceFit fit = _fit(band, amplitude, phase);
    // The update stands on the left of the || on purpose: with the operands swapped, a pending
    // notice would short-circuit the call and the window would miss this sweep.
    _left_out_notice = _window.update(band, &fit, result.resonance) || _left_out_notice;
    if (fit.ok()) {
        _series_history.append(fit.series_hz);
        _bandwidth_history.append(fit.half_bandwidth_hz);
        _model_dissipation_history.append(fit.dissipation());
        _residual_history.append(fit.residual);
    } else {
        // NaN placeholders keep the model histories in step with the frequency history, one entry
        // per added sweep, so a failed fit also ages out with its sweep.
        _series_history.append(std::nan(""));
        _bandwidth_history.append(std::nan(""));
        _model_dissipation_history.append(std::nan(""));
        _residual_history.append(std::nan(""));
        // Taken before _added grows, so it is a position from 0. With an average of 3, a failed
        // fit at position 4 is seen with _added at 5, 6 and 7 (differences 1 to 3) and marks those
        // samples; at 8 the difference is 4 and the model values return.
        _last_unfitted = _added;
        _unfitted_reason = fit.reason;
    }
    ++_added;
    // Compares the exchange index, which counts failed exchanges, and not _added. With an average
    // of 10, indices 0 to 9 give no sample and index 10 gives the first, even if some exchanges in
    // between failed.
    if (sweep_index < static_cast<long>(_average)) return std::nullopt;

    Sample sample;
    sample.frequency = _mean(_frequency_history);
    sample.dissipation = _mean(_dissipation_history);
    sample.temperature = _mean(_temperature_history);
    sample.timestamp = timestamp;
    sample.circuit = _circuit;
    // Being left out takes precedence over a failed fit as the status. In either case the plain
    // means of frequency, dissipation and temperature are still delivered; only the model's fields
    // go unset.
    if (_window.left_out()) {
        sample.model_status = "left out: " + *_window.left_out();
    } else if (_last_unfitted >= 0 && _added - _last_unfitted <= static_cast<long>(_average)) {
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

double ResonanceTrack::_mean(const RingBuffer& history) const {
    // The smoothing filter needs a few values; means over one or two sweeps are plain.
    if (_average < static_cast<std::size_t>(Constants::SG_window_environment)) {
        // The divisor is the full average, not the number of values present; a place still holding
        // NaN makes the whole mean NaN, which add checks for.
        double sum = 0.0;
        for (double value : history.get_all()) sum += value;
        return sum / static_cast<double>(_average);
    }
    return smoothed_history_mean(history.get_all());
}
