#pragma once
#include "numerics/polynomial.h"
#include "numerics/sweepProcessing.h"
#include "processors/channels.h"
#include "processors/resonanceTrack.h"
#include "processors/sweepExchange.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One exchange of a measurement as far as it depends on nothing before it: the resonance
// it swept, the band it swept it over, the converted reply and, for a whole sweep, what the
// processing made of it.
struct SweepOutcome {
    std::size_t resonance = 0;
    SweepPlan band;
    ConvertedSweep sweep;
    std::optional<SweepResult> result;  // nullopt: failed exchange, or processing gave up
};

// What the run publishes for one exchange, in the order of the exchanges.
struct SequenceStep {
    // A processed sweep of a run that knows its temperature; with its sample after the
    // resonance's warm-up.
    std::optional<PublishedSweep> published;
    StatusMessage status{0, 0, 0, 0};
    std::size_t resonance = 0;  // the resonance the exchange swept
    bool failed = false;        // the exchange or its conversion failed: a console warning
    bool port_gone = false;     // ... because the port has gone: the run ends
    // The console line when the resonance this exchange swept was given up by its window
    // just now: "Overtone n=9 is left out: " and why.
    std::optional<std::string> left_out;
};

// The bookkeeping of a measurement between the exchange and the channels: which resonance
// each exchange sweeps (ascending, one sweep each per cycle), the temperature of the last
// whole sweep, the counts of exchanges and failures and each resonance's means.
//
// It is split in two so that recorded sweeps can be re-analysed on several threads with
// exactly the live results: `process` depends only on its sweep and may run anywhere, in
// any order; `commit` must see every exchange once, in the order they were made.
class MeasurementSequence {
  public:
    // `tracks`: at least one, in the order they are swept.
    MeasurementSequence(Polynomial baseline, std::vector<ResonanceTrack> tracks);

    std::size_t size() const { return _tracks.size(); }
    const ResonanceTrack& track(std::size_t resonance) const { return _tracks.at(resonance); }
    const Polynomial& baseline() const { return _baseline; }

    // The resonance of the next exchange to commit.
    std::size_t next() const { return _next; }
    // Exchanges committed so far.
    long exchanges() const { return _exchanges; }
    long usb_errors() const { return _usb_errors; }

    // The command of the next sweep of `resonance`, over the band its window chose.
    std::string command(std::size_t resonance) const;

    // Processes a whole sweep of `resonance` made over `band` (the band of its next sweep
    // when none is given: a live run processes each sweep before the next is committed);
    // a failed exchange, an abandoned sweep and a sweep the filter refuses all leave
    // `result` empty. Thread-safe.
    SweepOutcome process(std::size_t resonance, ConvertedSweep sweep) const;
    SweepOutcome process(std::size_t resonance, const SweepPlan& band, ConvertedSweep sweep) const;

    // Takes the next exchange in order: its sample, and the band of the resonance's next
    // sweep. Throws std::logic_error when it is not for the resonance `next()` names.
    SequenceStep commit(SweepOutcome outcome);

  private:
    Polynomial _baseline;
    std::vector<ResonanceTrack> _tracks;
    std::vector<long> _track_exchanges;  // per resonance: its warm-up counts its own sweeps
    std::size_t _next = 0;
    long _exchanges = 0;
    long _usb_errors = 0;
    // The temperature of the last whole sweep; until one has arrived, sweeps are not
    // published.
    std::optional<double> _temperature;
};
