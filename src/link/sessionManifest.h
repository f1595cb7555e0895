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

// The physical constants a run of several resonances started with: those its combined
// overtone log computes masses and validity with (the values of PhysicsSettings).
struct RecordedPhysics {
    double quartz_acoustic_impedance = 0.0;  // kg/(m² s)
    double film_density_g_per_cm3 = 0.0;
    std::optional<double> electrode_area_cm2;
    struct Liquid {
        double density_kg_per_m3 = 0.0;
        double viscosity_pa_s = 0.0;
        bool operator==(const Liquid& other) const;
    };
    std::optional<Liquid> liquid;

    bool operator==(const RecordedPhysics& other) const;
};

// How a run's combined overtone log judged the baseline's stability: the sliding window
// (seconds of the log's clock), how long every harmonic had to be stable before the
// reference set itself (none: never), and whether the shifts after the reference had the
// baseline's drift taken off.
struct RecordedStability {
    double window_s = 600.0;
    std::optional<double> auto_reference_s;
    bool drift_correction = false;

    bool operator==(const RecordedStability& other) const;
};

// A change the user made to a run's combined overtone log: the reference set or reset,
// the reference set to the mean of the rows in a span of the run, or new physical constants. It
// came after the row stamped `after_row_us` (the run's latest row at that moment; none: before its
// first row) and before the rows after it.
struct CombinedChange {
    static constexpr const char* set_reference = "set reference";
    static constexpr const char* reset_reference = "reset reference";
    static constexpr const char* new_physics = "physics";
    static constexpr const char* mean_reference = "mean reference";

    std::string kind;
    std::optional<std::int64_t> after_row_us;
    std::optional<RecordedPhysics> physics;  // with new_physics
    // With mean_reference: the span of the rows' relative times, s.
    std::optional<double> from_s, to_s;

    bool operator==(const CombinedChange& other) const;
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
    // A run of several resonances: the stamp of its START in its combined overtone log's
    // name, and the constants it started with. Empty in other runs and in recordings made
    // before they were kept.
    std::string run_start_stamp;
    std::optional<RecordedPhysics> physics;
    // Its stability settings; absent in recordings made before they were kept (the
    // defaults then apply).
    std::optional<RecordedStability> stability;
    // The changes to its combined log, in the order they were made.
    std::vector<CombinedChange> combined_changes;
    // How the bands were chosen: `following_window` when each sweep's band followed its
    // resonance (the recorded commands say which band each sweep covered); empty when
    // every sweep covered its resonance's band above.
    static constexpr const char* following_window = "following";
    std::string sweep_window;

    std::string to_json() const;
    // `source` names the bytes in error messages (the file's path).
    static SessionManifest from_json(const std::string& bytes, const std::string& source);

    // Written beside the target and renamed over it: a reader never sees half a manifest.
    void write(const std::string& directory) const;
    static SessionManifest read(const std::string& directory);

    bool operator==(const SessionManifest& other) const;
};
