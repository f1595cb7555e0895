#pragma once
#include "analysis/filmAnalysis.h"
#include "analysis/physicsSettings.h"
#include "common/constants.h"
#include "core/histories.h"
#include "core/markerLog.h"
#include "core/measurementLog.h"
#include "core/overtoneLog.h"
#include "core/referenceChoice.h"
#include "core/rowFeed.h"
#include "core/runView.h"
#include "processors/channels.h"
#include "processors/runContext.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class AcquisitionProcess;
struct SweepPlan;

// Coordinates one acquisition run for the user interface: owns the run's channels,
// creates, opens and starts the acquisition process of the source, and at every plot
// tick drains what the run published (`drain`) into the latest sweep, the histories and,
// in measurement mode, the measurement log. Every operation runs on the user-interface
// thread; the run itself is an acquisition thread.
//
// The documented interface numbers six channels; the sweep arrays and the sample of one
// sweep (channels 1 to 5) travel as one message, so `consume_queue1` to `consume_queue5`
// each drain them all, and `consume_queue5` the calibration outcome as well.
class Worker {
  public:
    // `context`: the devices, reply-wait bounds and exchange recorders the run works with.
    explicit Worker(RunContext context, std::optional<std::string> port = std::nullopt,
                    std::optional<std::string> speed = std::nullopt,
                    int samples = Constants::argument_default_samples,
                    SourceType source = SourceType::serial, bool export_enabled = false);
    ~Worker();  // never blocks: a run still finishing is joined at program exit
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // A measurement run that starts adds its "START" marker, and its stop the "STOP"
    // marker (MarkerLog); a calibration has no markers.
    bool start();
    void stop();
    // After the stopped run's last drain: the combined log learns that no row follows
    // (OvertoneLog::end_live_run).
    void end_combined_log();

    // -- Runs that track several resonances ------------------------------------------
    // Set before start(). A run tracks the peak-frequency file rows given here (any
    // non-empty subset, in any order; they are swept in ascending order, one sweep each
    // per cycle). None given, or one: the run is the single-resonance run of `speed`
    // (or of that one row), with exactly the files and console lines it always had.
    // Two or more: each resonance gets its own histories, sweep arrays and measurement
    // log, and the combined overtone log and its description are written as well.
    void set_tracked_rows(std::vector<int> rows);
    // Sweeps in each resonance's mean and warm-up, 1..Constants::environment (default
    // 50). std::invalid_argument outside.
    void set_average(std::size_t sweeps);
    // The constants and the load the combined log's mass and validity check use. Set
    // during a measurement run (from its start to its stop) they apply from the next row
    // on, the combined log's description is rewritten with them, and a marker records the
    // new values (none when they are the ones already in use).
    void set_physics(PhysicsSettings physics);
    const PhysicsSettings& physics() const { return _physics; }
    // How the combined log judges the baseline's stability (its window); set before start,
    // it applies to the runs started after. Each verdict that changes while the run goes
    // becomes a marker ("baseline stable: n = 3 drift 0.4 Hz/h, noise 0.07 Hz").
    void set_stability(StabilitySettings stability) { _stability = stability; }
    const StabilitySettings& stability() const { return _stability; }
    // Set before start(): the bare crystal's temperature calibration the combined log takes
    // the temperature out of its rows with (none: the rows as measured).
    void set_temperature_calibration(std::optional<TemperatureCalibration> calibration) {
        _temperature_calibration = std::move(calibration);
    }
    // Set before start(): the viscoelastic film of every combined row (its columns and
    // description), and the reference the combined log's shifts are taken against (by
    // default its first row). Neither given: the combined log is what it always was.
    void set_film_analysis(std::optional<FilmAnalysis> analysis) {
        _film_analysis = std::move(analysis);
    }
    void set_reference_choice(ReferenceChoice choice) { _reference_choice = choice; }

    // The resonances the running (or last started) measurement tracks, ascending; one
    // entry for a single-resonance run. `track` below is a position in this list.
    const std::vector<TrackedResonance>& tracked() const { return _tracked; }
    // Whether the run writes the combined log (two or more resonances tracked).
    bool tracks_several() const { return _tracked.size() > 1; }
    // The combined log of the running (or last started) run, with its ".csv"; nullopt in
    // single runs. Each run has its own: "<start stamp>_<START stamp>_overtones.csv".
    std::optional<std::string> combined_log_path() const;
    // Why a data file of this run (measurement log, sweep file, combined log or its
    // description, marker file) could not be written, the latest such failure; nullopt
    // while every write has succeeded. It stays until the next start: rows were lost.
    std::optional<std::string> write_failure() const;

    enum class HistoryValue {
        frequency,
        dissipation,
        temperature,
        time,
        series_frequency,   // the resonance model's f_n
        model_dissipation,  // the resonance model's D_n
    };
    // The history of one value of one tracked resonance, newest first, NaN where unfilled
    // (time: the samples' time stamps, µs, local time as if UTC). Empty for a track that
    // does not exist.
    std::vector<double> history(std::size_t track, HistoryValue value) const;
    // The latest sweep of one tracked resonance (amplitude, phase), and its latest sample.
    SweepArray amplitude_of(std::size_t track) const;
    SweepArray phase_of(std::size_t track) const;
    // Of several tracked resonances: the frequencies of the latest sweep's points (its band
    // follows the resonance); empty before the first sweep.
    SweepArray grid_of(std::size_t track) const;
    std::optional<Sample> latest_sample_of(std::size_t track) const;

    // The latest combined row (several resonances only): Δf_n/n, ΔD_n and mass per
    // harmonic against the reference, with the film-validity report. nullopt before the
    // first row (every resonance must have finished its warm-up) and in single runs.
    std::optional<CombinedReading> latest_combined() const;
    // The reference of every harmonic at once becomes the latest combined row (false when
    // there is none yet); reset goes back to the run's first row. Both rewrite the
    // description file.
    bool set_reference();
    void reset_reference();
    // The reference becomes each harmonic's mean over the combined rows whose relative time
    // lies in [from_s, to_s] (OvertoneLog::set_reference_mean); why not, when it cannot.
    std::optional<std::string> set_reference_mean(double from_s, double to_s);
    // The combined rows of the running (or last started) measurement, as JSON lines.
    const RowFeed& row_feed() const { return _feed; }
    // The time stamp at which the combined log's relative time is zero, once it has rows.
    std::optional<std::int64_t> combined_clock_start() const {
        return _overtone_log ? _overtone_log->clock_start() : std::nullopt;
    }
    // An event marker at this moment, while a measurement run is going (from its start to
    // its stop); nothing for a blank text or outside a run. Answers the marker added.
    std::optional<SessionMarker> add_marker(const std::string& text);
    // The markers of this Worker's run, oldest first.
    const std::vector<SessionMarker>& markers() const { return _markers.markers(); }

    // Takes everything the run has published so far, oldest first: the latest sweep,
    // one history entry and (measurement) one stored row per sample, the calibration
    // outcome with its peaks and the latest status. Answers the number of samples taken.
    // `each_status`, when given, sees every status message taken (a check of the sweep indices).
    std::size_t drain(const std::function<void(const StatusMessage&)>& each_status = nullptr);

    // What the run shows now, after the latest drain: every tracked resonance with its
    // sweep and histories, the status with named fields, a calibration's outcome, the
    // latest combined row and the markers. The numbered getters below read the same state.
    RunView view() const;

    void consume_queue1();
    void consume_queue2();
    void consume_queue3();
    void consume_queue4();
    void consume_queue5();
    void consume_queue6();

    std::vector<double> get_value1_buffer() const;  // amplitude of the latest sweep
    std::vector<double> get_value2_buffer() const;  // phase of the latest sweep
    std::vector<double> get_d1_buffer() const;      // frequency history
    std::vector<double> get_t1_buffer() const;
    std::vector<double> get_d2_buffer() const;  // dissipation history
    std::vector<double> get_t2_buffer() const;
    std::vector<double> get_d3_buffer() const;  // temperature history (calibration: peak flag)
    std::vector<double> get_t3_buffer() const;  // (calibration: error flag)
    // The latest status message in its own order: measurement (left cut-off, right
    // cut-off, sweep index, USB errors), calibration (error, peak, peak, section index).
    std::array<std::int64_t, 4> get_ser_error() const;

    // Stores the latest sample (row and, with export on, sweep file); measurement only.
    void store_data();
    bool is_running() const;
    // Why the run ended by itself (port failure, missing calibration file, ...), once it
    // has; nullopt while it runs or when it ended on a stop request.
    std::optional<std::string> run_failure() const;
    // Why a calibration failed (which section and why, or what refused the peaks), once
    // its outcome has been drained; nullopt otherwise.
    std::optional<std::string> calibration_failure() const;

    static std::optional<std::vector<std::string>> get_source_ports(const RunContext& context,
                                                                    SourceType source);
    static std::optional<std::vector<std::string>> get_source_speeds(SourceType source);
    // Why the peak-frequency file is there but unusable (its text names file and line);
    // nullopt when it is missing, which only means no calibration has been run yet, or
    // readable.
    static std::optional<std::string> peak_file_damage();

    void reset_buffers(int samples);
    std::optional<std::vector<double>> get_frequency_range() const;
    std::tuple<std::string, double, double> get_overtone() const;
    // The measurement run's resonance as the physics needs it: its harmonic number n and
    // the crystal's fundamental f0 (Hz); nullopt before a measurement has started.
    using Resonance = MeasuredResonance;
    std::optional<Resonance> resonance() const { return _resonance; }
    SourceType source() const { return _source; }
    // The run's channels (tests and the headless run look at what waits in them).
    const std::shared_ptr<ChannelSet>& channels() const { return _channels; }

    // Waits for every acquisition thread still finishing its sweep (program exit).
    static void join_all_runs();

    // Calibration: the peak frequencies the run found, once it has searched for them.
    const std::optional<std::vector<double>>& found_peaks();

  private:
    std::shared_ptr<ChannelSet> _channels;
    RunContext _context;
    std::optional<std::string> _port, _speed;
    int _samples;
    SourceType _source;
    bool _export;
    std::unique_ptr<AcquisitionProcess> _acquisition_process;
    std::unique_ptr<ParserProcess> _parser_process;

    // The run's plan (measurement), or the calibration grid.
    std::optional<std::vector<double>> _grid;
    double _frequency_step = 0;
    std::string _overtone_name;
    double _overtone_value = 0;
    std::optional<Resonance> _resonance;

    // What the drains keep; none until reset_buffers. The latest sweep of any resonance
    // is what the single-run getters show.
    SweepArray _amplitude, _phase;
    std::unique_ptr<Histories> _histories;
    Sample _latest_sample;

    // One per tracked resonance, the first also a single run's (`_histories` above is
    // the first track's, so the single-run getters read it).
    struct Track {
        SweepArray amplitude, phase, grid;
        std::optional<Sample> latest;
        std::unique_ptr<Histories> histories;
        MeasurementLog log{"", false, {}};
    };
    std::vector<int> _requested_rows;
    std::size_t _average = Constants::environment;
    PhysicsSettings _physics;
    StabilitySettings _stability;
    std::optional<TemperatureCalibration> _temperature_calibration;
    std::optional<FilmAnalysis> _film_analysis;
    ReferenceChoice _reference_choice;
    std::vector<TrackedResonance> _tracked;
    std::vector<Track> _tracks;
    std::optional<OvertoneLog> _overtone_log;
    RowFeed _feed;
    std::string _run_start_stamp;  // in the combined log's name
    StatusMessage _status{0, 0, 0, 0};
    std::optional<CalibrationOutcome> _outcome;
    MeasurementLog _log;
    MarkerLog _markers;

    // A measurement run told to the recorders, which hear of its end from the destructor,
    // after the last drain; and the time stamp of the last sample stored in a log.
    bool _run_described = false;
    std::optional<std::int64_t> _last_stored_stamp;

    // Why start refused a run it could not set up.
    std::optional<std::string> _start_failure;

    // `plans`: the tracked resonances of a measurement; nullopt for a calibration.
    void _describe_run(const std::optional<std::vector<SweepPlan>>& plans);
    std::size_t _drain_sweeps();
    // Once the run's link has opened, its marker file and combined description are written.
    void _begin_when_opened();
    void _drain_outcome();
    void _drain_status(const std::function<void(const StatusMessage&)>& each_status = nullptr);
    void _take(const Sample& sample);
    std::size_t _take_tracked(PublishedSweep sweep);
    void _set_up_tracks(const std::vector<SweepPlan>& plans, const std::vector<int>& rows);
    Histories* _histories_of(std::size_t track) const;
    void _tell_combined_change(const char* kind,
                               std::optional<std::pair<double, double>> span = {});
    // The combined row a sample closed, if any, to the feed; whether there was one. The
    // row's new stability verdicts become markers.
    bool _feed_row(const std::optional<CombinedReading>& row);
    std::optional<std::vector<double>> _found_peaks;
};
