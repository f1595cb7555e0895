#include "core/worker.h"

#include "common/console.h"
#include "common/fileStorage.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "processors/calibrationProcess.h"
#include "processors/serialProcess.h"

#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

// Seconds since 1970-01-01 00:00 UTC, with sub-second resolution: the relative clock.
double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::vector<double> snapshot(const std::unique_ptr<RingBuffer>& ring) {
    return ring ? ring->get_all() : std::vector<double>{};
}

void append(const std::unique_ptr<RingBuffer>& ring, double value) {
    if (ring) ring->append(value);
}

// ['COM3', '/dev/ttyACM0'], or [] when there is none.
std::string port_list_text(const std::vector<std::string>& ports) {
    std::string text = "[";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i > 0) text += ", ";
        text += "'" + ports[i] + "'";
    }
    return text + "]";
}

}  // namespace

Worker::Worker(std::optional<std::string> port, std::optional<std::string> speed, int samples,
               SourceType source, bool export_enabled)
    : _channels(std::make_shared<ChannelSet>()),
      _port(std::move(port)),
      _speed(std::move(speed)),
      _samples(samples),
      _source(source),
      _export(export_enabled) {}

Worker::~Worker() {
    // Nobody drains the channels once the Worker is gone, so a run still going has no
    // purpose left; its thread finishes the current sweep on its own (the registry of
    // run threads keeps it for the program's exit).
    if (_acquisition_process && _acquisition_process->is_alive()) _acquisition_process->stop();
}

bool Worker::start() {
    if (_source == SourceType::serial) {
        _samples = Constants::argument_default_samples;
    } else if (_source == SourceType::calibration) {
        _samples = Constants::calibration_default_samples;
        _readFREQ = Constants::calibration_readFREQ();
    } else {
        // The socket source has no acquisition process in this program.
        Console::line("Warning: unknown source selected");
        Logger::w(Console::TAG, "Unknown source selected");
        return false;
    }
    reset_buffers(_samples);
    _parser_process = std::make_unique<ParserProcess>(_channels);

    SerialProcess* measurement = nullptr;
    if (_source == SourceType::serial) {
        auto process = std::make_unique<SerialProcess>(*_parser_process);
        measurement = process.get();
        _acquisition_process = std::move(process);
    } else {
        _acquisition_process = std::make_unique<CalibrationProcess>(*_parser_process);
    }

    std::optional<SweepPlan> plan;
    bool available = false;
    try {
        available = _acquisition_process->open(_port, _speed);
        if (available && measurement) plan = measurement->get_frequencies(_samples);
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
        _overtone_name = plan->overtone_name;
        _overtone_value = plan->overtone_value;
        _fStep = plan->fStep;
        _readFREQ = plan->readFREQ;
        _print_measurement_block(*plan);
    } else {
        _print_calibration_block();
    }
    Console::line("Training for plot...\n");
    _acquisition_process->start();
    return true;
}

void Worker::_print_measurement_block(const SweepPlan& plan) const {
    const double first = plan.readFREQ.front();
    const double last = plan.readFREQ.back();
    const auto rt = NumberFormat::round_trip;
    Console::raw("\n");
    Console::line("DATA MAIN INFORMATION");
    Console::line("Selected frequency: " + plan.overtone_name + " - " + rt(plan.overtone_value) +
                  "Hz");
    Console::line("Frequency start: " + rt(first) + "Hz");
    Console::line("Frequency stop:  " + rt(last) + "Hz");
    Console::line("Frequency range: " + rt(last - first) + "Hz");
    Console::line("Number of samples: " + std::to_string(_samples - 1));
    Console::line("Sample rate: " + rt(plan.fStep) + "Hz");
    Console::line("History buffer size: 180 min\n");
    Console::line("MAIN PROCESSING INFORMATION");
    Console::line("Method for baseline estimation and correction:");
    Console::line("Least Squares Polynomial Fit (LSP)");
    Console::line("Savitzky-Golay Filtering");
    Console::line("Order of the polynomial fit: " + std::to_string(Constants::SG_order));
    Console::line("Size of data window (in samples): " + std::to_string(plan.SG_window));
    Console::line("Oversampling using spline interpolation");
    Console::line("Spline points (in samples): " + std::to_string(plan.Spline_points - 1));
    Console::line("Resolution after oversampling: " +
                  rt((last - first) / static_cast<double>(plan.Spline_points - 1)) + "Hz");
}

void Worker::_print_calibration_block() const {
    Console::raw("\n");
    Console::line("MAIN CALIBRATION INFORMATION");
    Console::line("Calibration frequency start:  " +
                  std::to_string(Constants::calibration_frequency_start) + "Hz");
    Console::line("Calibration frequency stop:  " +
                  std::to_string(Constants::calibration_frequency_stop) + "Hz");
    Console::line("Frequency range: " +
                  std::to_string(Constants::calibration_frequency_stop -
                                 Constants::calibration_frequency_start) +
                  "Hz");
    Console::line("Number of samples: " +
                  std::to_string(Constants::calibration_default_samples - 1));
    Console::line("Sample rate: " + NumberFormat::round_trip(Constants::calibration_fStep) + "Hz");
}

void Worker::stop() {
    if (_acquisition_process) _acquisition_process->stop();
    Logger::report_info("Running processes stopped...");
    Logger::report_info("Processes finished");
}

void Worker::consume_queue1() {
    while (auto m = _channels->queue1.take()) _queue_data1(*m);
}
void Worker::consume_queue2() {
    while (auto m = _channels->queue2.take()) _queue_data2(*m);
}
void Worker::consume_queue3() {
    while (auto m = _channels->queue3.take()) _queue_data3(*m);
}
void Worker::consume_queue4() {
    while (auto m = _channels->queue4.take()) _queue_data4(*m);
}
const std::optional<std::vector<double>>& Worker::found_peaks() {
    while (auto peaks = _channels->found_peaks.take()) _found_peaks = std::move(*peaks);
    return _found_peaks;
}

void Worker::consume_queue5() {
    while (auto m = _channels->queue5.take()) _queue_data5(*m);
}
void Worker::consume_queue6() {
    while (auto m = _channels->queue6.take()) _queue_data6(*m);
}

void Worker::_queue_data1(const SweepArray& m) {
    _data1_buffer = m;
}
void Worker::_queue_data2(const SweepArray& m) {
    _data2_buffer = m;
}

void Worker::_queue_data3(const TimedValue& m) {
    _t1_store = m.timestamp;
    _d1_store = m.value;
    append(_t1_buffer, static_cast<double>(m.timestamp));
    append(_d1_buffer, m.value);
}

void Worker::_queue_data4(const TimedValue& m) {
    _t2_store = m.timestamp;
    _d2_store = m.value;
    append(_t2_buffer, static_cast<double>(m.timestamp));
    append(_d2_buffer, m.value);
}

void Worker::_queue_data5(const TimedValue& m) {
    _t3_store = m.timestamp;
    _d3_store = m.value;
    append(_t3_buffer, static_cast<double>(m.timestamp));
    append(_d3_buffer, m.value);
    if (_flag && !std::isnan(_d3_store)) {
        _timestart = now_seconds();
        _flag = false;
    }
    store_data();
}

void Worker::_queue_data6(const StatusMessage& m) {
    _ser_error1 = m[0];
    _ser_error2 = m[1];
    _control_k = m[2];
    _ser_err_usb = m[3];
}

void Worker::store_data() {
    if (_source != SourceType::serial) return;
    _store_csv_row();
    if (_export) _store_sweep_file();
    ++_count;
}

// A failed write must not stop the plot tick: it is reported once (again only after a
// write has succeeded in between), and every later row is tried afresh.
void Worker::_store_csv_row() {
    // Rows before the clock has started (their averaged temperature is NaN) count as the
    // clock's start rather than as seconds since 1970.
    const double relative = _flag ? 0.0 : now_seconds() - _timestart;
    const std::string filename = Constants::csv_filename() + "_" + _overtone_name;
    try {
        FileStorage::CSVsave(filename, Constants::csv_export_path, relative, _d3_store, _d1_store,
                             _d2_store);
        _csv_failure_reported = false;
    } catch (const std::exception& e) {
        if (!_csv_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the measurement log, ") +
                                   "later rows will be tried again: " + e.what());
        _csv_failure_reported = true;
    }
}

// Sweep files are numbered after the files already in the directory, so that a second run
// on the same resonance in one program run keeps the first run's files.
void Worker::_store_sweep_file() {
    const std::string directory = Constants::csv_sweeps_export_path() + "_" + _overtone_name;
    const std::string prefix = std::string(Constants::csv_sweeps_filename) + "_" + _overtone_name;
    try {
        if (!_export_base) _export_base = _first_free_export_number(directory);
        const std::string filename = prefix + "_" + std::to_string(*_export_base + _count);
        static const std::vector<double> no_grid;
        FileStorage::TXT_sweeps_save(filename, directory, _readFREQ ? *_readFREQ : no_grid,
                                     _data1_buffer, _data2_buffer);
        _export_failure_reported = false;
    } catch (const std::exception& e) {
        if (!_export_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the sweep file, ") +
                                   "later sweeps will be tried again: " + e.what());
        _export_failure_reported = true;
    }
}

long Worker::_first_free_export_number(const std::string& directory) const {
    namespace fs = std::filesystem;
    const std::string prefix =
        std::string(Constants::csv_sweeps_filename) + "_" + _overtone_name + "_";
    const std::string suffix = std::string(".") + Constants::txt_extension;
    long next = 0;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return 0;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 15)
            continue;
        next = std::max(next, std::stol(digits) + 1);
    }
    return next;
}

std::vector<double> Worker::get_value1_buffer() const {
    return _data1_buffer;
}
std::vector<double> Worker::get_value2_buffer() const {
    return _data2_buffer;
}
std::vector<double> Worker::get_d1_buffer() const {
    return snapshot(_d1_buffer);
}
std::vector<double> Worker::get_t1_buffer() const {
    return snapshot(_t1_buffer);
}
std::vector<double> Worker::get_d2_buffer() const {
    return snapshot(_d2_buffer);
}
std::vector<double> Worker::get_t2_buffer() const {
    return snapshot(_t2_buffer);
}
std::vector<double> Worker::get_d3_buffer() const {
    return snapshot(_d3_buffer);
}
std::vector<double> Worker::get_t3_buffer() const {
    return snapshot(_t3_buffer);
}

std::array<std::int64_t, 4> Worker::get_ser_error() const {
    return {_ser_error1, _ser_error2, _control_k, _ser_err_usb};
}

bool Worker::is_running() const {
    return _acquisition_process && _acquisition_process->is_alive();
}

std::optional<std::string> Worker::run_failure() const {
    if (_start_failure) return _start_failure;
    return _acquisition_process ? _acquisition_process->failure() : std::nullopt;
}

std::optional<std::vector<std::string>> Worker::get_source_ports(SourceType source) {
    std::vector<std::string> ports;
    if (source == SourceType::serial) {
        ports = SerialProcess::get_ports();
    } else if (source == SourceType::calibration) {
        ports = CalibrationProcess::get_ports();
    } else {
        Console::line("Warning: unknown source selected");
        Logger::w(Console::TAG, "Unknown source selected");
        return std::nullopt;
    }
    Console::line("Port connected: " + port_list_text(ports));
    return ports;
}

std::optional<std::vector<std::string>> Worker::get_source_speeds(SourceType source) {
    if (source == SourceType::serial) return SerialProcess::get_speeds();
    if (source == SourceType::calibration) return CalibrationProcess::get_speeds();
    Logger::report_warning("Unknown source selected");
    return std::nullopt;
}

void Worker::reset_buffers(int samples) {
    const std::size_t n = static_cast<std::size_t>(std::max(samples, 0));
    _data1_buffer.assign(n, 0.0);
    _data2_buffer.assign(n, 0.0);
    _d1_store = _d2_store = _d3_store = 0.0;
    _t1_store = _t2_store = _t3_store = 0;
    _ser_error1 = _ser_error2 = _ser_err_usb = 0;
    const auto ring = [] { return std::make_unique<RingBuffer>(Constants::ring_buffer_samples); };
    _d1_buffer = ring();
    _d2_buffer = ring();
    _d3_buffer = ring();
    _t1_buffer = ring();
    _t2_buffer = ring();
    _t3_buffer = ring();
}

std::optional<std::vector<double>> Worker::get_frequency_range() const {
    return _readFREQ;
}

std::tuple<std::string, double, double> Worker::get_overtone() const {
    return {_overtone_name, _overtone_value, _fStep};
}

void Worker::join_all_runs() {
    AcquisitionProcess::join_all();
}
