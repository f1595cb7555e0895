#pragma once
#include "common/constants.h"
#include "core/histories.h"
#include "core/measurementLog.h"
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

    bool start();
    void stop();

    // Takes everything the run has published so far, oldest first: the latest sweep,
    // one history entry and (measurement) one stored row per sample, the calibration
    // outcome and the latest status. Answers the number of samples taken. `each_status`,
    // when given, sees every status message taken (a check of the sweep indices).
    std::size_t drain(const std::function<void(const StatusMessage&)>& each_status = nullptr);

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
    struct Resonance {
        int harmonic = 1;
        double fundamental_hz = 0.0;
    };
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

    // What the drains keep; none until reset_buffers.
    SweepArray _amplitude, _phase;
    std::unique_ptr<Histories> _histories;
    Sample _latest_sample;
    StatusMessage _status{0, 0, 0, 0};
    std::optional<CalibrationOutcome> _outcome;
    MeasurementLog _log;

    // Why start refused a run it could not set up.
    std::optional<std::string> _start_failure;

    std::size_t _drain_sweeps();
    void _drain_outcome();
    void _drain_status(const std::function<void(const StatusMessage&)>& each_status = nullptr);
    void _take(const Sample& sample);
    std::optional<std::vector<double>> _found_peaks;
};
