#pragma once
#include "analysis/baselineStability.h"
#include "analysis/combinedRow.h"
#include "analysis/filmAnalysis.h"
#include "analysis/filmValidity.h"
#include "analysis/physicsSettings.h"
#include "analysis/shiftNoise.h"
#include "analysis/temperatureCompensation.h"
#include "analysis/viscoelasticSolver.h"
#include "core/combinedReading.h"
#include "core/referenceChoice.h"
#include "processors/channels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One resonance a run tracks, as the windows name and plot it.
struct TrackedResonance {
    int row = 0;            // row of the peak-frequency file (0 = fundamental)
    int harmonic = 1;       // n: 1, 3, 5, 7, 9
    std::string name;       // "fundamental", "3th Overtone", ...
    double peak_hz = 0.0;   // the calibrated peak, Hz
    double start_hz = 0.0;  // the sweep's band
    double stop_hz = 0.0;
    double step_hz = 0.0;  // the sweep's step
    int sg_window = 0;     // Savitzky-Golay window, points
    double spline_factor = 0.0;
};

// The resonance of row `row` of the peak-frequency file that `plan` sweeps.
struct SweepPlan;
TrackedResonance tracked_resonance(int row, const SweepPlan& plan);

// What a run of several overtones states about itself: the description file beside the
// combined log holds all of it, so that every number of the log can be recomputed.
struct OvertoneRunDescription {
    std::string crystal;                   // "@5MHz_QCM" or "@10MHz_QCM"
    std::vector<TrackedResonance> tracks;  // ascending harmonic
    std::size_t average = 50;              // sweeps in each mean (N)
    double fundamental_hz = 0.0;           // f0 of the Sauerbrey relation: the calibrated peak
    PhysicsSettings physics;
    ValidityLimits limits;
    // The viscoelastic film of every row, solved from its shifts (the film's columns and
    // the description's "film_analysis"); none: Sauerbrey's mass only, and the files are
    // what they were without it.
    std::optional<FilmAnalysis> film_analysis;
    // The reference chosen before the run: the first row (the default), the row at a time
    // or the mean over an interval. `hold_rows` keeps the rows until that reference is
    // known and writes them all against it (a re-analysis, which sees the whole run);
    // otherwise the rows before it are against the first row, as if the user had set the
    // reference at that moment.
    ReferenceChoice reference_choice;
    bool hold_rows = false;
    // The bands followed the resonances (SweepWindow); the tracks' bands are the first ones.
    bool following_window = false;
    StabilitySettings stability;
    // A drift correction chosen after the fact: each harmonic's lines of f_n / n, D_n and Γ_n
    // fitted over the rows whose relative time lies in [first, second] (s) are taken off the
    // shifts of every row, zero at the reference, in place of the lines at the reference.
    // Needs hold_rows: the rows wait until the window is whole.
    std::optional<std::pair<double, double>> drift_window;
    // The bare crystal's temperature calibration, to take the temperature out of f_n and D_n
    // of every row (TemperatureCompensation); none: the rows as measured.
    std::optional<TemperatureCalibration> temperature_calibration;
};

// The combined overtone log "<stem>_overtones.csv" of a run that tracks several resonances,
// and its description "<stem>_overtones.json", both in the data directory's logged_data/.
// The stem names one run: a stem whose files exist already (another run's) gets "-2",
// "-3", ... so that a run never appends to another run's log. Fed with every sample of the
// run in the order they were taken, each with the position of its resonance in `tracks`
// and its cycle (the resonance's own sweep count: every resonance is swept once a cycle).
//
// A row is written when the highest tracked resonance delivers a sample: the resonances
// are swept in ascending order, so that sample closes the cycle. A harmonic's columns hold
// its sample of that very cycle; a harmonic whose sweep of the cycle failed (the exchange
// failed or the processing abandoned it) has empty cells, and the Status column says so
// ("n=3: sweep failed"). Its earlier value is never repeated. The first row waits for a
// cycle in which every harmonic has a value (it is the first reference); a cycle whose
// highest sweep failed gives no row.
//
// The row's date and time are the closing (last) sample's own time stamp: the instant the
// cycle ended, whatever the drain timing. The relative time runs on the measurement logs'
// clock (from the first sample with a numeric temperature). The temperature is the mean of
// the cycle's overtones' temperatures: they all read the same sensor, each averaged over
// its own last N sweeps, and their mean spans the whole cycle.
//
// Every row also feeds the baseline's stability (BaselineStability over the resonance
// model's f_n and D_n, on the relative clock, with the limits of the stated medium: a
// liquid in the physics settings, else air); the description holds its latest figures and
// is rewritten with the rows, once a second of the log's clock at most and at once when a
// verdict changed, so that it is current while the run goes.
//
// With StabilitySettings::auto_reference_s the reference sets itself once every harmonic
// has been stable that long (once a run, and never after the user chose one), with a
// marker; with drift_correction the baseline's lines at the reference are subtracted from
// the Δ columns after it (F and D stay as measured). Both follow from the rows alone, so a
// re-analysis makes them again at the same row.
//
// The reference is the first row's readings until the user sets one; the description is
// rewritten (to a temporary name, then renamed) whenever the reference or the physical
// constants change. A failed write never stops the caller: it is reported once until a
// write succeeds again, and the latest failure stays readable (last_failure).
class OvertoneLog {
  public:
    // The texts of the markers a run gets when the user sets and resets the reference: a
    // recording's markers say where to set it again.
    static constexpr const char* reference_set_marker = "Set Reference";
    static constexpr const char* reference_reset_marker = "Reset Reference";
    static constexpr const char* reference_by_first_row = "first row";
    static constexpr const char* reference_by_user = "user";
    static constexpr const char* reference_by_stability = "stable baseline";

    // `root`: the directory that holds logged_data/ (empty: the working directory, which is
    // the data directory). `started` false: a live run whose port has not opened yet;
    // nothing is written until start(), so that a run that never began leaves no file.
    explicit OvertoneLog(OvertoneRunDescription description, std::string stem,
                         std::string root = "", bool started = true);
    // The run has begun: the description is written, and from now on whenever it changes.
    void start();
    // `root` is a staging directory whose logged_data/ is moved below `final_root` at the
    // end: the console names the log where it will lie.
    void announce_below(std::string final_root) { _final_root = std::move(final_root); }

    // Adds the sample of resonance `track` (its position in the description's tracks),
    // taken in cycle `cycle`. The combined reading when it closed a row, nullopt otherwise.
    std::optional<CombinedReading> add(std::size_t track, const Sample& sample, long cycle);

    // The reference becomes each harmonic's latest value (false when there is no row yet);
    // reset goes back to the run's first row.
    bool set_reference();
    void reset_reference();
    // The reference becomes each harmonic's mean over the rows whose relative time lies in
    // [from_s, to_s] (s, the log's clock), so that a baseline is not one noisy cycle. Why
    // not, when no row lies there or a harmonic has no value there; nothing changes then.
    std::optional<std::string> set_reference_mean(double from_s, double to_s);

    // New constants for the rows from now on (mass, validity, liquid); the latest reading
    // is judged again and the description rewritten.
    void set_physics(const PhysicsSettings& physics);
    // The end of the run: a chosen reference that its time never reached is taken as far
    // as the rows allow (the mean of the interval's rows so far; otherwise the first row,
    // said in one warning), and rows held for it are written.
    void finish();
    // The end of a live run, after its last row: its rows were written against the first
    // row while the chosen reference was awaited, so a reference whose time the run never
    // reached stays the first row, said in the same one warning as finish() says it.
    void end_live_run();

    // Why the drift window cannot correct the rows (a harmonic with fewer than three rows in
    // it, or a window the run does not reach); nullopt while it can or there is none.
    const std::optional<std::string>& drift_window_failure() const { return _window_failure; }
    // The stamp of the last row of the drift window, once its lines are taken, and the
    // marker that says what they took off.
    std::optional<std::pair<std::int64_t, std::string>> drift_window_marker() const;

    const std::optional<CombinedReading>& latest() const { return _latest; }
    const OvertoneRunDescription& description() const { return _description; }
    const BaselineStability& stability() const { return _stability; }

    std::size_t rows() const { return _rows; }
    // The time stamp at which the rows' relative time is zero; nullopt before any sample.
    const std::optional<std::int64_t>& clock_start() const { return _clock_start; }
    // Why the latest failed write (row or description) failed; nullopt while none has.
    const std::optional<std::string>& last_failure() const { return _last_failure; }

    // The description as JSON text (what the .json file holds).
    std::string description_json() const;
    // "<stem>_overtones" in the log directory, without extension.
    std::string csv_path() const;
    std::string json_path() const;

  private:
    OvertoneRunDescription _description;
    std::string _stem;
    std::string _root;
    bool _started = true;
    std::optional<std::string> _final_root;
    std::string _csv_path_below(const std::string& root) const;
    SauerbreyRelation _sauerbrey;
    BaselineStability _stability;
    std::optional<double> _stability_written;  // the relative time of the last description
    std::vector<std::optional<Sample>> _latest_samples;
    std::vector<long> _latest_cycles;  // the cycle of each harmonic's latest sample
    std::vector<std::optional<ResonanceCircuit>> _circuits;  // as each harmonic identified it
    std::optional<std::int64_t> _clock_start;
    std::vector<OvertoneReading> _first_row;
    std::optional<std::int64_t> _first_row_time;
    std::vector<OvertoneReading> _latest_readings;  // every harmonic's latest value
    std::vector<OvertoneReading> _latest_row;       // those of the latest row's cycle
    std::vector<OvertoneReading> _reference;
    std::optional<std::int64_t> _reference_time;
    // "first row", "user" or "stable baseline" (set by itself, StabilitySettings).
    std::string _reference_chosen_by = reference_by_first_row;
    // The time asked for a reference "at:SECONDS" while that row is the reference.
    std::optional<double> _reference_asked_s;
    std::optional<double> _all_stable_since;  // relative time
    bool _automatic_reference_done = false;
    // Each harmonic's baseline line subtracted from the shifts after the reference.
    std::vector<DriftCorrection> _corrections;
    // The reference's relative time (of a mean, its span's middle): where a correction is 0.
    std::optional<double> _reference_t;
    double _first_row_t = 0.0;
    // The drift window's rows, per harmonic f_n / n, D_n and Γ_n against relative time, until
    // its lines are taken; then the lines (their reference time is the reference's).
    struct WindowRows {
        std::vector<double> t, f, d, g;
    };
    std::map<int, WindowRows> _window_rows;
    bool _window_pending = false;
    std::vector<DriftCorrection> _window_lines;
    std::optional<std::int64_t> _window_last_stamp;
    double _last_row_t = 0.0;
    std::optional<std::string> _window_failure;
    void _collect_window(double t, std::int64_t stamp, const std::vector<OvertoneReading>& fresh);
    void _close_window();
    std::string _window_text() const;  // "the drift window 60.0 s to 660.0 s"
    // The end of the run or of a mean reference's interval: the chosen reference is taken.
    void _finish_reference();
    // The corrections of a new reference at relative time `t`: the drift window's lines, or
    // with the live correction the lines of the window that ended there.
    void _correct_from(double t, bool live_lines);
    // "Warning: no row of the run for the reference, ...": the first row stays it.
    void _warn_reference_not_reached() const;
    bool _holding() const {
        return (_reference_pending && _description.hold_rows) || _window_pending;
    }
    // With a temperature calibration: what takes the temperature out of every reading, and
    // the temperature of the row (or mean of rows) the reference was taken at.
    std::optional<TemperatureCompensation> _compensation;
    std::optional<double> _reference_temperature;
    double _row_temperature = 0.0;  // of the row being added
    double _first_row_temperature = 0.0;
    void _make_compensation();
    // Every row's relative time and fresh readings, for a mean reference over any span of
    // the run: about 100 bytes a row, some 10 MB for a day of five overtones.
    struct RowReadings {
        double relative_time = 0.0;
        std::vector<OvertoneReading> readings;
        double temperature = 0.0;
    };
    std::vector<RowReadings> _row_readings;
    std::optional<std::pair<double, double>> _reference_span;  // a mean reference's [from, to]
    std::optional<CombinedReading> _latest;
    std::size_t _rows = 0;
    bool _row_failure_reported = false;
    bool _description_failure_reported = false;
    std::optional<std::string> _last_failure;

    // The film solution of the rows, with the noise of their shifts; only with a film
    // analysis.
    std::optional<ViscoelasticSolver> _film_solver;
    ShiftNoise _film_noise;
    // The reference chosen before the run while it is not yet known: rows held for it, and
    // the sums of the interval's values of each harmonic (frequency, dissipation, Γ, count).
    bool _reference_pending = false;
    struct HeldRow {
        CombinedReading reading;
        std::vector<OvertoneReading> fresh;
    };
    std::vector<HeldRow> _held;
    std::map<int, std::array<double, 4>> _interval_sums;
    std::optional<std::int64_t> _interval_last_time;

    std::vector<int> _harmonics() const;
    void _write_row(const CombinedReading& reading);
    // The readings of a row at `t` with the drift correction's lines taken off.
    std::vector<OvertoneReading> _corrected(const std::vector<OvertoneReading>& measured,
                                            double t) const;
    // Values, validity and liquid comparison of `readings` against the reference.
    void _judge(CombinedReading& reading, const std::vector<OvertoneReading>& readings) const;
    void _write_description();
    // The reference becomes each harmonic's latest value at `t` (relative time), with the
    // drift lines of that moment when they are subtracted.
    void _refer_to_latest(double t, std::int64_t stamp, const char* chosen_by);
    // Whether every harmonic has now been stable for the automatic reference's time.
    bool _automatic_reference_due(double t);
    // The row's film, from its shifts against the reference; the noise grows by the row.
    void _solve_film(CombinedReading& reading, const std::vector<OvertoneReading>& fresh);
    // After a new reference or new constants the shifts jump: the noise starts again and
    // the latest row is solved once more.
    void _restart_film();
    // Whether this row decides the chosen reference, which then takes effect.
    void _consider_reference(const CombinedReading& reading,
                             const std::vector<OvertoneReading>& fresh);
    void _take_chosen_reference(std::vector<OvertoneReading> readings, std::int64_t time);
    void _write_held();
};
