#pragma once
#include "analysis/physicsSettings.h"
#include "common/constants.h"
#include "core/overtoneLog.h"
#include "link/sessionManifest.h"
#include "processors/channels.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// What one run shows at one tick, taken from the Worker after its drain (Worker::view):
// a snapshot by value, so a window or the headless run reads it without asking the Worker
// again and nothing in it changes under the reader.

// One tracked resonance (the only one of a single-resonance run): its latest sweep, its
// latest sample and its histories, newest first, NaN where unfilled, one time stamp
// (µs, local time as if UTC) per history entry. A calibration has its joined sweep only.
struct ResonanceView {
    TrackedResonance resonance;  // empty for a calibration
    SweepArray amplitude, phase;
    // The frequencies of the latest sweep's points: a single run's fixed band, the band a
    // tracked resonance's latest sweep followed; empty before the first sweep of a track
    // and in a calibration.
    std::vector<double> grid;
    std::optional<Sample> latest;
    std::vector<double> frequency, dissipation, temperature, time;
    // The resonance model's f_n and D_n of the same samples (the combined log's values).
    std::vector<double> series_frequency, model_dissipation;
};

// A measurement's resonance as the physics needs it: its harmonic n and the crystal's
// fundamental f0 (Hz).
struct MeasuredResonance {
    int harmonic = 1;
    double fundamental_hz = 0.0;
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
// Once the outcome has been drained: the peaks found, and why the calibration failed.
struct CalibrationStatus {
    bool error = false;
    bool peak_error = false;
    std::int64_t section = 0;
    std::optional<std::vector<double>> peaks;
    std::optional<std::string> failure;
};

struct RunView {
    // The newest entry of one history of the first resonance, NaN when it has none.
    double newest(std::vector<double> ResonanceView::*history) const {
        if (resonances.empty() || (resonances.front().*history).empty())
            return std::numeric_limits<double>::quiet_NaN();
        return (resonances.front().*history).front();
    }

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
    // A measurement's resonance, from its start on; none for a calibration.
    std::optional<MeasuredResonance> measured;
    // The constants and load the combined log of the run uses.
    PhysicsSettings physics;
    // Why the run ended by itself, once it has; the latest data file that could not be
    // written (Worker::run_failure, Worker::write_failure).
    std::optional<std::string> run_failure;
    std::optional<std::string> write_failure;
};
