/*
 * Keeps a run's markers in memory and appends them to a file as they come, or later when the run
 * starts out held. start() sets the zero of the relative clock, and until then add() and stop() do
 * nothing. All markers pass through _append(), which stores the marker, writes or queues its text,
 * and then tells the observer.
 */
#include "core/markerLog.h"

#include "common/constants.h"
#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "common/localClock.h"
#include "common/logger.h"
#include "common/numberFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

// Built from the program's current file name, so it does not follow a place handed to an instance.
std::string MarkerLog::file_path() {
    return FileManager::create_full_path(Constants::csv_filename() + file_suffix,
                                         Constants::csv_extension, Constants::csv_export_path);
}

MarkerLog::MarkerLog(Observer observer, std::optional<MeasurementLogPlace> place)
    : _observer(std::move(observer)), _place(std::move(place)) {}

// An empty text counts as blank, because all_of holds for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative char values, as UTF-8 bytes can give.
bool MarkerLog::is_blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isspace(c) != 0; });
}

// The start stamp must be set before _append(), which subtracts it from the marker's stamp.
std::optional<SessionMarker> MarkerLog::start(std::int64_t stamp_us, bool held) {
    if (_start_us) return std::nullopt;
    _start_us = stamp_us;
    _held = held;
    return _append("START", stamp_us);
}

// Holding can only begin with the first marker, so text i belongs to marker i. The observer is not
// called here, as it saw these markers when they were added.
void MarkerLog::confirm() {
    if (!_held) return;
    _held = false;
    for (std::size_t i = 0; i < _held_texts.size() && i < _markers.size(); ++i)
        _write(_markers[i], _held_texts[i]);
    _held_texts.clear();
}

std::optional<SessionMarker> MarkerLog::add(const std::string& text, std::int64_t stamp_us) {
    if (!active() || is_blank(text)) return std::nullopt;
    return _append(text, stamp_us);
}

// A stop while still held only queues its text; a later confirm() still writes it.
std::optional<SessionMarker> MarkerLog::stop(std::int64_t stamp_us) {
    if (!active()) return std::nullopt;
    const SessionMarker marker = _append("STOP", stamp_us);
    _stopped = true;
    return marker;
}

SessionMarker MarkerLog::_append(const std::string& text, std::int64_t stamp_us) {
    SessionMarker marker;
    marker.timestamp_us = stamp_us;
    // A stamp 1,234,567 µs after the start gives 1.23 s.
    marker.relative_time =
        NumberFormat::round_to(static_cast<double>(stamp_us - *_start_us) / 1e6, 2);
    marker.text = FileStorage::marker_text(text);
    _markers.push_back(marker);
    if (_held)
        _held_texts.push_back(text);
    else
        _write(marker, text);
    if (_observer) _observer(marker);
    return marker;
}

// The file makes the text safe itself: given the safe form, it would cut the note of
// the characters left out of a long text once more.
void MarkerLog::_write(const SessionMarker& marker, const std::string& text) {
    try {
        // Without a place of its own, the log looks up the program's stamp anew at each write.
        const MeasurementLogPlace place = _place ? *_place : MeasurementLogPlace::program();
        const std::string directory =
            place.root.empty()
                ? std::string(Constants::csv_export_path)
                : (std::filesystem::path(place.root) / Constants::csv_export_path).string();
        FileStorage::markers_save(place.stamp + file_suffix, directory,
                                  LocalClock::from_as_if_utc_us(marker.timestamp_us),
                                  marker.relative_time, text);
        _failure_reported = false;
    } catch (const std::exception& e) {
        // Kept after a later success; only the flag that mutes repeated warnings is reset.
        _last_failure = e.what();
        if (!_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the marker file, ") +
                                   "later markers will be tried again: " + e.what());
        _failure_reported = true;
    }
}
