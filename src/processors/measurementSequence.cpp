/*
 * Turns each exchange of a measurement into the message published for it, in two stages. The const
 * process stage bundles a sweep, its band and the processing result into a SweepOutcome without
 * touching shared state. The commit stage feeds that outcome to the resonance's track, then
 * advances the counters and the turn, so it alone changes the sequence.
 */
#include "processors/measurementSequence.h"

#include <stdexcept>

// The counters are sized from the member _tracks, since the parameter is already moved from; this
// relies on _tracks being declared before _track_exchanges.
MeasurementSequence::MeasurementSequence(Polynomial baseline, std::vector<ResonanceTrack> tracks)
    : _baseline(std::move(baseline)), _tracks(std::move(tracks)), _track_exchanges(_tracks.size()) {
    // An empty list would make commit take a remainder by zero.
    if (_tracks.empty()) throw std::invalid_argument("a measurement tracks at least one resonance");
}

std::string MeasurementSequence::command(std::size_t resonance) const {
    return _tracks.at(resonance).band().command();
}

SweepOutcome MeasurementSequence::process(std::size_t resonance, ConvertedSweep sweep) const {
    return process(resonance, _tracks.at(resonance).band(), std::move(sweep));
}

SweepOutcome MeasurementSequence::process(std::size_t resonance, const SweepPlan& band,
                                          ConvertedSweep sweep) const {
    SweepOutcome outcome;
    outcome.resonance = resonance;
    outcome.band = band;
    const ResonanceTrack& track = _tracks.at(resonance);
    if (sweep.status == ExchangeStatus::ok) {
        try {
            outcome.result = track.process(_baseline, band, sweep.amplitude);
        } catch (const std::exception&) {
            // A sweep the processing cannot handle is skipped; the next one follows.
        }
    }
    // Moved only now, because the processing above reads the amplitude.
    outcome.sweep = std::move(sweep);
    return outcome;
}

SequenceStep MeasurementSequence::commit(SweepOutcome outcome) {
    // Checked before anything changes, so a refused outcome leaves counters and turn as they were.
    if (outcome.resonance != _next)
        throw std::logic_error("sweep of resonance " + std::to_string(outcome.resonance) +
                               " committed where resonance " + std::to_string(_next) + " was due");
    SequenceStep step;
    step.resonance = _next;
    const ConvertedSweep& sweep = outcome.sweep;
    const long k = _track_exchanges[_next];
    if (sweep.status != ExchangeStatus::ok) {
        step.failed = true;
        // Other failures mark the step as failed but leave this count alone.
        if (sweep.status == ExchangeStatus::exchange_failure) ++_usb_errors;
        step.port_gone = sweep.port_gone;
    } else {
        // A sweep without a temperature keeps the previous one.
        if (sweep.temperature) _temperature = sweep.temperature;
        // Only whole sweeps are processed: a failed one (what arrived, zeros beyond) would
        // pull the averages towards a sweep that never was.
        ResonanceTrack& track = _tracks[_next];
        if (_temperature && outcome.result) {
            const SweepResult& result = *outcome.result;
            step.status[0] = result.left_cut ? 1 : 0;
            step.status[1] = result.right_cut ? 1 : 0;
            const std::optional<Sample> sample =
                track.add(result, outcome.band, sweep.amplitude, sweep.phase, *_temperature, k,
                          sweep.timestamp);
            step.published = PublishedSweep{result.filtered, sweep.phase, sample,
                                            _next,           k,           outcome.band.readFREQ};
        } else if (!outcome.result) {
            // A sweep the processing gave up tells the window the band may have lost it.
            track.missed(outcome.band);
        }
        if (track.take_left_out_notice())
            step.left_out = "Overtone n=" + std::to_string(track.plan().harmonic) +
                            " is left out: " + track.left_out().value_or("");
    }
    // Read before the increment below: the first exchange reports index 0, while the error count
    // already includes this exchange.
    step.status[2] = _exchanges;
    step.status[3] = _usb_errors;
    ++_track_exchanges[_next];
    ++_exchanges;
    // With three tracks the turn runs 0, 1, 2, 0, and failed exchanges use up their turn too.
    _next = (_next + 1) % _tracks.size();
    return step;
}
