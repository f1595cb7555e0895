#pragma once
#include "common/constants.h"
#include "common/ringBuffer.h"
#include "processors/channels.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class AcquisitionProcess;
struct SweepPlan;

// Coordinates one acquisition run for the user interface: owns the run's six channels,
// creates, opens and starts the acquisition process of the source, drains the channels
// at every plot tick into the latest sweep arrays and the histories, and in measurement
// mode writes the measurement log and the sweep export files. Every operation runs on
// the user-interface thread; the run itself is an acquisition thread.
class Worker {
  public:
    explicit Worker(std::optional<std::string> port = std::nullopt,
                    std::optional<std::string> speed = std::nullopt,
                    int samples = Constants::argument_default_samples,
                    SourceType source = SourceType::serial, bool export_enabled = false);
    ~Worker();  // never blocks: a run still finishing is joined at program exit
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool start();
    void stop();

    void consume_queue1();
    void consume_queue2();
    void consume_queue3();
    void consume_queue4();
    void consume_queue5();
    void consume_queue6();

    std::vector<double> get_value1_buffer() const;
    std::vector<double> get_value2_buffer() const;
    std::vector<double> get_d1_buffer() const;
    std::vector<double> get_t1_buffer() const;
    std::vector<double> get_d2_buffer() const;
    std::vector<double> get_t2_buffer() const;
    std::vector<double> get_d3_buffer() const;
    std::vector<double> get_t3_buffer() const;
    // (_ser_error1, _ser_error2, _control_k, _ser_err_usb)
    std::array<std::int64_t, 4> get_ser_error() const;

    void store_data();
    bool is_running() const;
    // Why the run ended by itself (port failure, missing calibration file, ...), once it
    // has; nullopt while it runs or when it ended on a stop request.
    std::optional<std::string> run_failure() const;

    static std::optional<std::vector<std::string>> get_source_ports(SourceType source);
    static std::optional<std::vector<std::string>> get_source_speeds(SourceType source);

    void reset_buffers(int samples);
    std::optional<std::vector<double>> get_frequency_range() const;
    std::tuple<std::string, double, double> get_overtone() const;
    SourceType source() const { return _source; }
    // The run's channels (tests feed the handlers through them).
    const std::shared_ptr<ChannelSet>& channels() const { return _channels; }

    // Waits for every acquisition thread still finishing its sweep (program exit).
    static void join_all_runs();

    // Calibration: the peak frequencies the run found, once it has searched for them.
    const std::optional<std::vector<double>>& found_peaks();

  private:
    // Fields in the order of the data model; see worker.cpp for their use.
    std::shared_ptr<ChannelSet> _channels;
    std::vector<double> _data1_buffer, _data2_buffer;
    std::unique_ptr<RingBuffer> _d1_buffer, _d2_buffer, _d3_buffer;
    std::unique_ptr<RingBuffer> _t1_buffer, _t2_buffer, _t3_buffer;
    std::int64_t _ser_error1 = 0, _ser_error2 = 0, _ser_err_usb = 0, _control_k = 0;
    std::unique_ptr<AcquisitionProcess> _acquisition_process;
    std::unique_ptr<ParserProcess> _parser_process;
    std::optional<std::string> _port, _speed;
    int _samples;
    SourceType _source;
    bool _export;
    double _d1_store = 0, _d2_store = 0, _d3_store = 0;
    std::int64_t _t1_store = 0, _t2_store = 0, _t3_store = 0;
    std::optional<std::vector<double>> _readFREQ;
    double _fStep = 0;
    std::string _overtone_name;
    double _overtone_value = 0;
    long _count = 0;
    bool _flag = true;
    double _timestart = 0;

    // Beyond the data model: why start refused a run it could not set up, the first free
    // number of this run's sweep export files, and which write failures were reported.
    std::optional<std::string> _start_failure;
    std::optional<long> _export_base;
    bool _csv_failure_reported = false;
    bool _export_failure_reported = false;

    std::optional<std::vector<double>> _found_peaks;

    void _print_measurement_block(const SweepPlan& plan) const;
    void _print_calibration_block() const;
    void _store_csv_row();
    void _store_sweep_file();
    long _first_free_export_number(const std::string& directory) const;

    void _queue_data1(const SweepArray& m);
    void _queue_data2(const SweepArray& m);
    void _queue_data3(const TimedValue& m);
    void _queue_data4(const TimedValue& m);
    void _queue_data5(const TimedValue& m);
    void _queue_data6(const StatusMessage& m);
};
