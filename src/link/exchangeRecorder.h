#pragma once
#include "link/sessionManifest.h"

#include <cstdint>
#include <optional>
#include <string>

// When an exchange ended (its reply complete, or the exchange failed), read once from
// both clocks: the stamp the sweep's sample carries, and the run's monotonic clock, which
// a change of the wall clock during the run does not disturb.
struct ExchangeTimes {
    std::int64_t stamp_us = 0;      // local wall-clock time as if UTC, microseconds
    std::int64_t monotonic_ns = 0;  // std::chrono::steady_clock, nanoseconds
};

// What a run is about to do, told as it starts: its manifest (without the markers and
// without copies of files yet) and the calibration files it reads, where they lie now;
// empty paths for a run that reads none (a calibration writes them instead).
struct RunDescription {
    SessionManifest manifest;
    std::string calibration_path;
    std::string peak_frequencies_path;
};

// How a measurement run ended, told once its last sample has been stored: the time stamp
// of that sample (its exchange's stamp_us), nullopt when it stored none.
struct RunEnding {
    std::optional<std::int64_t> last_stored_stamp_us;
};

// Observes what a run does (the raw recording): every exchange as sent and received, on
// the acquisition thread; the run's description as it starts and each event marker of a
// measurement (START, STOP, reference presses, typed notes) as it is added, on the
// user-interface thread. Only `record` is required.
class ExchangeRecorder {
  public:
    virtual ~ExchangeRecorder() = default;
    virtual void record(const std::string& command, const std::string& reply_bytes,
                        const ExchangeTimes& times) = 0;
    // A run starts, before its first exchange; only a recorder that keeps the run's
    // description needs it.
    virtual void begin_run(const RunDescription& /*run*/) {}
    // The run that began last has stored its last sample; what it records after this
    // (a sweep still in flight) was not used.
    virtual void end_run(const RunEnding& /*ending*/) {}
    virtual void add_marker(const SessionMarker& /*marker*/) {}
    // The user changed the run's combined overtone log (reference, constants); a
    // recording keeps it, so that a re-analysis makes the same change at the same row.
    virtual void combined_change(const CombinedChange& /*change*/) {}
};
