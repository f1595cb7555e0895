/*
 * Joins the samples of several resonances, swept one after another in cycles, into combined rows,
 * appended to a CSV file beside a JSON description that is replaced as a whole when what it states
 * changes. `add` stores samples track by track and builds a row on the last track's: compensation,
 * stability, drift window and reference come first, then `_judge`, `_solve_film` and `_write_row`.
 * While a drift window or an awaited reference holds rows back, they queue in `_held` until
 * `_write_held` releases them, at the latest through `finish`. The reference, the drift
 * corrections and the physics are shared state: a method that changes one must judge the latest
 * row again, restart the film and rewrite the description.
 */
#include "core/overtoneLog.h"

#include "common/constants.h"
#include "common/fileStorage.h"
#include "common/localClock.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "common/overtoneTables.h"
#include "core/combinedColumns.h"
#include "core/stabilityText.h"
#include "core/temperatureCalibrationFile.h"
#include "processors/resonanceTrack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// For settings that may be left unset; a figure that is present but not finite goes through
// `finite_or_null` instead.
QJsonValue number_or_null(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// JSON has no NaN: a figure that cannot be computed yet is null.
QJsonValue finite_or_null(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// "2026-12-15 15:30:01.250000": the local time a time stamp stands for.
std::string local_time_text(std::int64_t stamp_us) {
    // The stamp counts microseconds of local time as if it were UTC, so it is split by the
    // matching conversion and no time zone is applied here.
    const LocalTime t = LocalClock::from_as_if_utc_us(stamp_us);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06d", t.tm.tm_year + 1900,
                  t.tm.tm_mon + 1, t.tm.tm_mday, t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec, t.micros);
    return buf;
}

// The rows whose shifts give the noise of a film solution: half a minute of a run of three
// overtones, long enough for a steady estimate, short enough to follow a run whose noise
// changes (a liquid let in).
constexpr std::size_t film_noise_rows = 30;

// A path whose check fails counts as taken, so a file that cannot be looked at is not mistaken for
// a free name. `exists` must run first, since it sets the error code that the right-hand side
// reads.
bool taken(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) || ec;
}

}  // namespace

// Freezes the sweep settings of one table row for the description. The harmonic comes from the
// row, the rest from the plan, so `row` and `plan` must belong to the same resonance.
TrackedResonance tracked_resonance(int row, const SweepPlan& plan) {
    TrackedResonance t;
    t.row = row;
    t.harmonic = OvertoneTables::harmonic_of_row(row);
    t.name = plan.overtone_name;
    t.peak_hz = plan.overtone_value;
    t.start_hz = plan.startF;
    t.stop_hz = plan.stopF;
    t.step_hz = plan.fStep;
    t.sg_window = plan.SG_window;
    t.spline_factor = plan.Spline_factor;
    return t;
}

// The initialisers after the first read `_description`, not the parameter, which has been moved
// from by then; `_description` must therefore stay declared ahead of the members built from it.
// The per-track vectors get one slot per track, and a latest cycle of -1 marks a track that has
// not delivered a sample yet.
OvertoneLog::OvertoneLog(OvertoneRunDescription description, std::string stem, std::string root,
                         bool started)
    : _description(std::move(description)),
      _stem(std::move(stem)),
      _root(std::move(root)),
      _started(started),
      _sauerbrey(_description.fundamental_hz, _description.physics.quartz),
      _stability(_description.stability,
                 StabilityLimits::for_medium(_description.physics.liquid.has_value())),
      _latest_samples(_description.tracks.size()),
      _latest_cycles(_description.tracks.size(), -1),
      _circuits(_description.tracks.size()),
      _film_noise(film_noise_rows, _description.average),
      _reference_pending(_description.reference_choice.kind != ReferenceChoice::Kind::first) {
    // From here on a pending window makes `_collect_window` gather rows and `_write_held` refuse
    // to release any; `_close_window` or `finish` ends it.
    _window_pending = _description.drift_window.has_value();
    if (_description.film_analysis)
        _film_solver.emplace(
            ViscoelasticLoad(_description.fundamental_hz,
                             _description.physics.quartz.acoustic_impedance,
                             _description.film_analysis->model, _description.physics.liquid),
            _description.film_analysis->solution);
    _make_compensation();
    // Another run's files are never continued: their columns, reference and constants
    // are that run's.
    const std::string asked = _stem;
    // Both files must be free under the same stem, so that log and description stay a pair. For a
    // stem "run" with either file present, "run-2" is tried, then "run-3"; the suffix is added to
    // the asked stem, not to the last attempt.
    for (int k = 2; taken(csv_path() + "." + Constants::csv_extension) || taken(json_path()); ++k)
        _stem = asked + "-" + std::to_string(k);
    // Writes nothing for a log created with `started` false; `start` then writes the first
    // description.
    _write_description();
}

// Lets the description be written from now on and writes it at once, so what changed before the
// start is not lost. Further calls do nothing.
void OvertoneLog::start() {
    if (_started) return;
    _started = true;
    _write_description();
}

std::string OvertoneLog::csv_path() const {
    return _csv_path_below(_root);
}

// The path without an extension, shared by both files; callers append the CSV or JSON one. Taking
// the root as a parameter lets `_write_row` also name the place the file will have below
// `_final_root`.
std::string OvertoneLog::_csv_path_below(const std::string& root) const {
    const std::string path =
        std::string(Constants::csv_export_path) + Constants::slash() + _stem + "_overtones";
    return root.empty() ? path : (std::filesystem::path(root) / path).string();
}

std::string OvertoneLog::json_path() const {
    return csv_path() + ".json";
}

// Expects the samples of a cycle in track order, all with the same `cycle` number. Returns the
// finished row on the last track's sample, and nothing for an unknown track, for the earlier
// tracks, before the first full cycle or while rows are held. A held row is written later but not
// returned.
std::optional<CombinedReading> OvertoneLog::add(std::size_t track, const Sample& sample,
                                                long cycle) {
    if (track >= _latest_samples.size()) return std::nullopt;
    // The first sample with a numeric temperature starts the clock, whichever track it is from and
    // even if its cycle gives no row. It is set once, so relative times keep one origin for the
    // whole run.
    if (!_clock_start && !std::isnan(sample.temperature)) _clock_start = sample.timestamp;
    _latest_samples[track] = sample;
    _latest_cycles[track] = cycle;
    // The last track closes the cycle. A cycle in which that track delivers no sample therefore
    // gives no row, even if the other tracks were swept.
    if (track + 1 != _latest_samples.size()) return std::nullopt;

    // The cycle's values: the resonance model's f_n, D_n = 2 Γ_n / f_n and Γ_n. A harmonic
    // whose latest sample is of an earlier cycle has none, nor has one the model could not
    // describe (the reason goes to the Status column).
    std::vector<OvertoneReading> all, fresh;
    std::string missing;
    // Builds the Status text one harmonic at a time, for example "n=3: sweep failed; n=7: "
    // followed by the model's own reason.
    const auto say = [&missing](int harmonic, const std::string& why) {
        missing += (missing.empty() ? "" : "; ") + std::string("n=") + std::to_string(harmonic) +
                   ": " + why;
    };
    double temperature_sum = 0.0;
    std::size_t swept = 0;
    bool new_circuit = false;
    // `all` takes each harmonic's latest modelled value even if it is from an earlier cycle, and
    // serves as a reference; `fresh` takes this cycle's alone and serves the row, the stability
    // and the means.
    for (std::size_t i = 0; i < _latest_samples.size(); ++i) {
        const int harmonic = _description.tracks[i].harmonic;
        const std::optional<Sample>& s = _latest_samples[i];
        // The first circuit a track identifies is kept and later ones are ignored; finding one
        // makes the description due for a rewrite.
        if (s && s->circuit && !_circuits[i]) {
            _circuits[i] = s->circuit;
            new_circuit = true;
        }
        // All three model figures must be finite. One NaN let through would spread into the
        // reference, the sums and every shift taken from them.
        const bool modelled = s && std::isfinite(s->series_frequency) &&
                              std::isfinite(s->half_bandwidth) &&
                              std::isfinite(s->model_dissipation);
        if (modelled) {
            all.push_back(OvertoneReading{harmonic, s->series_frequency, s->model_dissipation,
                                          s->half_bandwidth});
            // Each harmonic with the temperature of its own sweeps, averaged as its
            // frequency is: the reference, the stability and the shifts all see the
            // compensated values.
            if (_compensation) all.back() = _compensation->compensated(all.back(), s->temperature);
        }
        // This check comes after the value has joined `all`, so a harmonic that failed now still
        // offers its earlier value as a reference while staying out of the row.
        if (!s || _latest_cycles[i] != cycle) {
            say(harmonic, "sweep failed");
            continue;
        }
        // A sweep that ran but could not be modelled still counts here: its temperature is valid,
        // and it satisfies the first row's demand that every harmonic was swept.
        ++swept;
        temperature_sum += s->temperature;
        if (!modelled) {
            say(harmonic, s->model_status);
            continue;
        }
        fresh.push_back(all.back());
    }
    // The first row waits for a cycle in which every harmonic was swept.
    if (_first_row.empty() && swept != _latest_samples.size()) return std::nullopt;
    _latest_readings = all;
    _latest_row = fresh;
    // Until a harmonic has given a value the first row stays empty and its time moves on with each
    // full cycle; the first row with a value then fixes it.
    if (_first_row.empty()) _first_row_time = sample.timestamp;
    // Each harmonic's reference is its first value, unless the user chose one: one the model
    // could not describe at first joins the reference when it can.
    bool reference_grew = false;
    for (const OvertoneReading& r : fresh) {
        const auto has = [&r](const std::vector<OvertoneReading>& v) {
            return std::any_of(v.begin(), v.end(),
                               [&r](const OvertoneReading& x) { return x.harmonic == r.harmonic; });
        };
        // Completes both lists harmonic by harmonic. If n=5 is first modelled in the fourth row,
        // that value becomes its reference while the others keep theirs from the first row.
        if (!has(_first_row)) _first_row.push_back(r);
        if (!has(_reference)) {
            _reference.push_back(r);
            if (!_reference_time) _reference_time = sample.timestamp;
            reference_grew = true;
        }
    }
    CombinedReading reading;
    // The cycle's last sample: its stamp is the instant the cycle ended.
    reading.timestamp = sample.timestamp;
    // Stamps are in microseconds: 2500000 after the clock's start gives 2.5 s. The time stays 0 as
    // long as no sample has had a numeric temperature.
    reading.relative_time =
        _clock_start ? static_cast<double>(sample.timestamp - *_clock_start) / 1e6 : 0.0;
    // `swept` is at least 1 here, because the last track's sample was stored under this very cycle
    // a moment ago.
    reading.temperature = temperature_sum / static_cast<double>(swept);
    // Kept for a reference that is taken from this row, now or by a later call.
    _row_temperature = reading.temperature;
    if (!_reference_temperature) _reference_temperature = reading.temperature;
    // True for the first row, whose time was set above. Its temperature and relative time are kept
    // so that `reset_reference` can return to it.
    if (_first_row_time == sample.timestamp) {
        _first_row_temperature = reading.temperature;
        _first_row_t = reading.relative_time;
        // Only fills a gap: a reference time that is already known must not be moved by the first
        // row.
        if (!_reference_t) _reference_t = reading.relative_time;
    }
    _last_row_t = reading.relative_time;
    reading.status = missing;
    // A row's stability is its own whatever its reference, so it is taken before a row
    // waits for a reference chosen later in the run.
    for (const HarmonicStability& changed : _stability.add(reading.relative_time, fresh))
        reading.stability_changes.push_back(StabilityText::marker(changed));
    reading.stability = _stability.harmonics();
    reading.stability_window_s = _stability.settings().window_s;
    reading.stability_limits = _stability.limits();
    // Collecting comes before the reference and the closing, and the order matters. The row that
    // closes the window lies after its end and so is not part of the fit, and a reference taken
    // from this row is known when the lines are placed.
    _collect_window(reading.relative_time, reading.timestamp, fresh);
    // May release the queue. The present row is not in it yet, so the older rows are written first
    // and the file stays in time order.
    if (_reference_pending) _consider_reference(reading, fresh);
    if (_window_pending && reading.relative_time > _description.drift_window->second)
        _close_window();
    // A held row already has its stability figures, temperature and status, but no shifts: those
    // need the reference and lines still awaited. `_latest` is left alone, so it stays at the last
    // row released.
    if (_holding()) {
        _held.push_back({reading, fresh});
        if (reference_grew || new_circuit) _write_description();
        return std::nullopt;
    }
    // Judged against the reference as it stands; if the automatic reference falls due on this row,
    // it is judged again below against itself, so that the written row and the marker agree.
    _judge(reading, fresh);
    if (_automatic_reference_due(reading.relative_time)) {
        _refer_to_latest(reading.relative_time, sample.timestamp, reference_by_stability);
        _automatic_reference_done = true;
        reading.stability_changes.push_back(
            StabilityText::automatic_reference(*_description.stability.auto_reference_s));
        _judge(reading, fresh);
        reference_grew = true;
        // The shifts jump with the new reference: the film's noise starts again.
        if (_film_solver) {
            _film_solver->restart();
            _film_noise.clear();
        }
    }
    // Must follow the final choice of reference for this row, as the solver and its noise estimate
    // take the shifts against it.
    _solve_film(reading, fresh);
    _latest = reading;
    ++_rows;
    // Keeps the readings before drift correction, since `set_reference_mean` averages them into a
    // reference and the correction is applied afresh whenever a row is judged.
    _row_readings.push_back({reading.relative_time, fresh, reading.temperature});
    _write_row(reading);
    // The stability figures move with every row: the description follows them once a
    // second of the log's clock at most (a device without delay gives thousands of rows a
    // second), and at once when a verdict changed.
    if (reference_grew || new_circuit || !reading.stability_changes.empty() ||
        !_stability_written || reading.relative_time - *_stability_written >= 1.0) {
        _stability_written = reading.relative_time;
        _write_description();
    }
    return reading;
}

// Runs for each row while a chosen reference is awaited. For a single time, the first row at or
// after it is taken. For an interval of 10 s to 20 s and rows at 9, 12, 19 and 21 s, the rows at
// 12 and 19 are summed and the one at 21 finishes the mean without joining it.
void OvertoneLog::_consider_reference(const CombinedReading& reading,
                                      const std::vector<OvertoneReading>& fresh) {
    const ReferenceChoice& choice = _description.reference_choice;
    if (choice.kind == ReferenceChoice::Kind::at) {
        if (reading.relative_time >= choice.from_s)
            _take_chosen_reference(_latest_readings, reading.timestamp);
        return;
    }
    if (reading.relative_time > choice.to_s) {
        // No row within the interval: the first row after it stands for it.
        if (_interval_sums.empty())
            _take_chosen_reference(_latest_readings, reading.timestamp);
        else
            _finish_reference();
        return;
    }
    if (reading.relative_time < choice.from_s) return;
    for (const OvertoneReading& r : fresh) {
        // Slots 0 to 2 sum f, D and Γ, and slot 3 counts the values. The count is per harmonic
        // because a harmonic may be absent from some of the rows.
        auto& sums = _interval_sums[r.harmonic];
        sums[0] += r.frequency_hz;
        sums[1] += r.dissipation;
        sums[2] += r.half_bandwidth_hz;
        sums[3] += 1;
    }
    // The mean is stamped with the last row inside the interval, not with the later row that
    // completes it.
    _interval_last_time = reading.timestamp;
}

// Both ends of the window are included. Rows are kept per harmonic, so a failed sweep leaves a gap
// in that harmonic's series alone.
void OvertoneLog::_collect_window(double t, std::int64_t stamp,
                                  const std::vector<OvertoneReading>& fresh) {
    if (!_window_pending || t < _description.drift_window->first ||
        t > _description.drift_window->second)
        return;
    for (const OvertoneReading& r : fresh) {
        WindowRows& rows = _window_rows[r.harmonic];
        rows.t.push_back(t);
        // The frequency is stored per overtone number: 25000500 Hz on n=5 becomes 5000100 Hz. The
        // fitted line is thus on that scale, and `_corrected` multiplies by n again.
        rows.f.push_back(r.frequency_hz / r.harmonic);
        rows.d.push_back(r.dissipation);
        rows.g.push_back(r.half_bandwidth_hz);
    }
    _window_last_stamp = stamp;
}

// Fits the lines all or nothing: if one harmonic lacks them, those already fitted are dropped, so
// that no row mixes corrected and uncorrected harmonics. The reason is left in `_window_failure`.
void OvertoneLog::_close_window() {
    // Cleared first, because `_write_held` below releases nothing while the window is pending.
    _window_pending = false;
    const std::string window = _window_text();
    for (const int harmonic : _harmonics()) {
        const WindowRows& rows = _window_rows[harmonic];
        // Three rows at least: two give a line but no uncertainty of its slope.
        std::optional<DriftCorrection> line;
        if (rows.t.size() >= 3)
            line = DriftCorrection::of(
                harmonic, DriftLine::fit(rows.t, rows.f), DriftLine::fit(rows.t, rows.d),
                DriftLine::fit(rows.t, rows.g), rows.t.size(), rows.t.back() - rows.t.front(), 0.0);
        if (!line) {
            _window_failure = window + " holds " + std::to_string(rows.t.size()) +
                              " rows of n=" + std::to_string(harmonic) +
                              ", a line needs 3 at least";
            _window_lines.clear();
            break;
        }
        _window_lines.push_back(*line);
    }
    _window_rows.clear();
    // The lines are placed at the reference time if one is known, otherwise at the first row.
    // Should the chosen reference still be awaited, `_take_chosen_reference` places them again.
    _correct_from(_reference_t.value_or(_first_row_t), false);
    // Rows may still be waiting for a chosen reference; then they stay queued until that is
    // settled.
    if (!_holding()) _write_held();
    _write_description();
}

// Reads the window without a check, so it may be called only when the description has one, as is
// the case wherever `_window_pending` was set.
std::string OvertoneLog::_window_text() const {
    return "the drift window " + NumberFormat::round_trip(_description.drift_window->first) +
           " s to " + NumberFormat::round_trip(_description.drift_window->second) + " s";
}

// Replaces the corrections for a reference at time `t`. A drift window in the description takes
// precedence, even while its lines are not yet known; otherwise the stability lines are used, if
// the caller allows it and the setting is on; otherwise nothing is subtracted.
void OvertoneLog::_correct_from(double t, bool live_lines) {
    _reference_t = t;
    _corrections.clear();
    if (_description.drift_window) {
        // Works on copies, so the fitted lines can be placed anew each time the reference moves.
        for (DriftCorrection c : _window_lines) {
            c.reference_t = t;
            _corrections.push_back(c);
        }
        return;
    }
    // A harmonic without a usable stability line gets no correction and keeps its measured shifts.
    if (live_lines && _description.stability.drift_correction)
        for (const HarmonicStability& h : _stability.harmonics())
            if (const auto c = DriftCorrection::of(h, t)) _corrections.push_back(*c);
}

// The marker belongs to the last row that lay inside the window. There is none without a window,
// before it has closed or after the fit was given up.
std::optional<std::pair<std::int64_t, std::string>> OvertoneLog::drift_window_marker() const {
    if (!_description.drift_window || _window_lines.empty() || !_window_last_stamp)
        return std::nullopt;
    return std::pair(*_window_last_stamp,
                     StabilityText::drift_window(_description.drift_window->first,
                                                 _description.drift_window->second, _window_lines));
}

// Call it after the last row: it settles the window first and the reference second, because held
// rows cannot be released while the window is pending.
void OvertoneLog::finish() {
    if (_window_pending) {
        // `add` closes the window only on a row past its end. A run whose last row falls exactly
        // on the end has all the rows it needs and is closed here.
        if (_last_row_t >= _description.drift_window->second) {
            _close_window();
        } else {
            // The run ended inside or before the window, so no line is fitted; the held rows are
            // released uncorrected by `_finish_reference`.
            _window_pending = false;
            _window_failure = _window_text() + " ends after the run's last row, at " +
                              NumberFormat::round_trip(_last_row_t) + " s";
        }
    }
    _finish_reference();
}

// Ends the wait in one of three ways: nothing awaited, so the queue is just released; an interval
// with sums, whose mean becomes the reference; or nothing usable, where a warning is given and the
// rows go out against the first row.
void OvertoneLog::_finish_reference() {
    if (!_reference_pending) {
        _write_held();
        return;
    }
    if (!_interval_sums.empty()) {
        std::vector<OvertoneReading> means;
        // Each harmonic is divided by its own count. With 30 rows in the interval and n=7 missing
        // from two, its sums are divided by 28.
        for (const auto& [harmonic, sums] : _interval_sums)
            means.push_back({harmonic, sums[0] / sums[3], sums[1] / sums[3], sums[2] / sums[3]});
        _take_chosen_reference(std::move(means), *_interval_last_time);
        return;
    }
    _warn_reference_not_reached();
    _reference_pending = false;
    _write_held();
    _write_description();
}

// Gives up an awaited reference at the end of a live run, where the rows are already written
// against the first row. A run that holds its rows is left pending for `finish` to settle.
void OvertoneLog::end_live_run() {
    if (!_reference_pending || _description.hold_rows) return;
    _warn_reference_not_reached();
    _reference_pending = false;
}

void OvertoneLog::_warn_reference_not_reached() const {
    Logger::report_warning("Warning: no row of the run for the reference, " +
                           _description.reference_choice.text() +
                           ": the shifts are against the first row");
}

// Installs the reference asked for in the description and brings everything that depends on it up
// to date. The pending flag goes down first, since `_write_held` and the rows that follow rely on
// the wait being over.
void OvertoneLog::_take_chosen_reference(std::vector<OvertoneReading> readings, std::int64_t time) {
    _reference_pending = false;
    _reference_temperature = _row_temperature;
    const ReferenceChoice& choice = _description.reference_choice;
    // The row taken is named by its own time, as the Relative_time column shows it: the
    // first row at or after the asked time lies a little after it. The asked time is kept
    // beside it.
    _reference_asked_s.reset();
    if (choice.kind == ReferenceChoice::Kind::at) {
        // With the clock started at 1000000 and the row stamped 61250000 this gives 60.25 s, while
        // `_reference_asked_s` may say 60. Without a clock the difference is 0.
        const double t = static_cast<double>(time - _clock_start.value_or(time)) / 1e6;
        _reference_chosen_by = "row at " + NumberFormat::fixed_round_trip(t, 2) + " s";
        _reference_asked_s = choice.from_s;
    } else {
        _reference_chosen_by = choice.text();
    }
    // A harmonic the chosen rows lack keeps its first value.
    for (const OvertoneReading& r : _reference)
        if (std::none_of(readings.begin(), readings.end(),
                         [&r](const OvertoneReading& x) { return x.harmonic == r.harmonic; }))
            readings.push_back(r);
    // Values carried over from the old reference were appended at the end, so the list is brought
    // back into harmonic order.
    std::sort(
        readings.begin(), readings.end(),
        [](const OvertoneReading& a, const OvertoneReading& b) { return a.harmonic < b.harmonic; });
    _reference = std::move(readings);
    _reference_time = time;
    // The lines are placed at the middle of an averaged interval, 130 s for 100 s to 160 s, or at
    // the row taken. If the window is still open there are no lines yet, but the time is
    // remembered and `_close_window` uses it.
    if (_description.drift_window)
        _correct_from(choice.kind == ReferenceChoice::Kind::mean
                          ? (choice.from_s + choice.to_s) / 2
                          : static_cast<double>(time - _clock_start.value_or(time)) / 1e6,
                      false);
    _write_description();
    if (_held.empty()) {
        // The rows so far were against the first row: the film's noise starts again.
        _restart_film();
        return;
    }
    _write_held();
}

// Judges and writes the queued rows oldest first, once reference and lines are final. The order is
// needed by the file and also by the film, whose solver and noise estimate carry over from row to
// row.
void OvertoneLog::_write_held() {
    // Rows wait for a drift window until its lines are known.
    if (_window_pending) return;
    for (HeldRow& held : _held) {
        _judge(held.reading, held.fresh);
        _solve_film(held.reading, held.fresh);
        _latest = held.reading;
        _latest_row = held.fresh;
        ++_rows;
        _row_readings.push_back({held.reading.relative_time, held.fresh, held.reading.temperature});
        _write_row(held.reading);
    }
    _held.clear();
}

// Takes the drift-corrected shifts, so the reference and corrections must be set beforehand. Each
// call adds the row to the noise estimate, which is why solving a row a second time goes through
// `_restart_film`.
void OvertoneLog::_solve_film(CombinedReading& reading, const std::vector<OvertoneReading>& fresh) {
    if (!_film_solver) return;
    const std::vector<OvertoneShift> shifts =
        CombinedRow::shifts(_corrected(fresh, reading.relative_time), _reference);
    // Added before solving, so that a row's own shifts count towards the noise its solution is
    // given.
    _film_noise.add(shifts);
    const FilmSolution solution = _film_solver->solve(shifts, _film_noise);
    reading.film = FilmFigures::of(solution, _description.physics.film.density_g_per_cm3);
    reading.film_status = solution.status_text();
}

// Forgets the solver's state and the noise gathered against the old reference or physics, then
// solves the latest row again so that its film figures match its new shifts.
void OvertoneLog::_restart_film() {
    if (!_film_solver) return;
    _film_solver->restart();
    _film_noise.clear();
    if (_latest) _solve_film(*_latest, _latest_row);
}

// Makes the latest cycle the reference; false if no row has been completed yet. It also ends the
// wait for a chosen reference. Rows already in the CSV file keep the shifts they were written
// with, while the latest row in memory is judged again.
bool OvertoneLog::set_reference() {
    if (!_latest) return false;
    _refer_to_latest(_latest->relative_time, _latest->timestamp, reference_by_user);
    _reference_pending = false;
    // Runs before the latest row is judged, as releasing the queue replaces `_latest` with the
    // newest held row.
    _write_held();
    _reference_span.reset();
    _judge(*_latest, _latest_row);
    _restart_film();
    _write_description();
    return true;
}

// Rebuilt from scratch because it is made from the physics, which `set_physics` may have changed.
// Readings already stored keep the compensation they were taken with.
void OvertoneLog::_make_compensation() {
    _compensation.reset();
    if (_description.temperature_calibration)
        _compensation.emplace(*_description.temperature_calibration, _description.fundamental_hz,
                              _description.physics.liquid, _description.physics.quartz);
}

// Shared by the user's choice and the automatic one. It sets only the reference and the lines; the
// callers must judge the row, restart the film and write the description.
void OvertoneLog::_refer_to_latest(double t, std::int64_t stamp, const char* chosen_by) {
    _reference_temperature = _row_temperature;
    // A harmonic whose sweep failed in the latest cycle is referred to its value before.
    _reference = _latest_readings;
    _reference_time = stamp;
    _reference_chosen_by = chosen_by;
    _reference_asked_s.reset();
    // Allows the stability lines: at this moment the stability window ends at the new reference.
    _correct_from(t, true);
}

// Due once every track has been stable without a break for the asked time. With a hold of 60 s and
// stability from 100 s on, it falls due at 160 s; an unstable row at 150 s starts the count again.
// It updates `_all_stable_since`, so it should be asked once per row.
bool OvertoneLog::_automatic_reference_due(double t) {
    const auto& hold = _description.stability.auto_reference_s;
    // Never over a reference the user or the command line chose, nor while one is awaited.
    if (!hold || _automatic_reference_done || _reference_pending ||
        _reference_chosen_by != reference_by_first_row)
        return false;
    const auto& all = _stability.harmonics();
    // The size check keeps a harmonic that has no stability figures yet from being overlooked.
    const bool stable = all.size() == _description.tracks.size() &&
                        std::all_of(all.begin(), all.end(), [](const HarmonicStability& h) {
                            return h.verdict == StabilityVerdict::stable;
                        });
    if (!stable) {
        _all_stable_since.reset();
        return false;
    }
    if (!_all_stable_since) _all_stable_since = t;
    return t - *_all_stable_since >= *hold;
}

// Averages the released rows between two relative times, both included, into a new reference.
// Returns the reason on failure and nullopt on success; the checks come before the first change,
// so a refused span leaves the log as it was.
std::optional<std::string> OvertoneLog::set_reference_mean(double from_s, double to_s) {
    // Written as a negation so that a NaN at either end is refused as well.
    if (!(from_s <= to_s)) return std::string("the span must run from the earlier time");
    struct Sum {
        double frequency = 0.0, dissipation = 0.0, half_bandwidth = 0.0;
        std::size_t count = 0;
    };
    std::map<int, Sum> sums;
    std::size_t rows = 0;
    double temperature_sum = 0.0;
    for (const RowReadings& row : _row_readings) {
        if (row.relative_time < from_s || row.relative_time > to_s) continue;
        ++rows;
        // Averaged over rows, not over the values of a harmonic: each row in the span has a
        // temperature even if a harmonic is missing from it.
        temperature_sum += row.temperature;
        for (const OvertoneReading& r : row.readings) {
            Sum& s = sums[r.harmonic];
            s.frequency += r.frequency_hz;
            s.dissipation += r.dissipation;
            s.half_bandwidth += r.half_bandwidth_hz;
            ++s.count;
        }
    }
    if (rows == 0) return std::string("no combined row lies in that span");
    std::vector<OvertoneReading> mean;
    for (const int harmonic : _harmonics()) {
        const auto found = sums.find(harmonic);
        // A harmonic without any value would leave the reference incomplete, so the whole span is
        // refused.
        if (found == sums.end())
            return "n=" + std::to_string(harmonic) + " has no value in that span";
        const Sum& s = found->second;
        const auto n = static_cast<double>(s.count);
        mean.push_back({harmonic, s.frequency / n, s.dissipation / n, s.half_bandwidth / n});
    }
    _reference = mean;
    _reference_temperature = temperature_sum / static_cast<double>(rows);
    // The stamp of the latest row when the choice was made; the averaged span itself is kept in
    // `_reference_span`.
    _reference_time = _latest ? std::optional(_latest->timestamp) : std::nullopt;
    _reference_chosen_by = reference_by_user;
    _reference_asked_s.reset();
    _reference_span = std::pair(from_s, to_s);
    // The mean stands for the middle of its span: the drift lines are taken there.
    _correct_from((from_s + to_s) / 2, true);
    _reference_pending = false;
    _write_held();
    if (_latest) _judge(*_latest, _latest_row);
    _restart_film();
    _write_description();
    return std::nullopt;
}

// Goes back to the first row, including values that joined it later. As the choice counts as the
// first row's again, the automatic reference may still come if it has not been taken before.
void OvertoneLog::reset_reference() {
    _reference_chosen_by = reference_by_first_row;
    _reference_asked_s.reset();
    // The stability lines are not allowed here, which drops a live correction; the lines of a
    // drift window stay and are placed at the first row.
    _correct_from(_first_row_t, false);
    _reference_span.reset();
    _reference = _first_row;
    _reference_time = _first_row_time;
    _reference_temperature = _first_row_temperature;
    _reference_pending = false;
    _write_held();
    if (_latest) _judge(*_latest, _latest_row);
    _restart_film();
    _write_description();
}

// Applies new constants to the latest row and the rows to come; the reference, the corrections and
// the rows already written stay. The Sauerbrey constant, stability limits, film solver and
// compensation are each built from the physics, so all must be renewed together.
void OvertoneLog::set_physics(const PhysicsSettings& physics) {
    _description.physics = physics;
    _sauerbrey = SauerbreyRelation(_description.fundamental_hz, physics.quartz);
    _stability.set_limits(StabilityLimits::for_medium(physics.liquid.has_value()));
    if (_description.film_analysis)
        _film_solver.emplace(
            ViscoelasticLoad(_description.fundamental_hz, physics.quartz.acoustic_impedance,
                             _description.film_analysis->model, physics.liquid),
            _description.film_analysis->solution);
    // The liquid's own temperature term follows the stated liquid from the next row on.
    _make_compensation();
    if (_latest) _judge(*_latest, _latest_row);
    _restart_film();
    _write_description();
}

std::vector<OvertoneReading> OvertoneLog::_corrected(const std::vector<OvertoneReading>& measured,
                                                     double t) const {
    std::vector<OvertoneReading> readings = measured;
    for (OvertoneReading& r : readings)
        for (const DriftCorrection& c : _corrections)
            if (c.harmonic == r.harmonic) {
                // The line is per overtone number: -0.2 Hz at `t` on n=5 takes off -1.0 Hz, so the
                // frequency rises by 1 Hz. D and Γ have lines on their own scale and need no
                // factor.
                r.frequency_hz -= r.harmonic * c.frequency_at(t);
                r.dissipation -= c.dissipation_at(t);
                r.half_bandwidth_hz -= c.bandwidth_at(t);
            }
    return readings;
}

// Fills the parts of a row that depend on reference and physics, overwriting earlier results, so a
// row can be judged any number of times. `measured` must be the uncorrected readings, or the drift
// would be taken off twice.
void OvertoneLog::_judge(CombinedReading& reading,
                         const std::vector<OvertoneReading>& measured) const {
    // The drift correction takes each quantity's own baseline line off f_n, D_n and Γ_n
    // before the shifts are taken, so that every Δ column, the mass, the validity and the
    // film follow the corrected shifts; F, D and Gamma stay as measured.
    const std::vector<OvertoneReading> readings = _corrected(measured, reading.relative_time);
    reading.reference_chosen_by = _reference_chosen_by;
    reading.values = CombinedRow::values(readings, _reference, _sauerbrey);
    // Puts the measured values back beside the corrected shifts; without corrections the two are
    // equal already.
    if (!_corrections.empty())
        for (OvertoneRowValues& v : reading.values)
            for (const OvertoneReading& m : measured)
                if (m.harmonic == v.harmonic) {
                    v.frequency_hz = m.frequency_hz;
                    v.dissipation = m.dissipation;
                    v.half_bandwidth_hz = m.half_bandwidth_hz;
                }
    const std::vector<OvertoneShift> shifts = CombinedRow::shifts(readings, _reference);
    reading.validity =
        FilmValidity::assess(_description.fundamental_hz, shifts, _description.limits);
    reading.validity_verdict = reading.validity.verdict(_description.limits);
    // Emptied first, because a row judged again after the liquid was removed must not keep its old
    // comparison.
    reading.liquid.clear();
    if (_description.physics.liquid)
        reading.liquid = FilmValidity::against_liquid(
            shifts, KanazawaGordon(_description.fundamental_hz, *_description.physics.liquid,
                                   _description.physics.quartz));
}

// In track order, which fixes the order of columns in the header, the rows and the description.
std::vector<int> OvertoneLog::_harmonics() const {
    std::vector<int> harmonics;
    for (const TrackedResonance& t : _description.tracks) harmonics.push_back(t.harmonic);
    return harmonics;
}

// Does not throw on a failed write, so a full disk does not stop the run. The failed row is not
// queued for another try.
void OvertoneLog::_write_row(const CombinedReading& reading) {
    const std::vector<int> harmonics = _harmonics();
    try {
        const std::string path = csv_path() + "." + Constants::csv_extension;
        const bool film = _description.film_analysis.has_value();
        const std::string header = CombinedColumns::csv_header(harmonics, film);
        // A single resonance's combined log starts silently, headed beforehand: that run's
        // console announces its measurement log alone.
        std::error_code ec;
        if (_description.tracks.size() < 2 && !std::filesystem::exists(path, ec))
            FileStorage::replace_file(path, header);
        FileStorage::csv_append(
            path, header, CombinedColumns::csv_row(reading, harmonics, film),
            _final_root ? _csv_path_below(*_final_root) + "." + Constants::csv_extension : "");
        // A success arms the warning again, so each new series of failures is reported once.
        _row_failure_reported = false;
    } catch (const std::exception& e) {
        _last_failure = e.what();
        if (!_row_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the overtone log, ") +
                                   "later rows will be tried again: " + e.what());
        _row_failure_reported = true;
    }
}

// Builds the whole description from the present state, without touching it. It is the key to the
// CSV file: units, reference, constants and whatever was subtracted, so that the columns can be
// recomputed.
std::string OvertoneLog::description_json() const {
    const OvertoneRunDescription& d = _description;
    const double c = _sauerbrey.mass_sensitivity_ng_per_cm2_per_hz();

    QJsonArray overtones;
    for (const TrackedResonance& t : d.tracks) {
        QJsonObject o;
        o["harmonic"] = t.harmonic;
        o["name"] = text(t.name);
        o["peak_frequency_hz"] = t.peak_hz;
        o["band_start_hz"] = t.start_hz;
        o["band_stop_hz"] = t.stop_hz;
        o["step_hz"] = t.step_hz;
        o["filter_window_points"] = t.sg_window;
        o["spline_factor"] = t.spline_factor;
        // Mass<n> = -C * DeltaF<n>_n: the same C on every harmonic once the shift is
        // divided by n; per unit of the undivided shift it is C / n.
        o["sauerbrey_c_ng_per_cm2_per_hz"] = c;
        // With C = 18 and n = 3 this is 6 per Hz of the undivided shift.
        o["sauerbrey_c_of_undivided_shift_ng_per_cm2_per_hz"] = c / t.harmonic;
        overtones.append(o);
    }

    QJsonValue reference(QJsonValue::Null);
    if (!_reference.empty()) {
        QJsonObject r;
        r["chosen_by"] = text(_reference_chosen_by);
        if (_reference_asked_s) r["asked_at_s"] = *_reference_asked_s;
        if (_reference_span) {
            r["mean_from_s"] = _reference_span->first;
            r["mean_to_s"] = _reference_span->second;
        }
        if (_reference_time) {
            r["time"] = text(local_time_text(*_reference_time));
            // JSON numbers are doubles, which hold integers exactly up to 2^53, about 285 years in
            // microseconds.
            r["timestamp_us"] = static_cast<double>(*_reference_time);
        }
        QJsonArray values;
        for (const OvertoneReading& v : _reference) {
            QJsonObject o;
            o["harmonic"] = v.harmonic;
            o["frequency_hz"] = v.frequency_hz;
            o["dissipation"] = v.dissipation;
            o["half_bandwidth_hz"] = v.half_bandwidth_hz;
            values.append(o);
        }
        r["values"] = values;
        reference = r;
    }

    QJsonObject physics;
    physics["quartz_acoustic_impedance_kg_per_m2_s"] = d.physics.quartz.acoustic_impedance;
    physics["film_density_g_per_cm3"] = d.physics.film.density_g_per_cm3;
    physics["electrode_area_cm2"] = number_or_null(d.physics.film.electrode_area_cm2);
    if (d.physics.liquid) {
        QJsonObject liquid;
        liquid["density_kg_per_m3"] = d.physics.liquid->density_kg_per_m3;
        liquid["viscosity_pa_s"] = d.physics.liquid->viscosity_pa_s;
        physics["liquid"] = liquid;
    } else {
        physics["liquid"] = QJsonValue(QJsonValue::Null);
    }
    physics["fundamental_hz"] = d.fundamental_hz;
    physics["sauerbrey_c_ng_per_cm2_per_hz"] = c;

    QJsonObject limits;
    limits["bandwidth_shift_over_frequency_shift"] = d.limits.bandwidth_ratio;
    limits["overtone_spread"] = d.limits.overtone_spread;
    limits["shift_of_fundamental"] = d.limits.shift_of_fundamental;

    QJsonObject stability;
    // The limits actually applied, which follow the medium and change with `set_physics`.
    const StabilityLimits& used = _stability.limits();
    stability["window_s"] = _stability.settings().window_s;
    stability["medium"] = d.physics.liquid ? "liquid" : "air";
    QJsonObject stability_limits;
    stability_limits["drift_hz_per_h"] = used.drift_hz_per_h;
    stability_limits["drift_d_per_h"] = used.drift_d_per_h;
    stability_limits["noise_hz"] = used.noise_hz;
    stability_limits["noise_d"] = used.noise_d;
    stability["limits"] = stability_limits;
    QJsonArray stability_harmonics;
    for (const HarmonicStability& h : _stability.harmonics()) {
        QJsonObject o;
        o["harmonic"] = h.harmonic;
        o["points"] = static_cast<double>(h.points);
        o["span_s"] = h.span_s;
        o["drift_hz_per_h"] = finite_or_null(h.drift_hz_per_h);
        o["drift_se_hz_per_h"] = finite_or_null(h.drift_se_hz_per_h);
        o["noise_hz"] = finite_or_null(h.noise_hz);
        o["drift_d_per_h"] = finite_or_null(h.drift_d_per_h);
        o["drift_d_se_per_h"] = finite_or_null(h.drift_d_se_per_h);
        o["noise_d"] = finite_or_null(h.noise_d);
        o["verdict"] = verdict_name(h.verdict);
        stability_harmonics.append(o);
    }
    stability["harmonics"] = stability_harmonics;
    const StabilitySettings& chosen = _description.stability;
    stability["auto_reference_s"] = chosen.auto_reference_s ? QJsonValue(*chosen.auto_reference_s)
                                                            : QJsonValue(QJsonValue::Null);
    stability["drift_correction"] = chosen.drift_correction;

    // What the Δ columns after the reference have subtracted, harmonic by harmonic.
    QJsonValue correction(QJsonValue::Null);
    if (!_corrections.empty()) {
        QJsonObject subtracted;
        // `_correct_from` hands the same time to every line, so the first one speaks for all.
        subtracted["reference_time_s"] = _corrections.front().reference_t;
        if (d.drift_window) {
            subtracted["lines_from"] = text("the drift window chosen after the fact");
            subtracted["window_s"] = d.drift_window->second - d.drift_window->first;
            subtracted["window_from_s"] = d.drift_window->first;
            subtracted["window_to_s"] = d.drift_window->second;
        } else {
            subtracted["lines_from"] = text("the stability window that ended at the reference");
            subtracted["window_s"] = chosen.window_s;
        }
        subtracted["applies_to"] =
            text(d.drift_window
                     ? "DeltaF<n>_n, DeltaD<n>, DeltaGamma<n> (each by its own quantity's line), "
                       "Mass<n>, the validity and the film of every row"
                     : "DeltaF<n>_n, DeltaD<n>, DeltaGamma<n> (each by its own quantity's line), "
                       "Mass<n>, the validity and the film of the rows after the reference");
        QJsonArray lines;
        for (const DriftCorrection& k : _corrections) {
            QJsonObject o;
            o["harmonic"] = k.harmonic;
            o["points"] = static_cast<double>(k.points);
            o["span_s"] = k.span_s;
            // Slopes are kept per second and stated per hour: 0.001 Hz/s is written as 3.6 Hz/h.
            // They refer to the frequency divided by n.
            o["slope_hz_per_h"] = k.slope_hz_per_s * 3600.0;
            o["slope_se_hz_per_h"] = finite_or_null(k.slope_se_hz_per_s * 3600.0);
            o["slope_d_per_h"] = k.slope_d_per_s * 3600.0;
            o["slope_d_se_per_h"] = finite_or_null(k.slope_d_se_per_s * 3600.0);
            o["slope_gamma_hz_per_h"] = k.slope_gamma_hz_per_s * 3600.0;
            o["slope_gamma_se_hz_per_h"] = finite_or_null(k.slope_gamma_se_hz_per_s * 3600.0);
            lines.append(o);
        }
        subtracted["harmonics"] = lines;
        correction = subtracted;
    }

    // What the compensated columns have taken off, so that they can be recomputed.
    QJsonValue compensation(QJsonValue::Null);
    if (_compensation) {
        const TemperatureCalibration& k = _compensation->calibration();
        QJsonObject t;
        t["applies_to"] = text(
            "F<n>, D<n>, Gamma<n> and every column from them (DeltaF<n>_n, DeltaD<n>, "
            "DeltaGamma<n>, Mass<n>, the validity, the film) of every row, and the stability "
            "figures: each as at to_temperature_c; the per-overtone logs stay as measured");
        t["to_temperature_c"] = _compensation->to_temperature_c();
        t["reference_temperature_c"] = _reference_temperature ? QJsonValue(*_reference_temperature)
                                                              : QJsonValue(QJsonValue::Null);
        t["calibration_crystal"] = text(k.crystal);
        t["calibrated_from_c"] = k.min_c;
        t["calibrated_to_c"] = k.max_c;
        t["polynomial_in"] = text("T - to_temperature_c, K");
        t["liquid_term"] =
            _compensation->liquid_term()
                ? QJsonValue(text("water: Kanazawa-Gordon with density (Kell 1975) and viscosity "
                                  "(Vogel: A = 0.02939 mPa s, B = 507.88 K, C = 149.3 K) at T"))
                : QJsonValue(QJsonValue::Null);
        t["harmonics"] = TemperatureCalibrationFile::harmonics_json(k);
        compensation = t;
    }

    QJsonArray columns;
    for (const CombinedColumns::Named& named :
         CombinedColumns::columns(_harmonics(), d.film_analysis.has_value())) {
        QJsonObject column;
        column["name"] = text(named.name);
        column["unit"] = text(named.unit);
        columns.append(column);
    }

    // Where F, D and Gamma come from, and the circuit each harmonic identified: the values
    // are normalised by the path's resistance, as only ratios of impedances reach the
    // detector.
    QJsonArray circuits;
    // `_circuits` has one slot per track in the same order. A harmonic that was never identified
    // is still listed, with `identified` false and no figures.
    for (std::size_t i = 0; i < d.tracks.size(); ++i) {
        QJsonObject o;
        o["harmonic"] = d.tracks[i].harmonic;
        const std::optional<ResonanceCircuit>& k = _circuits[i];
        o["identified"] = k.has_value();
        if (k) {
            o["inductance_over_path_resistance_s"] = k->inductance_s;
            o["parallel_capacitance_times_path_resistance_s"] = k->shunt_s;
            o["detector_gain_offset_db"] = k->gain_db;
            o["series_resonance_hz"] = k->series_hz;
            o["motional_resistance_over_path_resistance"] = k->resistance;
            o["amplitude_noise_db"] = k->amplitude_sigma_db;
            o["phase_noise_deg"] = k->phase_sigma_deg;
        }
        circuits.append(o);
    }
    QJsonObject model;
    model["method"] = text(
        "Butterworth-Van Dyke circuit of each harmonic (motional R, L, C in parallel with C0 "
        "and the other harmonics' reactance, between the source and load resistors; detector "
        "gain offset) fitted to every sweep's amplitude (dB) and phase (degrees), each weighted "
        "by its noise, by Levenberg-Marquardt. L, C0 and the noise are identified on the "
        "run's first sweep of each harmonic that allows it and kept; every sweep then fits "
        "the series resonance, R and the gain offset. The means are over the same sweeps as "
        "the per-overtone logs'.");
    model["F"] = text("series resonance f_n of the motional branch, Hz");
    model["Gamma"] = text(
        "half bandwidth at half maximum of the crystal's conductance, "
        "Gamma_n = R_n / (4 pi L), Hz");
    model["D"] = text(
        "dissipation D_n = 2 Gamma_n / f_n = 1 / Q of the crystal's own "
        "resonance (not the detector's 0.707 width of the per-overtone logs)");
    model["circuits"] = circuits;
    if (d.following_window)
        model["sweep_window"] = text(
            "each harmonic's first sweep covers its band above (the overtone table's); once a "
            "sweep's fit has the resonance, later sweeps cover the same number of points "
            "centred on the latest fitted f_n, 24 half widths of the detector's curve "
            "(Gamma_n (1 + R_p / R_n)) wide, in whole hertz, moved when f_n leaves the middle "
            "quarter or the width is off by half; after three sweeps without a fit the table's "
            "band again; a band whose step is wider than the resonance is narrowed tenfold. "
            "The recording's commands hold each sweep's band.");

    QJsonObject root;
    root["program"] = Constants::app_title;
    root["version"] = Constants::app_version;
    root["crystal"] = text(d.crystal);
    root["average_sweeps"] = static_cast<int>(d.average);
    root["combined_log"] = text(_stem + "_overtones." + Constants::csv_extension);
    root["columns"] = columns;
    root["resonance_model"] = model;
    root["overtones"] = overtones;
    root["reference"] = reference;
    root["physics"] = physics;
    root["validity_limits"] = limits;
    root["stability"] = stability;
    root["drift_correction"] = correction;
    // Left out entirely without a calibration, unlike the drift correction, which is then present
    // as null.
    if (_compensation) root["temperature_compensation"] = compensation;
    if (d.film_analysis) {
        QJsonObject film;
        film["model"] =
            text(std::string("one-layer film, small-load approximation, ") +
                 d.film_analysis->model_name() +
                 (d.film_analysis->model == ModulusModel::voigt
                      ? " modulus (G' constant, G'' proportional to n)"
                      : " modulus (|G*_n| rho = |G*_3| rho (n/3)^(phi/90 deg), phi constant)") +
                 (d.physics.liquid ? ", under the liquid, shifts against the crystal in the liquid"
                                   : ", in air"));
        film["solution"] = text(d.film_analysis->solution.name());
        film["fitted"] =
            text("Delta f at n = " + std::to_string(d.film_analysis->solution.first) + " and " +
                 std::to_string(d.film_analysis->solution.second) +
                 ", Delta Gamma at n = " + std::to_string(d.film_analysis->solution.dissipation));
        film["fundamental_hz"] = d.fundamental_hz;
        film["quartz_acoustic_impedance_kg_per_m2_s"] = d.physics.quartz.acoustic_impedance;
        film["film_density_g_per_cm3"] = d.physics.film.density_g_per_cm3;
        film["uncertainty"] = text(
            "1 sigma of each shift from the second differences of the latest " +
            std::to_string(film_noise_rows) + " rows, times sqrt(1.5 N) for running means of N " +
            "sweeps, carried through the inverse Jacobian of the three fitted shifts");
        root["film_analysis"] = film;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// Called after each change of the state it describes. It does nothing before the start and keeps
// failures to itself, so callers need no handling of their own; a later call writes the then
// current state in full.
void OvertoneLog::_write_description() {
    if (!_started) return;
    try {
        FileStorage::replace_file(json_path(), description_json());  // never half a description
        _description_failure_reported = false;
    } catch (const std::exception& e) {
        _last_failure = e.what();
        if (!_description_failure_reported)
            Logger::report_warning(
                std::string("Warning: cannot write the overtone description, ") +
                "it will be tried again when the reference changes: " + e.what());
        _description_failure_reported = true;
    }
}
