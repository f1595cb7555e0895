#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A manifest that cannot be used: the message names the file and what is wrong with it.
class SessionManifestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How one tracked resonance was swept and processed.
struct ResonanceSettings {
    std::string name;            // "fundamental", "3th Overtone", ...
    double value = 0.0;          // peak frequency from the calibration, Hz
    double start = 0.0;          // first frequency of the sweep, Hz
    double stop = 0.0;           // last frequency of the sweep, Hz
    double step = 0.0;           // Hz
    int filter_window = 0;       // Savitzky-Golay window, samples
    double spline_factor = 0.0;  // smoothing factor of the spline
    int average = 0;             // sweeps in each published mean

    bool operator==(const ResonanceSettings& other) const;
};

// An event marked during the run (START, STOP, a reference, a typed note).
struct SessionMarker {
    std::int64_t timestamp_us = 0;  // local wall-clock time as if UTC, microseconds
    double relative_time = 0.0;     // seconds since the run's clock started
    std::string text;

    bool operator==(const SessionMarker& other) const;
};

// What a recording needs besides its exchanges to be re-analysed on another machine:
// "session.json" in the recording's directory. Unknown or missing keys are errors, so a
// manifest from a newer program, or a damaged one, is refused rather than half-read; the
// names it gives are checked against the forms the program writes (the start stamp, the
// overtone names, the names of the copies), since they become parts of paths, and its
// texts are bounded (RecordingRules).
struct SessionManifest {
    static constexpr int format = 1;
    static constexpr const char* file_name = "session.json";

    std::string program_version;
    std::string operation_mode;  // "measurement" or "calibration"
    std::string port;
    std::string crystal_type;  // "@5MHz_QCM", "@10MHz_QCM"
    std::string start_stamp;
    // The number of the run's first exchange in the recording (from 1): exchanges of
    // earlier runs recorded into the same directory come before it.
    std::int64_t first_exchange = 1;
    std::vector<ResonanceSettings> resonances;
    // Copies kept beside the exchanges, by file name within the directory.
    std::string calibration_file;
    std::string peak_frequencies_file;
    std::vector<SessionMarker> markers;
    // Written when the run has ended: the number of the last exchange whose sample went
    // into a measurement log (first_exchange - 1 when none did). The exchanges after it
    // were recorded but not used: a sweep in flight when the run ended, samples beyond the
    // sample count or never drained. Absent while the run goes on, and for a run that was
    // killed.
    std::optional<std::int64_t> last_exchange;

    std::string to_json() const;
    // `source` names the bytes in error messages (the file's path).
    static SessionManifest from_json(const std::string& bytes, const std::string& source);

    // Written beside the target and renamed over it: a reader never sees half a manifest.
    void write(const std::string& directory) const;
    static SessionManifest read(const std::string& directory);

    bool operator==(const SessionManifest& other) const;
};
