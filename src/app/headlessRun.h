#pragma once
#include "app/physicsChoice.h"
#include "common/constants.h"
#include "core/combinedExport.h"
#include "core/finishedRun.h"
#include "processors/runContext.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ExchangePacer;
class LineReader;
class QTimer;
class ReplayPorts;
class Worker;

// What a run without windows does; the choices the control window would offer.
struct HeadlessOptions {
    SourceType source = SourceType::serial;
    std::optional<std::string> port;   // default: the first of the port list
    std::optional<std::string> speed;  // resonance text or crystal type
    bool export_enabled = false;
    std::optional<std::size_t> count;  // stored samples, or combined rows with overtones
    // Harmonic numbers to track in one run ("1,3,5" or "all"), and the sweeps in each
    // mean (1..50); checked against the crystal's calibration when the run starts.
    std::optional<std::string> overtones;
    std::optional<int> average;
    std::optional<double> duration_s;
    // Measurement: every line of standard input is an event marker of the run.
    bool markers_stdin = false;
    // Measurement: at its end, the combined log as a table for other programs.
    std::optional<CombinedExport::Format> export_format;
    // Measurement: at its end, its figures (the program sets it with --save-plots); why
    // they could not be saved, or nullopt.
    std::function<std::optional<std::string>(const FinishedRun&)> save_plots;
    // Measurement: the stability window (seconds; default 10 minutes), and whether each
    // whole minute of the combined log's clock prints the baseline's stability.
    std::optional<double> stability_window_s;
    bool stability_status = false;
    // The reference sets itself once every harmonic has been stable this long (seconds),
    // and the shifts after it lose the baseline's drift line.
    std::optional<double> stable_reference_s;
    bool drift_correction = false;
    // The combined log's rows with the temperature taken out (TemperatureCompensation).
    bool temperature_compensation = false;
    // The physical constants, the film analysis and the reference (--zq, --film-density,
    // --electrode-area, --liquid, --film-model, --solution, --reference), as given.
    PhysicsChoice::Texts physics;
};

// One acquisition without windows: the Worker is created and started exactly as START
// does, drained at the plot timer's period, and stopped on the sample count, the
// duration, the end of a calibration, the end of a replayed recording or an interrupt.
// Before it ends, every sample the run published (up to the count) is written.
//
// A measurement is paced (ExchangePacer): one sample per drain at most, and a drain that
// falls while a sweep is being processed waits until the sweep is published.
//
// Console lines of its own, each also an INFO record (WARNING for a failure):
//   "Headless run ended: <why>"   the run ended as asked
//   "Samples stored: <n>"         measurement: the rows written to the measurement log
//                                 (several overtones: to the combined overtone log)
//   "Marker added: <text>"        measurement with markers from standard input: each line
//                                 taken as a marker (lines read before the run has started
//                                 are added right after its START)
//   "Exported: <path>"            with an export format: the table beside the combined log
//   "Baseline at <m> min: n=3 stable, drift 0.4 ± 0.1 Hz/h, noise 0.07 Hz, ..."
//                                 measurement with --stability-status: each harmonic's
//                                 baseline stability, once a minute of the combined log's
//                                 clock (StabilityText::status_line)
//   "Headless run failed: <why>"  refused start, failed calibration (with the section and
//                                 the reason), run that ended by itself ("Device
//                                 disconnected: <port>"), or a replay that does not fit
//
// A data file of the run that could not be written (measurement log, sweep file, combined
// log or description, marker file) is said at once on standard error, one line:
// "lunaro: data not saved: <why>"; the run goes on, and ends with exit status 3.
class HeadlessRun {
  public:
    // `context`: the program's; the run adds its pacing to its own copy. `replay`: the
    // replay offered in the port list, if any, whose end ends the run.
    HeadlessRun(HeadlessOptions options, RunContext context,
                std::shared_ptr<const ReplayPorts> replay = nullptr);
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Runs to the end in a local event loop of the calling (main) thread. The exit status:
    // 0 when the run ended as asked, 1 when it was refused or failed, 3 when it ended as
    // asked but a data file could not be written.
    static constexpr int data_not_saved_status = 3;
    int exec();

    // The same in two halves, for a run started by the control port in the caller's event
    // loop: begin checks the choices and starts the run (why not, when it refuses, which
    // its caller says: exec as "Headless run failed: <why>"); the run then goes on in whatever
    // event loop runs and finishes itself on its ends. `on_end` is called once it has.
    std::optional<std::string> begin(std::function<void()> on_end = nullptr);
    bool finished() const { return status_.has_value(); }
    // The exit status once finished (see exec).
    std::optional<int> status() const { return status_; }
    // The run's Worker once begin has created it; nullptr before.
    Worker* worker() const { return worker_.get(); }

    // Ends the run at once, as asked (a termination signal), and finishes it. Called from
    // the event loop.
    void interrupt();
    // The same, asked for by the control port: "Headless run ended: stopped".
    void stop();

  private:
    enum class End { none, count, duration, calibration, replay, run_ended, interrupted, stopped };

    static int refuse(const std::string& why);
    void tick();
    void awaited_drain();
    // One drain and the ends it may bring (count, calibration outcome).
    void drain_and_check();
    void drain();
    bool samples_due_beyond_count() const;
    // Finishes the run once one of its ends has come.
    void finish_if_ending();
    int finish();
    int report() const;
    int report_measurement() const;
    int report_calibration() const;
    bool measuring() const { return options_.source == SourceType::serial; }
    bool replay_ended() const;
    // The samples that count: every one, or with several overtones those of the highest,
    // which close the combined rows.
    std::size_t counted_waiting() const;
    std::optional<std::size_t> counted_track() const;
    void add_typed_markers();
    // Says the first failed write of a data file on standard error.
    void note_write_failure();
    void export_table();
    void save_plots();
    void print_stability();

    HeadlessOptions options_;
    RunContext run_context_;
    std::shared_ptr<const ReplayPorts> replay_;
    // Receives the drains handed over from the acquisition thread; lives on this thread.
    QObject context_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<ExchangePacer> pacer_;
    QTimer* timer_ = nullptr;
    std::function<void()> on_end_;
    std::optional<int> status_;
    QElapsedTimer elapsed_;
    End end_ = End::none;
    std::size_t stored_ = 0;
    bool write_failed_ = false;
    long stability_minutes_printed_ = 0;
    // Last: stopped first, while what it posts to still exists.
    std::unique_ptr<LineReader> typed_markers_;
};
