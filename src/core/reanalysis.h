#pragma once
#include "analysis/filmAnalysis.h"
#include "analysis/temperatureCalibration.h"
#include "core/referenceChoice.h"
#include "link/sessionManifest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A re-analysis that cannot be done: the message names the file and what is wrong.
class ReanalysisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What to re-analyse, where to, and which processing settings to change; the settings
// left out are the recorded ones, the changed ones apply to every tracked resonance.
struct ReanalysisOptions {
    std::string recording;
    std::string output_root;  // logged_data/ below it; empty: the working directory
    bool export_sweeps = false;
    std::optional<int> filter_window;
    std::optional<double> spline_factor;
    std::optional<int> average;
    std::optional<double> stability_window_s;  // the combined log's stability window
    // The drift correction after the fact: on (whatever the run chose), and the window of
    // relative times (s) whose rows give the lines, taken off every row; without a window
    // the lines are those of the stability window that ended at the reference. A window
    // replaces the references the run set, as a chosen reference does, and a window without
    // three rows of every harmonic, or beyond the run's last row, is a ReanalysisError.
    bool drift_correction = false;
    std::optional<std::pair<double, double>> drift_window;
    // The bare crystal's temperature calibration the combined log's rows are compensated
    // with; none: with temperature_compensation, the data directory's calibration of the
    // recorded crystal (a ReanalysisError when there is none), else as measured.
    std::optional<TemperatureCalibration> temperature_calibration;
    bool temperature_compensation = false;
    // The viscoelastic film of every combined row; and the reference chosen after the fact,
    // which replaces the references the run set: the combined log is written against it.
    std::optional<FilmAnalysis> film_analysis;
    std::optional<ReferenceChoice> reference;
    // Threads that process sweeps; 1 processes them on the calling thread.
    unsigned threads = 1;
    // Called on the calling thread after every exchange taken, with the exchanges done
    // and the run's total.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // Asked on the calling thread before every exchange; true ends the re-analysis at once,
    // with nothing written (a termination signal).
    std::function<bool()> stop_requested;
};

// What a re-analysis wrote.
struct ReanalysisOutcome {
    std::uint64_t exchanges = 0;    // of the run
    std::uint64_t rows = 0;         // rows written, all logs together
    std::vector<std::string> logs;  // the measurement logs, one per resonance with rows
    // A run of several resonances: the combined overtone log (empty when it has no row) and
    // its description.
    std::string combined_log;
    std::string combined_description;
    std::optional<std::int64_t> combined_clock_start_us;  // its relative time's zero
    std::string markers;        // the run's markers written again (empty: it had none)
    std::string manifest_path;  // what was used
    SessionManifest manifest;
};

// Runs a recorded measurement (RecordingReader) through the measurement's own bookkeeping
// (MeasurementSequence) and writes the files the live run wrote (MeasurementLog, one per
// tracked resonance) and, for a run of several resonances, the combined overtone log and
// its description (OvertoneLog) under the live run's names: with the recorded times and
// unchanged settings, the same bytes. The reference set or reset and the constants changed
// during the run are changed again after the same row (CombinedChange).
//
// The recording's manifest and its copies of the calibration files give the settings; a
// recording without them (made before recordings kept them) is re-analysed with the
// user's current calibration files and times spread over its files' modification times,
// said in one warning. Sweeps are processed on `threads` threads, a bounded window of
// them at a time, and committed in the order they were taken: memory does not grow with
// the recording.
//
// Only the exchanges the live run used are taken: up to the one that gave its last row,
// when the manifest says which (a run that ended normally); every whole exchange
// otherwise. With the recorded settings the logs are then the live run's, however it
// ended.
//
// Everything is written below a temporary directory in the output root and moved into
// "logged_data/" at the end, beside "<start stamp>_session.json", the manifest of what was
// used; a failure or a stop leaves nothing behind. An output file that exists already is
// never overwritten, and an output root inside the recording is refused: the re-analysis
// is refused before it starts. Every name used in a path comes from the manifest, which
// checks its form (SessionManifest), and every file of the recording is read as
// RecordingRules allows, so that a recording made to harm can neither reach outside the
// output root nor make the program wait or grow without bound.
class Reanalysis {
  public:
    // ReanalysisError (also for a recording that cannot be read) naming the file.
    static ReanalysisOutcome run(const ReanalysisOptions& options);
};
