#include "core/reanalysis.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/localClock.h"
#include "common/logger.h"
#include "common/numericTable.h"
#include "common/overtoneTables.h"
#include "core/markerLog.h"
#include "core/measurementLog.h"
#include "core/overtoneLog.h"
#include "core/temperatureCalibrationFile.h"
#include "link/rawRecording.h"
#include "link/recordingReader.h"
#include "link/recordingRules.h"
#include "processors/measurementSequence.h"
#include "processors/recordedPlan.h"
#include "processors/serialProcess.h"
#include "protocol/sweepCommand.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int baseline_degree = 8;
// Sweeps in flight per processing thread: enough to keep every thread busy while the
// calling thread reads and commits, few enough that memory stays small.
constexpr std::size_t window_per_thread = 4;

// Threads that take processing jobs in the order they come; results come back through
// futures, which the caller takes in its own order.
class ProcessingPool {
  public:
    explicit ProcessingPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    // Jobs still queued are run, not dropped, because a worker leaves only when the queue is
    // empty. Joining therefore waits for all of them, and whatever the jobs refer to must outlive
    // the pool.
    ~ProcessingPool() {
        {
            // The flag is set under the mutex so that a worker between testing its condition and
            // going to sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    ProcessingPool(const ProcessingPool&) = delete;
    ProcessingPool& operator=(const ProcessingPool&) = delete;

    std::future<SweepOutcome> submit(std::function<SweepOutcome()> job) {
        std::packaged_task<SweepOutcome()> task(std::move(job));
        // The future has to be taken before the task is moved into the queue.
        std::future<SweepOutcome> result = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(task));
        }
        wake_.notify_one();
        return result;
    }

  private:
    void work() {
        for (;;) {
            std::packaged_task<SweepOutcome()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The condition is tested again on each wake-up, so a spurious one, or a job that
                // another worker has already taken, just sends the thread back to waiting.
                wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
                // An empty queue here means the pool is closing; while jobs remain, closing alone
                // does not end the worker.
                if (jobs_.empty()) return;
                task = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Run outside the lock, so that jobs overlap and submit is not held up. An exception
            // from the job is kept in its future and thrown again on the thread that calls get().
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<SweepOutcome()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// Quotes a command for an error message without its line ending, which would otherwise break the
// message in two. Comparisons of commands use the full text, not this form.
std::string shown(std::string command) {
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    return "\"" + command + "\"";
}

// The calibration's baseline and the band it covers.
struct RecordedCalibration {
    Polynomial baseline;
    SweepLimits limits;
};

RecordedCalibration calibration_from(const std::string& calibration_path, bool in_recording) {
    NumericTable::Rows columns;
    if (in_recording) {
        try {
            const std::string text =
                RecordingRules::read_file(calibration_path, RecordingRules::largest_copy_bytes);
            columns = NumericTable::transpose(
                NumericTable::parse(text, calibration_path, NumericTable::Values::finite));
        } catch (const RecordingFileError& e) {
            throw ReanalysisError(e.what());
        }
    } else {
        columns = NumericTable::read_columns(calibration_path, NumericTable::Values::finite);
    }
    if (columns.size() < 3)
        throw ReanalysisError(calibration_path + ": expected 3 columns, found " +
                              std::to_string(columns.size()));
    return {SerialProcess::baseline_correction(columns[0], columns[1], baseline_degree).polynomial,
            SerialProcess::limits_of(columns[0])};
}

// The settings of a recording made before recordings described themselves: the resonance
// of the current peak-frequency file whose sweep its first exchange asks for.
SessionManifest current_settings(RecordingReader& reader, std::int64_t first_stamp,
                                 const std::string& first_command) {
    // Each row of the file is turned into the plan it would give with the default sample count,
    // and that plan's command is compared with the recorded one. The first row that matches
    // supplies the whole manifest, so the result tracks one resonance.
    const std::vector<double> peaks = SerialProcess::load_frequencies_file();
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        SweepPlan plan;
        try {
            plan = SweepPlan::for_resonance(peaks, static_cast<int>(i),
                                            Constants::argument_default_samples);
        } catch (const std::exception&) {
            // A row that gives no plan is passed over, so it does not stop a later row from
            // matching.
            continue;
        }
        if (plan.command() != first_command) continue;
        RunDescription run = RecordedPlan::measurement({plan}, Constants::environment, "", peaks);
        // Such a recording has no start stamp of its own, so the time of its first exchange names
        // the output files.
        run.manifest.start_stamp =
            Constants::format_start_stamp(LocalClock::from_as_if_utc_us(first_stamp).tm);
        run.manifest.calibration_file = fs::path(run.calibration_path).filename().string();
        run.manifest.peak_frequencies_file =
            fs::path(run.peak_frequencies_path).filename().string();
        return run.manifest;
    }
    throw ReanalysisError(RawRecordingFiles::command_path(reader.directory(), 1) + ": asks for " +
                          shown(first_command) +
                          ", a sweep of no resonance of the current peak-frequency file");
}

void write_manifest(const SessionManifest& manifest, const fs::path& path) {
    const std::string bytes = manifest.to_json();
    // Binary mode keeps the bytes as to_json gave them, with no line ending translated.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, because closing flushes the buffer and a full disk may show up only
    // then.
    out.close();
    if (!out) throw ReanalysisError(path.string() + ": cannot be written");
}

// Removes the temporary directory unless the re-analysis got through.
class StagingDirectory {
  public:
    explicit StagingDirectory(fs::path path) : path_(std::move(path)) {
        // A failed removal is not reported by itself; creating the directories next tells whether
        // the place can be used.
        std::error_code ignored;
        fs::remove_all(path_, ignored);  // left by a re-analysis that was killed
        std::error_code error;
        fs::create_directories(path_ / Constants::csv_export_path, error);
        if (error)
            throw ReanalysisError(path_.string() + ": cannot be created: " + error.message());
    }
    // Runs after a success as well: by then the finished files have been renamed out, and only
    // what is left is deleted. Errors are swallowed because a destructor must not throw.
    ~StagingDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// True when `inner` is `outer` or lies below it (both as they resolve on disk).
bool lies_within(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    // The weak form resolves the part of the path that exists and accepts a missing tail, as the
    // output directory need not exist yet.
    const fs::path a = fs::weakly_canonical(fs::absolute(inner, error), error);
    const fs::path b = fs::weakly_canonical(fs::absolute(outer, error), error);
    if (error) return false;
    // Compared component by component, not as text: with outer /data/rec, inner /data/rec/out
    // matches every component and gives true, while /data/recording differs at its second name and
    // gives false.
    auto i = a.begin();
    for (auto o = b.begin(); o != b.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing "" of a path ending in a separator
        if (i == a.end() || *i != *o) return false;
    }
    return true;
}

// The row of the peak-frequency file a resonance of this name sweeps: the names are the
// same in both crystals' tables.
int row_named(const std::string& name) {
    // The frequencies are placeholders that give window_for a table of five rows; only the name of
    // each window is looked at. A row without a window is skipped.
    const std::vector<double> any(5, 1.0);
    for (int row = 0; row < static_cast<int>(any.size()); ++row)
        if (const auto window = OvertoneTables::window_for(any, row))
            if (window->name == name) return row;
    throw ReanalysisError("no resonance is named \"" + name + "\"");
}

// The calibrated peaks the run read: its copy in the recording, else the current file.
std::vector<double> recorded_peaks(const RecordingReader& reader, const SessionManifest& manifest) {
    // An empty name means that the manifest points to no copy of the file.
    if (manifest.peak_frequencies_file.empty()) return SerialProcess::load_frequencies_file();
    const std::string path = reader.path_of(manifest.peak_frequencies_file);
    try {
        // The first value of each row is the peak, and rows without values are skipped. The result
        // is never empty when it comes from the recording, which the caller relies on when it
        // takes the first peak as the fundamental.
        std::vector<double> peaks;
        for (const std::vector<double>& row : NumericTable::parse(
                 RecordingRules::read_file(path, RecordingRules::largest_copy_bytes), path,
                 NumericTable::Values::finite))
            if (!row.empty()) peaks.push_back(row.front());
        if (peaks.empty()) throw ReanalysisError(path + ": holds no peak frequency");
        return peaks;
    } catch (const RecordingFileError& e) {
        throw ReanalysisError(e.what());
    }
}

// The stamp of the run's START in its combined log's name: kept in the manifest; in a
// recording made before it was, the time of the START marker (a moment later, the same
// second but when the second turned in between), else of the run's first exchange.
std::string run_start_stamp(const SessionManifest& manifest, std::int64_t first_exchange_stamp) {
    if (!manifest.run_start_stamp.empty()) return manifest.run_start_stamp;
    std::int64_t stamp = first_exchange_stamp;
    for (const SessionMarker& marker : manifest.markers)
        if (marker.text == "START") {
            stamp = marker.timestamp_us;
            // The first START marker decides; later ones are ignored.
            break;
        }
    return Constants::format_start_stamp(LocalClock::from_as_if_utc_us(stamp).tm);
}

// The combined log of a measurement, fed as the live run fed it: with every
// stored sample, and with the user's changes (reference, constants) where the run made
// them. The manifest keeps each change with the row it followed; a recording made before
// it did has only the reference presses' markers, and a press is then taken to follow the
// latest row whose sample was stamped before it.
class CombinedReplay {
  public:
    CombinedReplay(OvertoneRunDescription description, const std::string& stem,
                   const std::string& root, const SessionManifest& manifest, bool reference_chosen)
        : log_(std::move(description), stem, root) {
        if (!manifest.run_start_stamp.empty()) {
            changes_ = manifest.combined_changes;
        } else if (!reference_chosen) {
            for (const SessionMarker& m : manifest.markers) {
                if (m.text == OvertoneLog::reference_set_marker)
                    changes_.push_back({CombinedChange::set_reference, m.timestamp_us, {}, {}, {}});
                else if (m.text == OvertoneLog::reference_reset_marker)
                    changes_.push_back(
                        {CombinedChange::reset_reference, m.timestamp_us, {}, {}, {}});
            }
        }
        // A reference chosen after the fact replaces the ones the run set.
        if (reference_chosen)
            changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                          [](const CombinedChange& c) {
                                              return c.kind != CombinedChange::new_physics;
                                          }),
                           changes_.end());
    }
    void add(std::size_t track, const Sample& sample, long cycle) {
        apply_before(sample.timestamp);
        log_.add(track, sample, cycle);
    }
    // The changes after the last row.
    void finish() {
        apply_before(std::numeric_limits<std::int64_t>::max());
        log_.finish();
    }
    const OvertoneLog& log() const { return log_; }
    void announce_below(std::string final_root) { log_.announce_below(std::move(final_root)); }

  private:
    void apply_before(std::int64_t stamp) {
        for (; next_ < changes_.size(); ++next_) {
            const CombinedChange& c = changes_[next_];
            if (c.after_row_us && *c.after_row_us >= stamp) return;
            if (c.kind == CombinedChange::set_reference)
                log_.set_reference();
            else if (c.kind == CombinedChange::reset_reference)
                log_.reset_reference();
            else if (c.kind == CombinedChange::mean_reference && c.from_s && c.to_s)
                log_.set_reference_mean(*c.from_s, *c.to_s);
            else if (c.physics)
                log_.set_physics(RecordedPlan::physics_from(*c.physics));
        }
    }

    OvertoneLog log_;
    std::vector<CombinedChange> changes_;
    // Index of the first change not applied yet; it only moves forward, so each change is applied
    // once.
    std::size_t next_ = 0;
};

}  // namespace

ReanalysisOutcome Reanalysis::run(const ReanalysisOptions& options) {
    std::optional<RecordingReader> opened;
    try {
        opened.emplace(options.recording);
    } catch (const RecordingError& e) {
        throw ReanalysisError(e.what());
    }
    RecordingReader& reader = *opened;
    const fs::path root =
        options.output_root.empty() ? fs::path(".") : fs::path(options.output_root);
    // The recording stays as it was made: nothing is ever written into it.
    if (lies_within(root, options.recording))
        throw ReanalysisError(root.string() + ": lies inside the recording " + options.recording +
                              ", which is never written to; choose another output directory "
                              "(--out)");
    if (reader.torn_last())
        Logger::report_warning("Warning: " + options.recording +
                               ": the last exchange is torn and left out (" + *reader.torn_last() +
                               ")");

    SessionManifest manifest;
    std::string calibration_path;
    bool calibration_in_recording = false;
    try {
        if (reader.manifest()) {
            manifest = *reader.manifest();
            const std::string source = reader.path_of(SessionManifest::file_name);
            if (manifest.operation_mode != "measurement")
                throw ReanalysisError(source + ": a " + manifest.operation_mode +
                                      " run, which has no measurement to re-analyse");
            if (manifest.resonances.empty())
                throw ReanalysisError(source + ": tracks no resonance");
            if (manifest.calibration_file.empty())
                throw ReanalysisError(source + ": keeps no copy of the calibration file");
            if (static_cast<std::uint64_t>(manifest.first_exchange) > reader.exchanges())
                throw ReanalysisError(source + ": the run's first exchange " +
                                      std::to_string(manifest.first_exchange) +
                                      " is not in the recording");
            calibration_path = reader.path_of(manifest.calibration_file);
            calibration_in_recording = true;
        } else {
            reader.start_at(1);
            const std::optional<RecordedExchange> first = reader.next();
            manifest = current_settings(reader, first->times.stamp_us, first->command);
            calibration_path =
                OvertoneTables::calibration_path_for(SerialProcess::load_frequencies_file().size());
            Logger::report_warning("Warning: " + options.recording +
                                   " is a recording without times or manifest: times spread "
                                   "evenly over its files' modification times, settings from "
                                   "the current calibration files");
        }
    } catch (const NumericTableError& e) {
        throw ReanalysisError(e.what());
    } catch (const RecordingError& e) {
        throw ReanalysisError(e.what());
    }

    // The same bounds as a live run's: a mean needs a sweep, and the history a run keeps
    // for it holds 50.
    if (options.average && (*options.average < 1 || *options.average > Constants::environment))
        throw ReanalysisError("the mean takes 1 to " + std::to_string(Constants::environment) +
                              " sweeps, not " + std::to_string(*options.average) + " (--average)");

    // The settings the re-analysis uses, said in its own manifest.
    for (ResonanceSettings& r : manifest.resonances) {
        if (options.filter_window) r.filter_window = *options.filter_window;
        if (options.spline_factor) r.spline_factor = *options.spline_factor;
        if (options.average) r.average = *options.average;
    }

    RecordedCalibration calibration;
    try {
        calibration = calibration_from(calibration_path, calibration_in_recording);
    } catch (const NumericTableError& e) {
        throw ReanalysisError(e.what());
    }

    const int samples = Constants::argument_default_samples;
    // A run whose bands followed its resonances: each recorded command says which band its
    // sweep covered, and the same window, fed the same sweeps, must have chosen it.
    const bool following = manifest.sweep_window == SessionManifest::following_window;
    std::vector<ResonanceTrack> tracks;
    std::vector<std::string> commands;
    for (const ResonanceSettings& r : manifest.resonances) {
        SweepPlan plan = RecordedPlan::plan_of(r, samples);
        plan.harmonic = OvertoneTables::harmonic_of_row(row_named(r.name));
        commands.push_back(plan.command());
        tracks.emplace_back(
            std::move(plan), static_cast<std::size_t>(r.average),
            following ? std::optional<SweepLimits>(calibration.limits) : std::nullopt);
    }
    // With other processing settings the processing may keep other sweeps, and the window
    // then moves otherwise: the recorded bands are what was swept, and are taken as they are.
    const bool settings_as_recorded =
        !options.filter_window && !options.spline_factor && !options.average;

    // A measurement also wrote the combined log and its description, named after the
    // program's and the run's START stamps; its recording keeps the run's stamp. A recording
    // of one resonance made before single runs wrote it has no such stamp and gets none.
    const bool writes_combined =
        manifest.resonances.size() > 1 || !manifest.run_start_stamp.empty();
    OvertoneRunDescription combined_description;
    std::string combined_stem;
    if (writes_combined) {
        std::vector<double> peaks;
        try {
            peaks = recorded_peaks(reader, manifest);
        } catch (const NumericTableError& e) {
            throw ReanalysisError(e.what());
        }
        combined_description.crystal = manifest.crystal_type;
        for (std::size_t i = 0; i < manifest.resonances.size(); ++i)
            combined_description.tracks.push_back(
                tracked_resonance(row_named(manifest.resonances[i].name), tracks[i].plan()));
        combined_description.average =
            static_cast<std::size_t>(manifest.resonances.front().average);
        combined_description.fundamental_hz = peaks.front();
        combined_description.following_window = following;
        if (manifest.physics)
            combined_description.physics = RecordedPlan::physics_from(*manifest.physics);
        combined_description.stability = RecordedPlan::stability_from(manifest.stability);
        if (options.stability_window_s)
            combined_description.stability.window_s = *options.stability_window_s;
        if (options.drift_correction) combined_description.stability.drift_correction = true;
        if (options.drift_window) {
            combined_description.drift_window = options.drift_window;
            combined_description.hold_rows = true;
        }
        combined_description.temperature_calibration = options.temperature_calibration;
        if (options.temperature_compensation && !options.temperature_calibration) {
            try {
                combined_description.temperature_calibration = TemperatureCalibrationFile::load(
                    TemperatureCalibrationFile::path_for(manifest.crystal_type));
            } catch (const std::runtime_error& e) {
                throw ReanalysisError(std::string("no temperature calibration: ") + e.what());
            }
        }
        combined_description.film_analysis = options.film_analysis;
        if (options.reference) {
            combined_description.reference_choice = *options.reference;
            combined_description.hold_rows = true;
        }
        std::int64_t first_stamp = 0;
        if (manifest.run_start_stamp.empty()) {
            try {
                reader.start_at(static_cast<std::uint64_t>(manifest.first_exchange));
                if (const std::optional<RecordedExchange> e = reader.next())
                    first_stamp = e->times.stamp_us;
            } catch (const RecordingError& e) {
                throw ReanalysisError(e.what());
            }
        }
        combined_stem = manifest.start_stamp + "_" + run_start_stamp(manifest, first_stamp);
    }

    // Nothing that exists is overwritten: every target is checked before anything is made.
    const fs::path logged = root / Constants::csv_export_path;
    const std::string session_name = manifest.start_stamp + "_session.json";
    std::vector<std::string> targets{session_name};
    for (const ResonanceSettings& r : manifest.resonances) {
        targets.push_back(manifest.start_stamp + "_" + r.name + "." + Constants::csv_extension);
        if (options.export_sweeps) targets.push_back(manifest.start_stamp + "_" + r.name);
    }
    // The run's markers, written again from its manifest beside the logs: START (their
    // clock's zero) to STOP, with their recorded times. A recording without START has none.
    const bool writes_markers =
        std::any_of(manifest.markers.begin(), manifest.markers.end(),
                    [](const SessionMarker& m) { return m.text == "START"; });
    const std::string markers_csv =
        manifest.start_stamp + MarkerLog::file_suffix + "." + Constants::csv_extension;
    if (writes_markers) targets.push_back(markers_csv);
    const std::string combined_csv = combined_stem + "_overtones." + Constants::csv_extension;
    const std::string combined_json = combined_stem + "_overtones.json";
    if (writes_combined) {
        targets.push_back(combined_csv);
        targets.push_back(combined_json);
    }
    for (const std::string& name : targets) {
        std::error_code ignored;
        if (fs::exists(logged / name, ignored))
            throw ReanalysisError((logged / name).string() +
                                  ": exists already, choose another output directory (--out)");
    }

    StagingDirectory staging(root / (".reanalysis-" + manifest.start_stamp + ".part"));
    // The console names each log where it lies once moved into place.
    const MeasurementLogPlace place{staging.path().string(), manifest.start_stamp, root.string()};
    std::vector<MeasurementLog> logs;
    for (const ResonanceTrack& track : tracks)
        logs.emplace_back(track.plan().overtone_name, options.export_sweeps, track.plan().readFREQ,
                          place);
    MeasurementSequence sequence(std::move(calibration.baseline), std::move(tracks));
    std::optional<CombinedReplay> combined;
    if (writes_combined)
        combined.emplace(std::move(combined_description), combined_stem, staging.path().string(),
                         manifest,
                         options.reference.has_value() || options.drift_window.has_value());
    if (combined) combined->announce_below(root.string());

    // The exchanges the live run used: up to the one of its last stored sample, when the
    // manifest says which; what was recorded after it was never part of the logs.
    const std::uint64_t first = static_cast<std::uint64_t>(manifest.first_exchange);
    std::uint64_t last = reader.exchanges();
    if (manifest.last_exchange) {
        const auto used = static_cast<std::uint64_t>(*manifest.last_exchange);
        if (used > last)
            Logger::report_warning("Warning: " + options.recording + ": the recording ends at " +
                                   "exchange " + std::to_string(last) + ", before exchange " +
                                   std::to_string(used) + " of the run's last row");
        last = std::min(last, used);
    }
    const std::uint64_t total = last + 1 > first ? last + 1 - first : 0;
    reader.start_at(first);
    const auto stop_if_asked = [&options] {
        if (options.stop_requested && options.stop_requested())
            throw ReanalysisError(options.recording + ": interrupted, nothing is written");
    };

    ReanalysisOutcome outcome;
    const unsigned threads = std::max(1u, options.threads);
    std::optional<ProcessingPool> pool;
    if (threads > 1) pool.emplace(threads);
    const std::size_t window = window_per_thread * threads;
    std::deque<std::future<SweepOutcome>> in_flight;
    std::size_t resonance = 0;  // of the next exchange read

    // The number of each exchange in flight, for messages.
    std::deque<std::uint64_t> numbers;
    const auto take = [&](SweepOutcome done, std::uint64_t number) {
        const std::size_t swept = done.resonance;
        if (following && settings_as_recorded && done.band.command() != sequence.command(swept))
            throw ReanalysisError(RawRecordingFiles::command_path(options.recording, number) +
                                  ": asks for " + shown(done.band.command()) + " where the run " +
                                  "sweeps " + manifest.resonances[swept].name + " with " +
                                  shown(sequence.command(swept)));
        const SequenceStep step = sequence.commit(std::move(done));
        if (step.left_out) Console::line(*step.left_out);
        if (step.published && step.published->sample) {
            logs[swept].store(*step.published->sample, step.published->amplitude,
                              step.published->phase, step.published->grid);
            ++outcome.rows;
            if (combined)
                combined->add(step.published->track, *step.published->sample,
                              step.published->cycle);
        }
        ++outcome.exchanges;
        if (options.progress) options.progress(outcome.exchanges, total);
    };

    try {
        std::uint64_t read = 0;
        for (;;) {
            stop_if_asked();
            std::optional<RecordedExchange> exchange;
            if (in_flight.size() < window && read < total) {
                exchange = reader.next();
                ++read;
            }
            if (exchange) {
                const std::optional<SweepCommand::Band> asked =
                    following ? SweepCommand::parse_measurement(exchange->command) : std::nullopt;
                if (following ? !asked : exchange->command != commands[resonance])
                    throw ReanalysisError(
                        RawRecordingFiles::command_path(options.recording, exchange->number) +
                        ": asks for " + shown(exchange->command) + " where the run sweeps " +
                        manifest.resonances[resonance].name + " with " +
                        shown(following ? "start;stop;step" : commands[resonance]));
                const std::size_t swept = resonance;
                resonance = (resonance + 1) % commands.size();
                const SweepPlan& plan = sequence.track(swept).plan();
                auto job = [&sequence, swept,
                            band = asked ? plan.with_band(asked->start, asked->stop) : plan,
                            reply = std::move(exchange->reply), stamp = exchange->times.stamp_us,
                            samples] {
                    return sequence.process(
                        swept, band,
                        RecordedPlan::converted(reply, static_cast<std::size_t>(samples), stamp));
                };
                if (pool) {
                    in_flight.push_back(pool->submit(std::move(job)));
                    numbers.push_back(exchange->number);
                } else {
                    take(job(), exchange->number);
                }
                continue;
            }
            if (in_flight.empty()) break;
            take(in_flight.front().get(), numbers.front());
            in_flight.pop_front();
            numbers.pop_front();
        }
    } catch (const RecordingError& e) {
        throw ReanalysisError(e.what());
    }

    long failures = 0;
    for (const MeasurementLog& log : logs) failures += log.write_failures();
    if (failures > 0)
        throw ReanalysisError(staging.path().string() + ": " + std::to_string(failures) +
                              " rows or sweep files could not be written");
    if (combined) {
        combined->finish();
        if (const auto& failure = combined->log().drift_window_failure())
            throw ReanalysisError(*failure);
        if (const auto& failure = combined->log().last_failure()) throw ReanalysisError(*failure);
        outcome.combined_clock_start_us = combined->log().clock_start();
        // The drift window's lines are a marker of the run, at the window's last row.
        if (const auto marker = combined->log().drift_window_marker()) {
            SessionMarker m;
            m.timestamp_us = marker->first;
            m.text = marker->second;
            const auto start =
                std::find_if(manifest.markers.begin(), manifest.markers.end(),
                             [](const SessionMarker& x) { return x.text == "START"; });
            if (start != manifest.markers.end())
                m.relative_time = static_cast<double>(m.timestamp_us - start->timestamp_us) / 1e6;
            manifest.markers.insert(
                std::upper_bound(manifest.markers.begin(), manifest.markers.end(), m,
                                 [](const SessionMarker& a, const SessionMarker& b) {
                                     return a.timestamp_us < b.timestamp_us;
                                 }),
                m);
        }
    }

    if (writes_markers) {
        MarkerLog markers(nullptr, place);
        for (const SessionMarker& m : manifest.markers) {
            if (m.text == "START")
                markers.start(m.timestamp_us);
            else if (m.text == "STOP")
                markers.stop(m.timestamp_us);
            else
                markers.add(m.text, m.timestamp_us);
        }
        if (const auto& failure = markers.last_failure()) throw ReanalysisError(*failure);
    }
    write_manifest(manifest, staging.path() / Constants::csv_export_path / session_name);

    // Into place, each file or sweep directory at once.
    std::error_code error;
    fs::create_directories(logged, error);
    if (error) throw ReanalysisError(logged.string() + ": cannot be created: " + error.message());
    for (const std::string& name : targets) {
        const fs::path from = staging.path() / Constants::csv_export_path / name;
        if (!fs::exists(from, error)) continue;  // a resonance without rows
        fs::rename(from, logged / name, error);
        if (error)
            throw ReanalysisError((logged / name).string() +
                                  ": cannot be written: " + error.message());
        if (name == combined_csv && writes_combined)
            outcome.combined_log = (logged / name).string();
        else if (name == combined_json && writes_combined)
            outcome.combined_description = (logged / name).string();
        else if (name == markers_csv && writes_markers)
            outcome.markers = (logged / name).string();
        else if (name != session_name && !fs::is_directory(logged / name))
            outcome.logs.push_back((logged / name).string());
    }
    outcome.manifest_path = (logged / session_name).string();
    outcome.manifest = manifest;
    return outcome;
}
