#pragma once
#include "core/measurementLog.h"
#include "link/sessionManifest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The event markers of one measurement run: START, STOP, the reference presses and the
// notes the user types ("buffer in", "rinse"). Each marker is appended to
// "<start stamp>_markers.csv" beside the measurement log the moment it is added (opened,
// written, flushed, closed), so a run that ends abruptly keeps every marker made before.
//
// Relative times count from the run's START, in seconds rounded to two decimals as the
// measurement log's are; START itself is 0.0. (The measurement log's clock starts later,
// at its first sample with a temperature: the Date and Time columns are what the two
// files share exactly.) A marker's text is kept as the file writes it (control characters
// escaped, cut at FileStorage::marker_text_limit characters), so the file, the plots and
// the observer see the same text.
//
// A failed write never stops the run: it is reported once (again only after a write has
// succeeded in between), and the marker is still kept and handed to the observer.
class MarkerLog {
  public:
    using Observer = std::function<void(const SessionMarker&)>;

    static constexpr const char* file_suffix = "_markers";
    // "logged_data/<start stamp>_markers.csv"
    static std::string file_path();

    // `observer` sees every marker as it is added (a recording keeps them in its manifest).
    // The file lies where the measurement logs of `place` lie (a re-analysis writes the
    // recorded markers again beside its logs).
    explicit MarkerLog(Observer observer = nullptr,
                       std::optional<MeasurementLogPlace> place = std::nullopt);

    // The run's START at `stamp_us` (local wall-clock time as if UTC, microseconds): the
    // relative clock's zero and the "START" marker. A second call is ignored. With `held`
    // the markers are kept but the file is written only from confirm() on: a run whose
    // port never opens leaves no file that describes it.
    std::optional<SessionMarker> start(std::int64_t stamp_us, bool held = false);
    // The run has really begun: the markers kept so far are written, in their order, and
    // every later one as it comes.
    void confirm();
    // A marker while the run is active (started, not stopped). Nothing is added for a text
    // that is empty or holds only white space.
    std::optional<SessionMarker> add(const std::string& text, std::int64_t stamp_us);
    // The "STOP" marker; afterwards nothing is added any more.
    std::optional<SessionMarker> stop(std::int64_t stamp_us);

    bool active() const { return _start_us && !_stopped; }
    // Every marker of the run, oldest first.
    const std::vector<SessionMarker>& markers() const { return _markers; }
    // Why the latest failed write failed; nullopt while none has.
    const std::optional<std::string>& last_failure() const { return _last_failure; }

    static bool is_blank(const std::string& text);

  private:
    Observer _observer;
    std::optional<MeasurementLogPlace> _place;  // none: the live program's, at each write
    std::optional<std::int64_t> _start_us;
    bool _stopped = false;
    bool _held = false;
    std::vector<std::string> _held_texts;  // as given, of the markers not yet written
    bool _failure_reported = false;
    std::optional<std::string> _last_failure;
    std::vector<SessionMarker> _markers;

    SessionMarker _append(const std::string& text, std::int64_t stamp_us);
    void _write(const SessionMarker& marker, const std::string& text);
};
