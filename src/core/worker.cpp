/*
 * Runs one measurement or calibration on behalf of the user interface: it opens the device through
 * an acquisition process, starts it, and turns what that process publishes into arrays, histories,
 * log rows and markers. start() sizes the buffers, obtains the sweep plans, sets up the tracks and
 * the combined log, tells the recorders and then starts the process. Published data wait in the
 * shared channels until a drain takes them. Samples of a single resonance go through _take, those
 * of several through _take_tracked, and combined rows through _feed_row. The tracked rows and the
 * mean are read by start(), so they must be set before it, while set_physics also acts during a
 * run. After stop() one more drain is needed before end_combined_log().
 */
#include "core/worker.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/localClock.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "common/overtoneTables.h"
#include "core/runAnnouncement.h"
#include "processors/calibrationProcess.h"
#include "processors/recordedPlan.h"
#include "processors/serialProcess.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace {

// How long a start waits for the run's thread to open its port (reading the calibration
// first): a port that never answers must not hold the user interface.
constexpr std::chrono::milliseconds link_open_wait{3000};

// The pointer to member picks the ring to copy, so one function serves all the histories. Null
// histories (a track that does not exist, or no reset_buffers yet) give an empty vector.
std::vector<double> snapshot(const Histories* histories, RingBuffer Histories::*history) {
    return histories ? (histories->*history).get_all() : std::vector<double>{};
}
std::vector<double> snapshot(const std::unique_ptr<Histories>& histories,
                             RingBuffer Histories::*history) {
    return snapshot(histories.get(), history);
}

// The marker of new constants: every value the film rows and the combined log use.
std::string physics_text(const PhysicsSettings& p) {
    // set_physics compares two of these texts to tell whether anything changed, so a constant
    // missing from this text could change without a marker.
    std::string text =
        "Physical constants: Z_q " + NumberFormat::round_trip(p.quartz.acoustic_impedance) +
        " kg/(m² s), film density " + NumberFormat::round_trip(p.film.density_g_per_cm3) +
        " g/cm³, electrode area " +
        (p.film.electrode_area_cm2 ? NumberFormat::round_trip(*p.film.electrode_area_cm2) + " cm²"
                                   : std::string("none")) +
        ", liquid ";
    // Without a liquid the text ends here; density and viscosity exist only when there is one.
    if (!p.liquid) return text + "none";
    return text + NumberFormat::round_trip(p.liquid->density_kg_per_m3) + " kg/m³, " +
           NumberFormat::round_trip(p.liquid->viscosity_pa_s) + " Pa s";
}

}  // namespace

// The log starts with empty names and no grid, because the overtone is unknown until start() has a
// plan and replaces it. The marker callback captures this and uses _context, which is declared
// before _markers and so is built before it and destroyed after it.
Worker::Worker(RunContext context, std::optional<std::string> port,
               std::optional<std::string> speed, int samples, SourceType source,
               bool export_enabled)
    : _channels(std::make_shared<ChannelSet>()),
      _context(std::move(context)),
      _port(std::move(port)),
      _speed(std::move(speed)),
      _samples(samples),
      _source(source),
      _export(export_enabled),
      _log("", export_enabled, {}),
      // Every marker goes to the recorders too: a recording keeps them in its manifest.
      _markers([this](const SessionMarker& marker) { _context.recorders.add_marker(marker); }) {}

// end_run is sent only for a measurement that _describe_run managed to announce. A calibration
// never sets _run_described, and a recorder that heard no beginning hears no end from here. The
// stamp is empty when no sample was stored.
Worker::~Worker() {
    // Nobody drains the channels once the Worker is gone, so a run still going has no
    // purpose left; its thread finishes the current sweep on its own (the registry of
    // run threads keeps it for the program's exit).
    if (_acquisition_process && _acquisition_process->is_alive()) _acquisition_process->stop();
    // Nothing is stored after this: a recording of the run learns which of its exchanges
    // gave the last row, and that what it recorded after that was not used.
    if (_run_described) _context.recorders.end_run(RunEnding{_last_stored_stamp});
}

// Answers false when the source is unknown, the peak frequencies cannot be read or the port does
// not open. Only the unreadable peaks fill _start_failure; for a port, run_failure() falls back on
// what the process itself reports.
bool Worker::start() {
    if (_source == SourceType::serial) {
        // The mode decides the number of samples, so the count given to the constructor is
        // replaced here.
        _samples = Constants::argument_default_samples;
    } else if (_source == SourceType::calibration) {
        _samples = Constants::calibration_default_samples;
        _grid = Constants::calibration_readFREQ();
    } else {
        // The socket source has no acquisition process in this program.
        Console::line("Warning: unknown source selected");
        Logger::w(Console::TAG, "Unknown source selected");
        return false;
    }
    // Must come before the first drain or view: it creates the histories of track 0, which
    // _set_up_tracks does not create.
    reset_buffers(_samples);
    _parser_process = std::make_unique<ParserProcess>(_channels);

    // A second, non-owning view of the process for the calls that only a measurement has. It stays
    // valid after the move because the object itself does not move, and it is null for a
    // calibration, which the code below uses to tell the two apart.
    SerialProcess* measurement = nullptr;
    if (_source == SourceType::serial) {
        auto process = std::make_unique<SerialProcess>(*_parser_process, _context);
        // The rows and the mean are handed over before the process is asked for its plans further
        // down.
        process->track(_requested_rows, _average);
        measurement = process.get();
        _acquisition_process = std::move(process);
    } else {
        _acquisition_process = std::make_unique<CalibrationProcess>(*_parser_process, _context);
    }

    std::optional<SweepPlan> plan;
    std::vector<SweepPlan> plans;
    bool available = false;
    try {
        // Opening comes before the plans, so an unavailable port leaves the run without plans,
        // tracks or a combined log.
        available = _acquisition_process->open(_port, _speed);
        if (available && measurement) {
            plan = measurement->get_frequencies(_samples);
            plans = measurement->tracked_plans(_samples);
        }
    } catch (const std::exception& e) {
        // Without a readable peak-frequency file there is no resonance to sweep.
        _start_failure =
            std::string("cannot read the peak frequencies, the run cannot start: ") + e.what();
        Logger::report_warning("Warning: " + *_start_failure);
        return false;
    }

    if (!available) {
        Console::line("Warning: port is not available");
        Logger::i(Console::TAG, "Warning: Port is not available");
        return false;
    }

    if (plan) {
        // The data directory may have been moved away since the program started (the
        // previous run's files archived): a run makes it again rather than lose every row.
        // Where it cannot be made, the first write says why.
        std::error_code ignored;
        std::filesystem::create_directories(Constants::csv_export_path, ignored);
        _overtone_name = plan->overtone_name;
        _overtone_value = plan->overtone_value;
        _resonance = Resonance{plan->harmonic, plan->fundamental_hz};
        _frequency_step = plan->fStep;
        _grid = plan->readFREQ;
        // Replaces the placeholder log of the constructor. It receives the rows of a
        // single-resonance run; with several resonances each track has a log of its own.
        _log = MeasurementLog(_overtone_name, _export, *_grid);
        // Must precede _describe_run, which reads the combined log and its START stamp to fill the
        // recording's manifest.
        _set_up_tracks(plans, measurement->tracked_rows());
        if (plans.size() > 1)
            for (const SweepPlan& each : plans) RunAnnouncement::measurement(each, _samples);
        else
            RunAnnouncement::measurement(*plan, _samples);
    } else {
        RunAnnouncement::calibration();
    }
    // A measurement without tracked plans is described by its one plan, and a calibration by
    // nullopt, which is how _describe_run tells the two apart.
    _describe_run(plan ? std::optional<std::vector<SweepPlan>>(
                             plans.empty() ? std::vector<SweepPlan>{*plan} : plans)
                       : std::nullopt);
    Console::line("Training for plot...\n");
    _acquisition_process->start();
    // The files describe the run only once its port has opened: a port that cannot be
    // opened ends a run that never happened. The opening takes milliseconds, so the START
    // is on file when start() returns; a link slower than that is written once it opens.
    if (measurement) {
        // The marker is taken before the wait, so its time is that of the start and not that of
        // the port's opening. It is confirmed in _begin_when_opened.
        _markers.start(LocalClock::now_as_if_utc_us(), true);
        // The outcome is not read here: if the link has not opened within 3000 ms,
        // _begin_when_opened does nothing and each later sweep drain tries again.
        _acquisition_process->await_link(link_open_wait);
        _begin_when_opened();
    }
    return true;
}

// Called from start(), from each sweep drain and from stop(), also for a calibration. Once the
// link is open it therefore confirms the markers and starts the combined log again and again, so
// both calls have to accept being repeated.
void Worker::_begin_when_opened() {
    if (!_acquisition_process || !_acquisition_process->link_opened()) return;
    _markers.confirm();
    if (_overtone_log) _overtone_log->start();
}

// Tells the recorders what the run is about to do; a recording keeps it beside the
// exchanges. Nothing here may keep the run from starting.
void Worker::_describe_run(const std::optional<std::vector<SweepPlan>>& plans) {
    // With no recorders _run_described stays false, which also silences _tell_combined_change and
    // the end_run of the destructor.
    if (_context.recorders.empty()) return;
    try {
        const std::string& port = _acquisition_process->port_name();
        if (plans) {
            RunDescription run = RecordedPlan::measurement(*plans, _average, port,
                                                           SerialProcess::load_frequencies_file());
            // The stamp, constants and stability settings belong to the combined log, so they
            // enter the manifest only when the run has one. That includes a run of a single
            // tracked resonance.
            if (_overtone_log) {
                run.manifest.run_start_stamp = _run_start_stamp;
                run.manifest.physics = RecordedPlan::physics_of(_physics);
                run.manifest.stability = RecordedPlan::stability_of(_stability);
            }
            _context.recorders.begin_run(run);
            // Set after begin_run has returned: if it throws, the recorders are sent neither later
            // changes nor an end for this run.
            _run_described = true;
        } else {
            const auto* calibration = dynamic_cast<CalibrationProcess*>(_acquisition_process.get());
            _context.recorders.begin_run(RecordedPlan::calibration(
                port, calibration ? calibration->crystal_type() : std::string()));
        }
    } catch (const std::exception& e) {
        Logger::report_warning(std::string("Warning: the run is not described to its recording: ") +
                               e.what());
    }
}

// Asks the process to stop and does not wait for its last sweep, so is_running() may still be true
// afterwards and further data may arrive for the next drain.
void Worker::stop() {
    if (_acquisition_process) _acquisition_process->stop();
    // A link that opened since the last drain gets its START confirmed here, ahead of the STOP
    // marker on the next line.
    _begin_when_opened();
    _markers.stop(LocalClock::now_as_if_utc_us());
    Logger::report_info("Running processes stopped...");
    Logger::report_info("Processes finished");
}

void Worker::end_combined_log() {
    if (_overtone_log) _overtone_log->end_live_run();
}

std::optional<SessionMarker> Worker::add_marker(const std::string& text) {
    return _markers.add(text, LocalClock::now_as_if_utc_us());
}

// Empties the channels in a fixed order: sweeps, outcome, peaks, status. With several resonances
// the answer counts the combined rows written, not the single samples; with one resonance it
// counts the samples.
std::size_t Worker::drain(const std::function<void(const StatusMessage&)>& each_status) {
    const std::size_t samples = _drain_sweeps();
    _drain_outcome();
    // Called for its side effect: it moves waiting peaks into _found_peaks, where the const view()
    // reads them.
    found_peaks();
    _drain_status(each_status);
    return samples;
}

void Worker::consume_queue1() {
    _drain_sweeps();
}
void Worker::consume_queue2() {
    _drain_sweeps();
}
void Worker::consume_queue3() {
    _drain_sweeps();
}
void Worker::consume_queue4() {
    _drain_sweeps();
}
// Takes whatever waits and keeps the newest, so a second call with nothing new answers the same
// peaks. It is not const for that reason.
const std::optional<std::vector<double>>& Worker::found_peaks() {
    while (auto peaks = _channels->found_peaks.take()) _found_peaks = std::move(*peaks);
    return _found_peaks;
}

void Worker::consume_queue5() {
    _drain_sweeps();
    _drain_outcome();
}
void Worker::consume_queue6() {
    _drain_status();
}

// All the numbered sweep consumers end here, so whichever is called first takes everything that
// waits and the others find nothing left.
std::size_t Worker::_drain_sweeps() {
    _begin_when_opened();
    std::size_t samples = 0;
    while (auto sweep = _channels->sweeps.take()) {
        if (tracks_several()) {
            samples += _take_tracked(std::move(*sweep));
            continue;
        }
        // A sweep without a sample still replaces the arrays on show, but adds no history entry,
        // no row and nothing to the count.
        _amplitude = std::move(sweep->amplitude);
        _phase = std::move(sweep->phase);
        if (sweep->sample) {
            // The arrays must already hold this sweep: _take goes on to store_data, which writes
            // _amplitude and _phase beside the sample.
            _take(*sweep->sample);
            // A single resonance has its combined log too: the model's values of one harmonic.
            if (_overtone_log) _feed_row(_overtone_log->add(0, *sweep->sample, sweep->cycle));
            ++samples;
        }
    }
    return samples;
}

// A run of several resonances: the sweep goes to its own resonance's arrays, histories
// and log, and its sample to the combined log. Counted are the combined rows written.
std::size_t Worker::_take_tracked(PublishedSweep sweep) {
    // A sweep whose track number lies outside the current tracks is dropped before it touches any
    // state.
    if (sweep.track >= _tracks.size()) return 0;
    Track& track = _tracks[sweep.track];
    // Copied here and moved further down, because the arrays are needed twice: for the track and
    // for the getters that show the latest sweep of any resonance.
    track.amplitude = sweep.amplitude;
    track.phase = sweep.phase;
    // An empty grid means the sweep brought no frequencies of its own, and the track keeps those
    // it had.
    if (!sweep.grid.empty()) track.grid = std::move(sweep.grid);
    _amplitude = std::move(sweep.amplitude);
    _phase = std::move(sweep.phase);
    if (!sweep.sample) return 0;
    const Sample& sample = *sweep.sample;
    _latest_sample = sample;
    track.latest = sample;
    // Track 0 resolves to _histories and the others to their own, so the numbered getters show the
    // lowest resonance in a run of several too.
    if (Histories* histories = _histories_of(sweep.track)) histories->add(sample);
    track.log.store(sample, track.amplitude, track.phase, track.grid);
    _last_stored_stamp = sample.timestamp;
    // Every sample that gets this far is stored, but only one that closes a combined row counts.
    // If four sweeps arrive and the last closes a row, four samples are stored and the drain's
    // count grows by 1.
    return _overtone_log && _feed_row(_overtone_log->add(sweep.track, sample, sweep.cycle)) ? 1 : 0;
}

// Also the place where a sample that closed no row stops: it adds no markers and nothing to the
// feed.
bool Worker::_feed_row(const std::optional<CombinedReading>& row) {
    if (!row) return false;
    for (const std::string& text : row->stability_changes)
        _markers.add(text, LocalClock::now_as_if_utc_us());
    // Harmonic numbers in track order, the order in which the combined log was given its tracks.
    std::vector<int> harmonics;
    for (const TrackedResonance& t : _tracked) harmonics.push_back(t.harmonic);
    _feed.add(*row, harmonics);
    return true;
}

// Clears what an earlier start left before building anew. rows[i] and plans[i] describe the same
// resonance, so both lists must have the same order; the loop ends with the shorter one.
void Worker::_set_up_tracks(const std::vector<SweepPlan>& plans, const std::vector<int>& rows) {
    _tracked.clear();
    _tracks.clear();
    _overtone_log.reset();
    _feed.clear();
    _run_start_stamp.clear();
    for (std::size_t i = 0; i < plans.size() && i < rows.size(); ++i) {
        _tracked.push_back(tracked_resonance(rows[i], plans[i]));
        Track track;
        // Track 0 gets no histories of its own, since _histories_of answers _histories for it.
        // Filling both would split its data between two places.
        if (i > 0) track.histories = std::make_unique<Histories>();
        // A single resonance keeps its rows in _log, so its track's log stays the empty
        // placeholder.
        if (plans.size() > 1)
            track.log = MeasurementLog(plans[i].overtone_name, _export, plans[i].readFREQ);
        _tracks.push_back(std::move(track));
    }
    // Without tracks there is no combined log, and the functions that use it check for that.
    if (_tracked.empty()) return;

    OvertoneRunDescription description;
    // The number of peaks in the file decides which crystal is named, and the first peak is taken
    // as the fundamental, whichever rows are tracked. A run of the third row alone still refers to
    // the first peak.
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    description.crystal = OvertoneTables::crystal_for_peak_count(peaks.size()) == CrystalType::MHz5
                              ? CalibrationProcess::crystal_5MHz
                              : CalibrationProcess::crystal_10MHz;
    description.tracks = _tracked;
    description.average = _average;
    description.fundamental_hz = peaks.front();
    description.physics = _physics;
    description.stability = _stability;
    description.temperature_calibration = _temperature_calibration;
    description.film_analysis = _film_analysis;
    description.reference_choice = _reference_choice;
    description.following_window = plans.size() > 1;
    // The run's own START in the name: a later run of the session never appends to it. Its
    // recording keeps the stamp, so that a re-analysis names its combined log the same.
    _run_start_stamp = Constants::format_start_stamp(LocalClock::now().tm);
    _overtone_log.emplace(std::move(description),
                          Constants::csv_filename() + "_" + _run_start_stamp, "", false);
}

// The pointer stays owned by the Worker. It must not be kept across a start(), which replaces
// _histories in reset_buffers and the tracks in _set_up_tracks.
Histories* Worker::_histories_of(std::size_t track) const {
    if (track == 0) return _histories.get();
    return track < _tracks.size() ? _tracks[track].histories.get() : nullptr;
}

void Worker::set_tracked_rows(std::vector<int> rows) {
    _requested_rows = std::move(rows);
}

void Worker::set_average(std::size_t sweeps) {
    // The type is unsigned, so the lower bound excludes just 0. On a refusal the former mean stays
    // in use.
    if (sweeps < 1 || sweeps > static_cast<std::size_t>(Constants::environment))
        throw std::invalid_argument("the mean takes 1 to " +
                                    std::to_string(Constants::environment) + " sweeps");
    _average = sweeps;
}

void Worker::set_physics(PhysicsSettings physics) {
    // Compared before the assignment, which overwrites the old values and moves from the new ones.
    const bool changed = physics_text(physics) != physics_text(_physics);
    _physics = std::move(physics);
    // A run that has stopped keeps the description it ended with.
    if (!_markers.active()) return;
    if (_overtone_log) {
        // The log and the recorders get the constants even when they equal the old ones; only the
        // marker depends on a real change.
        _overtone_log->set_physics(_physics);
        _tell_combined_change(CombinedChange::new_physics);
    }
    if (changed) _markers.add(physics_text(_physics), LocalClock::now_as_if_utc_us());
}

std::optional<std::string> Worker::combined_log_path() const {
    // The log's own path has no extension, which is why it is added here.
    if (!_overtone_log) return std::nullopt;
    return _overtone_log->csv_path() + "." + Constants::csv_extension;
}

std::optional<std::string> Worker::write_failure() const {
    // Each later check overwrites the earlier, so with several failures the order decides: marker
    // file, single-run log, the tracks in ascending order, and last the combined log, whose
    // failure wins.
    std::optional<std::string> failure = _markers.last_failure();
    if (const auto& f = _log.last_failure()) failure = f;
    for (const Track& track : _tracks)
        if (const auto& f = track.log.last_failure()) failure = f;
    if (_overtone_log)
        if (const auto& f = _overtone_log->last_failure()) failure = f;
    return failure;
}

std::vector<double> Worker::history(std::size_t track, HistoryValue value) const {
    const Histories* histories = _histories_of(track);
    switch (value) {
        case HistoryValue::frequency:
            return snapshot(histories, &Histories::frequency);
        case HistoryValue::dissipation:
            return snapshot(histories, &Histories::dissipation);
        case HistoryValue::temperature:
            return snapshot(histories, &Histories::temperature);
        case HistoryValue::time:
            return snapshot(histories, &Histories::time);
        case HistoryValue::series_frequency:
            return snapshot(histories, &Histories::series_frequency);
        case HistoryValue::model_dissipation:
            return snapshot(histories, &Histories::model_dissipation);
    }
    return {};
}

SweepArray Worker::amplitude_of(std::size_t track) const {
    // Outside a run of several resonances the track's own array is never filled, so track 0 is
    // answered from _amplitude. This also serves a calibration, which has no tracks at all.
    if (!tracks_several()) return track == 0 ? _amplitude : SweepArray{};
    return track < _tracks.size() ? _tracks[track].amplitude : SweepArray{};
}

SweepArray Worker::grid_of(std::size_t track) const {
    // Filled only by runs of several resonances. For a single one this is empty, and view() uses
    // _grid instead.
    return track < _tracks.size() ? _tracks[track].grid : SweepArray{};
}

SweepArray Worker::phase_of(std::size_t track) const {
    if (!tracks_several()) return track == 0 ? _phase : SweepArray{};
    return track < _tracks.size() ? _tracks[track].phase : SweepArray{};
}

std::optional<Sample> Worker::latest_sample_of(std::size_t track) const {
    // Unlike the sweep arrays, the latest sample is kept in the track by both kinds of
    // measurement, so no distinction is needed.
    return track < _tracks.size() ? _tracks[track].latest : std::nullopt;
}

std::optional<CombinedReading> Worker::latest_combined() const {
    return _overtone_log ? _overtone_log->latest() : std::nullopt;
}

bool Worker::set_reference() {
    // The recorders hear of the change only after the log has accepted it, so a refused request
    // leaves no trace in a recording.
    if (!_overtone_log || !_overtone_log->set_reference()) return false;
    _tell_combined_change(CombinedChange::set_reference);
    return true;
}

void Worker::reset_reference() {
    if (!_overtone_log) return;
    _overtone_log->reset_reference();
    _tell_combined_change(CombinedChange::reset_reference);
}

// The answer is the reason for a refusal, so nullopt means success, the reverse of the bool of
// set_reference().
std::optional<std::string> Worker::set_reference_mean(double from_s, double to_s) {
    if (!_overtone_log) return std::string("no measurement has started");
    if (const auto refusal = _overtone_log->set_reference_mean(from_s, to_s)) return refusal;
    _tell_combined_change(CombinedChange::mean_reference, std::pair(from_s, to_s));
    return std::nullopt;
}

// A recording of the run keeps the change with the row it followed.
void Worker::_tell_combined_change(const char* kind,
                                   std::optional<std::pair<double, double>> span) {
    // Callers must have checked that the combined log exists, since it is used below without a
    // test. The run must have been announced as well, or the recorders would get a change to a run
    // they do not know.
    if (!_run_described) return;
    CombinedChange change;
    change.kind = kind;
    if (span) {
        change.from_s = span->first;
        change.to_s = span->second;
    }
    // Before the first combined row there is no row to name, and the field keeps its default.
    if (const auto& latest = _overtone_log->latest()) change.after_row_us = latest->timestamp;
    if (change.kind == CombinedChange::new_physics)
        change.physics = RecordedPlan::physics_of(_physics);
    _context.recorders.combined_change(change);
}

// Each sample is stored with its own sweep, whatever else waited in the same drain.
void Worker::_take(const Sample& sample) {
    // Set first because store_data writes _latest_sample rather than taking an argument.
    _latest_sample = sample;
    if (!_tracks.empty()) _tracks.front().latest = sample;
    if (_histories) _histories->add(sample);
    store_data();
}

void Worker::_drain_outcome() {
    while (auto outcome = _channels->outcome.take()) {
        // The histories read the outcome before the next line moves it away.
        if (_histories) _histories->add(*outcome);
        _outcome = std::move(*outcome);
    }
}

void Worker::_drain_status(const std::function<void(const StatusMessage&)>& each_status) {
    while (auto status = _channels->status.take()) {
        // Only the newest message is kept, so a caller that must see the ones in between has to
        // pass the callback.
        _status = *status;
        if (each_status) each_status(_status);
    }
}

void Worker::store_data() {
    // A calibration has no log to write. In a measurement each call hands over the latest sample
    // again, new or not, and _take already makes one call per sample.
    if (_source != SourceType::serial) return;
    _log.store(_latest_sample, _amplitude, _phase);
    // Kept for the destructor, which reports it to the recorders as the last row of the run.
    _last_stored_stamp = _latest_sample.timestamp;
}

std::vector<double> Worker::get_value1_buffer() const {
    return _amplitude;
}
std::vector<double> Worker::get_value2_buffer() const {
    return _phase;
}
std::vector<double> Worker::get_d1_buffer() const {
    return snapshot(_histories, &Histories::frequency);
}
std::vector<double> Worker::get_t1_buffer() const {
    return snapshot(_histories, &Histories::time);
}
std::vector<double> Worker::get_d2_buffer() const {
    return snapshot(_histories, &Histories::dissipation);
}
std::vector<double> Worker::get_t2_buffer() const {
    return snapshot(_histories, &Histories::time);
}
std::vector<double> Worker::get_d3_buffer() const {
    return snapshot(_histories, &Histories::temperature);
}
std::vector<double> Worker::get_t3_buffer() const {
    // A calibration's outcome pair, once it has arrived; until then the time ring (NaN in a
    // calibration, which has no samples).
    const bool outcome = _source == SourceType::calibration && _outcome;
    return snapshot(_histories, outcome ? &Histories::calibration_error : &Histories::time);
}

std::array<std::int64_t, 4> Worker::get_ser_error() const {
    return _status;
}

bool Worker::is_running() const {
    return _acquisition_process && _acquisition_process->is_alive();
}

std::optional<std::string> Worker::run_failure() const {
    // Goes first because a start that failed on its plans has already created a process, which
    // would otherwise be asked instead.
    if (_start_failure) return _start_failure;
    return _acquisition_process ? _acquisition_process->failure() : std::nullopt;
}

std::optional<std::string> Worker::calibration_failure() const {
    // An outcome counts as a failure only with one of its two error flags set and a reason given;
    // a flag without a text answers nullopt.
    if (!_outcome || (!_outcome->error && !_outcome->peak_error) || _outcome->reason.empty())
        return std::nullopt;
    return _outcome->reason;
}

std::optional<std::vector<std::string>> Worker::get_source_ports(const RunContext& context,
                                                                 SourceType source) {
    std::vector<std::string> ports;
    if (source == SourceType::serial || source == SourceType::calibration) {
        // Both modes reach the device through the same links.
        ports = context.links.ports();
    } else {
        Console::line("Warning: unknown source selected");
        Logger::w(Console::TAG, "Unknown source selected");
        // nullopt stands for an unknown source. A known source answers the list of the links, even
        // when that is empty.
        return std::nullopt;
    }
    RunAnnouncement::ports(ports);
    return ports;
}

std::optional<std::vector<std::string>> Worker::get_source_speeds(SourceType source) {
    if (source == SourceType::serial) return SerialProcess::get_speeds();
    if (source == SourceType::calibration) return CalibrationProcess::get_speeds();
    Logger::report_warning("Unknown source selected");
    return std::nullopt;
}

std::optional<std::string> Worker::peak_file_damage() {
    std::error_code ec;
    // The error code keeps a failing check from throwing; such a failure is answered like a
    // missing file.
    if (!std::filesystem::exists(Constants::cvs_peakfrequencies_path(), ec)) return std::nullopt;
    try {
        // Called only for the exception it throws on a file it cannot use; the speeds themselves
        // are discarded.
        SerialProcess::get_speeds();
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void Worker::reset_buffers(int samples) {
    // A negative count becomes 0, since converted directly to an unsigned size it would ask for an
    // enormous array.
    const std::size_t n = static_cast<std::size_t>(std::max(samples, 0));
    _amplitude.assign(n, 0.0);
    _phase.assign(n, 0.0);
    _latest_sample = Sample{};
    // The sweep index stays: the status display goes on counting where the run is.
    _status = StatusMessage{0, 0, _status[2], 0};
    // New histories rather than cleared ones, so pointers obtained from _histories_of earlier no
    // longer hold. Only track 0 is covered; the others are rebuilt in _set_up_tracks.
    _histories = std::make_unique<Histories>();
}

std::optional<std::vector<double>> Worker::get_frequency_range() const {
    return _grid;
}

std::tuple<std::string, double, double> Worker::get_overtone() const {
    return {_overtone_name, _overtone_value, _frequency_step};
}

void Worker::join_all_runs() {
    AcquisitionProcess::join_all();
}

// Copies the state into a value of its own, so the result stays unchanged by later drains. It
// takes nothing from the channels, and what still waits there is missing from it.
RunView Worker::view() const {
    RunView view;
    view.source = _source;
    const bool measurement = _source == SourceType::serial;
    const bool several = tracks_several();
    // Without several tracks there is one entry as soon as reset_buffers has run, also for a
    // calibration, and none before that.
    const std::size_t shown = several ? _tracks.size() : (_histories ? 1 : 0);
    for (std::size_t i = 0; i < shown; ++i) {
        ResonanceView resonance;
        if (i < _tracked.size() && measurement) resonance.resonance = _tracked[i];
        resonance.amplitude = amplitude_of(i);
        resonance.phase = phase_of(i);
        // A calibration shows just its sweep arrays; the other fields keep their defaults.
        if (measurement) {
            if (several)
                resonance.grid = grid_of(i);
            else if (_grid)
                resonance.grid = *_grid;
            resonance.latest = latest_sample_of(i);
            const Histories* h = _histories_of(i);
            resonance.frequency = snapshot(h, &Histories::frequency);
            resonance.dissipation = snapshot(h, &Histories::dissipation);
            resonance.temperature = snapshot(h, &Histories::temperature);
            resonance.time = snapshot(h, &Histories::time);
            resonance.series_frequency = snapshot(h, &Histories::series_frequency);
            resonance.model_dissipation = snapshot(h, &Histories::model_dissipation);
        }
        view.resonances.push_back(std::move(resonance));
    }
    // The same four status numbers mean different things in the two modes, so they are named here
    // by source. A calibration takes its last number from position 3 and leaves position 2 out.
    if (measurement) {
        view.measurement =
            MeasurementStatus{_status[0] != 0, _status[1] != 0, _status[2], _status[3]};
        view.measured = _resonance;
    } else {
        view.calibration = CalibrationStatus{_status[0] != 0, _status[1] != 0, _status[3],
                                             _found_peaks, calibration_failure()};
        view.calibration_outcome = _outcome;
    }
    view.combined = latest_combined();
    view.markers = _markers.markers();
    view.physics = _physics;
    view.run_failure = run_failure();
    view.write_failure = write_failure();
    return view;
}
