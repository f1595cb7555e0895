#pragma once
#include "core/overtoneLog.h"
#include "link/sessionManifest.h"
#include "processors/channels.h"

#include <cstdint>
#include <optional>
#include <vector>

// What one run shows at one tick, taken from the Worker after its drain (Worker::view):
// a snapshot by value, so a window or the headless run reads it without asking the Worker
// again and nothing in it changes under the reader.

// One tracked resonance (the only one of a single-resonance run): its latest sweep, its
// latest sample and its histories, newest first, NaN where unfilled, one time stamp
// (µs, local time as if UTC) per history entry.
struct ResonanceView {
    TrackedResonance resonance;  // empty for a calibration
    SweepArray amplitude, phase;
    std::optional<Sample> latest;
    std::vector<double> frequency, dissipation, temperature, time;
};

// The latest status of a measurement: the cut-off flags of its latest sweep (1: the
// half-power frequency on that side was not found), the sweeps done, failed exchanges.
struct MeasurementStatus {
    bool left_cut_off = false;
    bool right_cut_off = false;
    std::int64_t sweep_index = 0;
    std::int64_t usb_errors = 0;
};

// The latest status of a calibration: whether a section failed, whether the peaks were
// refused, and the section being swept (0 to 9).
struct CalibrationStatus {
    bool error = false;
    bool peak_error = false;
    std::int64_t section = 0;
};

struct RunView {
    SourceType source = SourceType::serial;
    // Ascending harmonic; one entry for a single run and for a calibration (its joined
    // sweep), none before the first start.
    std::vector<ResonanceView> resonances;
    std::optional<MeasurementStatus> measurement;  // measurement runs
    std::optional<CalibrationStatus> calibration;  // calibration runs
    // A calibration's end, once drained: the run has nothing more to publish.
    std::optional<CalibrationOutcome> calibration_outcome;
    // Several resonances: the latest combined row, once every one is past its warm-up.
    std::optional<CombinedReading> combined;
    std::vector<SessionMarker> markers;  // oldest first
};
