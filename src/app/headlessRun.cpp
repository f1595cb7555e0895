#include "app/headlessRun.h"

#include "app/exchangePacer.h"
#include "app/headlessChoice.h"
#include "app/headlessSamples.h"
#include "app/lineReader.h"
#include "common/console.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "core/stabilityText.h"
#include "core/temperatureCalibrationFile.h"
#include "core/worker.h"
#include "link/replayPorts.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <iostream>

namespace {

// The resonance or crystal list as the control window would fill it; none while the
// peak-frequency file is missing or unreadable.
std::optional<std::vector<std::string>> listed_speeds(SourceType source) {
    try {
        return Worker::get_source_speeds(source);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

HeadlessRun::HeadlessRun(HeadlessOptions options, RunContext context,
                         std::shared_ptr<const ReplayPorts> replay)
    : options_(std::move(options)), run_context_(std::move(context)), replay_(std::move(replay)) {}

bool HeadlessRun::replay_ended() const {
    return replay_ && replay_->status().end != ReplayStatus::End::none;
}

HeadlessRun::~HeadlessRun() = default;

int HeadlessRun::refuse(const std::string& why) {
    Logger::report_warning("Headless run failed: " + why);
    return 1;
}

int HeadlessRun::exec() {
    QEventLoop loop;
    if (const auto why = begin([&loop] { loop.quit(); })) return refuse(*why);
    if (!finished()) loop.exec();
    return *status_;
}

std::optional<std::string> HeadlessRun::begin(std::function<void()> on_end) {
    on_end_ = std::move(on_end);
    // The caller says the refusal: a run of its own fails, a start through the control
    // port is refused while the program waits for the next command.
    const auto refuse = [](const std::string& why) { return std::optional(why); };
    const std::vector<std::string> ports = Worker::get_source_ports(run_context_, options_.source)
                                               .value_or(std::vector<std::string>{});
    const HeadlessChoice::Outcome port = HeadlessChoice::port(options_.port, ports);
    if (port.refusal) return refuse(*port.refusal);
    const HeadlessChoice::Outcome speed =
        HeadlessChoice::speed(options_.source, options_.speed, listed_speeds(options_.source));
    if (speed.refusal) return refuse(*speed.refusal);
    std::vector<int> rows;
    if (measuring() && options_.overtones) {
        // Without a readable calibration the Worker refuses the run with its own lines.
        if (const auto listed = listed_speeds(options_.source)) {
            const HeadlessChoice::Rows chosen =
                HeadlessChoice::overtones(*options_.overtones, listed->size());
            if (chosen.refusal) return refuse(*chosen.refusal);
            rows = chosen.rows;
        }
    }
    if (options_.average)
        if (const auto refusal = HeadlessChoice::average(*options_.average))
            return refuse(*refusal);
    const PhysicsChoice::Outcome physics = PhysicsChoice::read(options_.physics);
    if (physics.refusal) return refuse(*physics.refusal);

    // Only a measurement publishes a sample per sweep; a calibration runs unpaced, and its
    // own handling of a failed section is what a replay that does not fit should show.
    // The pacer is the context's gate before the Worker copies it; it is asked only once
    // the run has started, when worker_ is set for good.
    if (measuring()) {
        pacer_ = std::make_shared<ExchangePacer>(
            [this](const ChannelSet& channels) {
                // A finished replay holds the run too: only a stop may follow, so that no
                // failed exchange after the recording's end is processed into a sample.
                return channels.samples_waiting(counted_track()) == 0 && !replay_ended();
            },
            [this] {
                QMetaObject::invokeMethod(
                    &context_, [this] { awaited_drain(); }, Qt::QueuedConnection);
            });
        run_context_.gate = pacer_;
    }
    // Reading starts now; what arrives before the run has started waits for its START,
    // since the posted calls run only in the run's event loop.
    if (measuring() && options_.markers_stdin)
        typed_markers_ = std::make_unique<LineReader>(0, [this] {
            QMetaObject::invokeMethod(
                &context_, [this] { add_typed_markers(); }, Qt::QueuedConnection);
        });
    worker_ = std::make_unique<Worker>(run_context_, port.value, speed.value,
                                       Constants::argument_default_samples, options_.source,
                                       options_.export_enabled);
    worker_->set_tracked_rows(rows);
    if (options_.average) worker_->set_average(static_cast<std::size_t>(*options_.average));
    // The constants and the medium (which sets the stability limits) are the command
    // line's, else the defaults: a run without windows never reads the windows' settings.
    worker_->set_physics(physics.physics);
    worker_->set_film_analysis(PhysicsChoice::film_analysis(physics));
    if (physics.reference) worker_->set_reference_choice(*physics.reference);
    StabilitySettings stability = worker_->stability();
    if (options_.stability_window_s) stability.window_s = *options_.stability_window_s;
    stability.auto_reference_s = options_.stable_reference_s;
    stability.drift_correction = options_.drift_correction;
    worker_->set_stability(stability);
    if (options_.temperature_compensation) {
        try {
            worker_->set_temperature_calibration(
                TemperatureCalibrationFile::load_for_crystal_in_use());
        } catch (const std::exception& e) {
            return refuse(std::string("no temperature calibration: ") + e.what());
        }
    }

    if (!worker_->start()) {
        if (const auto failure = worker_->run_failure()) return refuse(*failure);
        return refuse("port " + port.value.value_or("") + " is not available");
    }

    timer_ = new QTimer(&context_);
    timer_->setInterval(Constants::plot_update_ms);
    QObject::connect(timer_, &QTimer::timeout, &context_, [this] { tick(); });
    elapsed_.start();
    timer_->start();
    return std::nullopt;
}

void HeadlessRun::interrupt() {
    if (end_ == End::none) end_ = End::interrupted;
    finish_if_ending();
}

void HeadlessRun::stop() {
    if (end_ == End::none) end_ = End::stopped;
    finish_if_ending();
}

void HeadlessRun::finish_if_ending() {
    if (end_ == End::none || status_ || !timer_) return;
    timer_->stop();
    status_ = finish();
    if (on_end_) on_end_();
}

void HeadlessRun::tick() {
    // Sampled before draining: a run that had ended by then has published everything,
    // and nothing can publish during the drain.
    const bool alive = worker_->is_running();
    if (!pacer_ || !alive) {
        drain_and_check();
    } else if (pacer_->begin_drain()) {
        drain_and_check();
        pacer_->end_drain();
    }
    if (end_ == End::none) {
        if (replay_ended())
            end_ = End::replay;
        else if (!alive)
            end_ = End::run_ended;
        else if (options_.duration_s &&
                 static_cast<double>(elapsed_.elapsed()) >= *options_.duration_s * 1000.0)
            end_ = End::duration;
    }
    finish_if_ending();
}

// The drain a tick asked for while a sweep was in flight; the sweep is now published and
// its thread waits at the gate.
void HeadlessRun::awaited_drain() {
    if (!pacer_ || !pacer_->begin_awaited_drain()) return;
    drain_and_check();
    pacer_->end_drain();
    finish_if_ending();
}

void HeadlessRun::drain_and_check() {
    // Once the run is ending, the final drain after the join stores what is left.
    if (end_ != End::none) return;
    if (samples_due_beyond_count()) {
        end_ = End::count;
        return;
    }
    drain();
    if (options_.count && stored_ >= *options_.count)
        end_ = End::count;
    else if (!measuring() && worker_->view().calibration_outcome)
        end_ = End::calibration;
}

// A drain stores every waiting sample, so it must not run while more samples wait than
// the count still allows; the run is then stopped and the surplus left unstored.
bool HeadlessRun::samples_due_beyond_count() const {
    if (!options_.count) return false;
    const std::size_t remaining = *options_.count - std::min(stored_, *options_.count);
    return counted_waiting() >= remaining;
}

std::optional<std::size_t> HeadlessRun::counted_track() const {
    if (!worker_->tracks_several()) return std::nullopt;
    return worker_->tracked().size() - 1;
}

std::size_t HeadlessRun::counted_waiting() const {
    return worker_->channels()->samples_waiting(counted_track());
}

void HeadlessRun::drain() {
    const std::size_t samples = worker_->drain();
    if (measuring()) stored_ += samples;
    note_write_failure();
    print_stability();
}

void HeadlessRun::print_stability() {
    if (!options_.stability_status) return;
    const std::optional<CombinedReading> latest = worker_->latest_combined();
    if (!latest) return;
    const long minute = static_cast<long>(std::floor(latest->relative_time / 60.0));
    if (minute <= stability_minutes_printed_) return;
    stability_minutes_printed_ = minute;
    Logger::report_info(StabilityText::status_line(minute, latest->stability));
}

void HeadlessRun::note_write_failure() {
    if (write_failed_) return;
    const auto failure = worker_->write_failure();
    if (!failure) return;
    write_failed_ = true;
    std::cerr << "lunaro: data not saved: " << *failure << std::endl;
}

void HeadlessRun::add_typed_markers() {
    if (!typed_markers_) return;
    for (const std::string& line : typed_markers_->take())
        if (const auto marker = worker_->add_marker(line))
            Logger::report_info("Marker added: " + marker->text);
}

int HeadlessRun::finish() {
    // The lines read so far belong to the run, before its STOP; later input is not read.
    add_typed_markers();
    typed_markers_.reset();
    worker_->stop();
    if (pacer_) pacer_->release();
    Worker::join_all_runs();
    if (options_.count)
        HeadlessSamples::keep_oldest(*worker_->channels(),
                                     *options_.count - std::min(stored_, *options_.count),
                                     counted_track());
    drain();  // says a failed write of the STOP marker too
    worker_->end_combined_log();
    const int status = report();
    if (measuring() && options_.export_format) export_table();
    if (measuring() && options_.save_plots) save_plots();
    return status == 0 && write_failed_ ? data_not_saved_status : status;
}

void HeadlessRun::save_plots() {
    const auto log = worker_->combined_log_path();
    if (!log || !worker_->latest_combined()) return;
    if (const auto failure = options_.save_plots(
            FinishedRun{*log, worker_->markers(), worker_->combined_clock_start()})) {
        Logger::report_warning("Plots not saved: " + *failure);
        if (!write_failed_) std::cerr << "lunaro: data not saved: " << *failure << std::endl;
        write_failed_ = true;
    }
}

// A failed export is a data file not saved, said as the others are.
void HeadlessRun::export_table() {
    const auto log = worker_->combined_log_path();
    if (!log) return;
    try {
        Logger::report_info("Exported: " +
                            CombinedExport::export_beside(*log, *options_.export_format));
    } catch (const CombinedExportError& e) {
        Logger::report_warning(std::string("Export failed: ") + e.what());
        if (!write_failed_) std::cerr << "lunaro: data not saved: " << e.what() << std::endl;
        write_failed_ = true;
    }
}

int HeadlessRun::report() const {
    return measuring() ? report_measurement() : report_calibration();
}

int HeadlessRun::report_measurement() const {
    const ReplayStatus replay = replay_ ? replay_->status() : ReplayStatus{};
    int status = 0;
    if (replay.end == ReplayStatus::End::mismatch) {
        status = 1;
        Logger::report_warning("Headless run failed: " + replay.reason);
    } else if (end_ == End::run_ended) {
        status = 1;
        Logger::report_warning("Headless run failed: " +
                               worker_->run_failure().value_or("the acquisition ended by itself"));
    } else {
        std::string why;
        switch (end_) {
            case End::count:
                why = "sample count reached";
                break;
            case End::duration:
                why = "duration elapsed";
                break;
            case End::replay:
                why = replay.reason;
                break;
            case End::stopped:
                why = "stopped";
                break;
            default:
                why = "interrupted";
                break;
        }
        Logger::report_info("Headless run ended: " + why);
    }
    Logger::report_info("Samples stored: " + std::to_string(stored_));
    // A run of several overtones ends with what its last combined row says of the film.
    if (worker_->tracks_several())
        if (const auto combined = worker_->latest_combined())
            Logger::report_info("Film validity: " + combined->validity_verdict);
    if (status == 0 && write_failed_) status = data_not_saved_status;
    return status;
}

int HeadlessRun::report_calibration() const {
    const std::optional<CalibrationOutcome> outcome = worker_->view().calibration_outcome;
    if (outcome && outcome->error == 0 && outcome->peak_error == 0) {
        Logger::report_info("Headless run ended: calibration finished");
        return 0;
    }
    std::string why;
    if (end_ == End::interrupted) {
        why = "calibration interrupted before it finished";
    } else if (end_ == End::duration) {
        why = "calibration not finished within " + NumberFormat::round_trip(*options_.duration_s) +
              " seconds";
    } else if (outcome && outcome->peak_error == 1 && outcome->error == 0) {
        why = "calibration rejected the peaks";
    } else if (const auto failure = worker_->run_failure()) {
        why = *failure;
    } else if (replay_ended()) {
        why = "calibration sweep failed: " + replay_->status().reason;
    } else if (const auto section = worker_->calibration_failure()) {
        why = *section;
    } else {
        why = "calibration sweep failed";
    }
    return refuse(why);
}
