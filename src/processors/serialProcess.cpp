#include "processors/serialProcess.h"

#include "common/console.h"
#include "common/consoleProgressBar.h"
#include "common/constants.h"
#include "common/localClock.h"
#include "common/numberFormat.h"
#include "common/numericTable.h"
#include "common/overtoneTables.h"
#include "numerics/savitzkyGolay.h"
#include "numerics/sweepProcessing.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr int baseline_degree = 8;

}  // namespace

SerialProcess::SerialProcess(ParserProcess parser, RunContext context)
    : AcquisitionProcess(std::move(parser), std::move(context)),
      _frequency_history(Constants::environment),
      _dissipation_history(Constants::environment),
      _temperature_history(Constants::environment) {}

std::unique_ptr<AcquisitionProcess> SerialProcess::clone() const {
    return std::make_unique<SerialProcess>(*this);
}

bool SerialProcess::open(const std::optional<std::string>& port,
                         const std::optional<std::string>& speed) {
    configure_port(port);
    const std::vector<double> peaks = load_frequencies_file();
    const std::string warning = "Warning: wrong frequency selection, set default to " +
                                NumberFormat::round_trip(peaks.front()) + " Hz Fundamental";

    double requested = 0.0;
    if (!speed || !NumberFormat::parse_double(*speed, requested)) {
        Console::line(warning);
        requested = peaks.front();
    }
    _speed = requested;

    // The last matching row wins; the texts of get_speeds read back exactly, so a
    // choice from the list always matches.
    int index = -1;
    for (std::size_t i = 0; i < peaks.size(); ++i)
        if (peaks[i] == requested) index = static_cast<int>(i);
    if (index < 0) {
        Console::line(warning);
        index = 0;
    }
    _overtone = index;
    return _is_port_available(port_name());
}

SweepPlan SerialProcess::get_frequencies(int samples) {
    const std::vector<double> peaks = load_frequencies_file();
    const CrystalType crystal = OvertoneTables::crystal_for_peak_count(peaks.size());
    const std::optional<OvertoneWindow> window = OvertoneTables::window_for(peaks, _overtone);
    Console::line(crystal == CrystalType::MHz5 ? "Lunaro Device setup: @5MHz"
                                               : "Lunaro Device setup: @10MHz");
    if (!window)
        throw std::out_of_range("no resonance with index " + std::to_string(_overtone) +
                                " in the overtone table");

    _startF = window->start;
    _stopF = window->stop;

    SweepPlan plan;
    plan.overtone_name = window->name;
    plan.overtone_value = window->peak_frequency;
    plan.harmonic = OvertoneTables::harmonic_for(peaks.size(), _overtone).value_or(1);
    plan.fundamental_hz = peaks.front();
    plan.fStep = (_stopF - _startF) / (samples - 1);
    plan.Spline_points = static_cast<std::int64_t>(std::trunc(_stopF - _startF)) + 1;
    plan.readFREQ.resize(static_cast<std::size_t>(std::max(samples, 0)));
    for (std::size_t i = 0; i < plan.readFREQ.size(); ++i)
        plan.readFREQ[i] = static_cast<double>(i) * plan.fStep + _startF;
    plan.SG_window = window->sg_window;
    plan.Spline_factor = window->spline_factor;
    return plan;
}

std::vector<std::string> SerialProcess::get_speeds() {
    const std::vector<double> peaks = load_frequencies_file();
    std::vector<std::string> speeds;
    speeds.reserve(peaks.size());
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
        speeds.push_back(NumberFormat::round_trip(*it));
    return speeds;
}

std::vector<double> SerialProcess::load_frequencies_file() {
    return NumericTable::read_column(Constants::cvs_peakfrequencies_path(), 0,
                                     NumericTable::Values::finite);
}

CalibrationData SerialProcess::load_calibration_file() {
    const std::size_t peaks = load_frequencies_file().size();
    const std::string& path = OvertoneTables::calibration_path_for(peaks);
    NumericTable::Rows columns = NumericTable::read_columns(path, NumericTable::Values::finite);
    if (columns.size() < 3)
        throw NumericTableError(path + ": expected 3 columns, found " +
                                std::to_string(columns.size()));
    return CalibrationData{std::move(columns[0]), std::move(columns[1]), std::move(columns[2])};
}

Polynomial SerialProcess::baseline_coeffs() {
    const CalibrationData calibration = load_calibration_file();
    return baseline_correction(calibration.frequency, calibration.amplitude, baseline_degree)
        .polynomial;
}

BaselineFit SerialProcess::baseline_correction(const std::vector<double>& x,
                                               const std::vector<double>& y, int poly_order) {
    return polynomial_baseline(x, y, poly_order);
}

void SerialProcess::run() {
    _usb_errors = 0;
    _left_cut = 0;
    _right_cut = 0;

    Polynomial coeffs;
    try {
        coeffs = baseline_coeffs();
    } catch (const std::exception& e) {
        throw RunFailure(std::string("cannot read the calibration, the measurement ends: ") +
                         e.what());
    }
    require_port_available("measurement");

    SweepPlan plan;
    try {
        plan = get_frequencies(Constants::argument_default_samples);
    } catch (const std::exception& e) {
        throw RunFailure(std::string("cannot read the peak frequencies, the measurement ends: ") +
                         e.what());
    }

    const std::unique_ptr<SerialLink> link = open_link();
    LinkCloser closer(*link);
    _sweep_loop(*link, coeffs, plan);
}

void SerialProcess::_sweep_loop(SerialLink& link, const Polynomial& coeffs, const SweepPlan& plan) {
    const int samples = Constants::argument_default_samples;
    Console::line("Capturing raw data...");
    Console::line("Wait, processing early data...");

    _frequency_history = RingBuffer(Constants::environment);
    _dissipation_history = RingBuffer(Constants::environment);
    _temperature_history = RingBuffer(Constants::environment);
    ConsoleProgressBar bar(Constants::environment);
    bar.start();

    const std::string command =
        SweepExchange::measurement_command(_startF, _stopF, std::trunc(plan.fStep));
    ExchangeOptions options;
    options.samples = static_cast<std::size_t>(samples);
    options.read_temperature = true;
    options.stop_flag = stop_flag();

    // The temperature of the last whole sweep; until one has arrived in this run, sweeps
    // cannot be processed.
    std::optional<double> temperature;
    int k = 0;
    while (!stop_requested()) {
        options.timeout_ms = timeouts().measurement_ms;
        const ConvertedSweep sweep = SweepExchange::run(link, command, options, &recorders());
        if (sweep.status != ExchangeStatus::ok) {
            // A wait cut short by STOP is no device fault: the sweep is abandoned
            // unpublished and uncounted, and the run ends.
            if (sweep.status == ExchangeStatus::exchange_failure && stop_requested()) break;
            Console::overwrite("WARNING (ValueError): convert raw to float failed");
            if (sweep.status == ExchangeStatus::exchange_failure) ++_usb_errors;
            if (sweep.port_gone) {
                // Every later exchange would fail at once: the run ends with its count out.
                parser().add_status(StatusMessage{_left_cut, _right_cut, k, _usb_errors});
                throw RunFailure("Device disconnected: " + port_name());
            }
        } else {
            if (sweep.temperature) temperature = sweep.temperature;
            // Only whole sweeps are processed: a failed one (what arrived, zeros beyond)
            // would pull the 50-sweep averages towards a sweep that never was.
            if (temperature) {
                try {
                    elaborate(k, coeffs, plan.readFREQ, samples, sweep.amplitude, sweep.phase,
                              *temperature, plan.SG_window, plan.Spline_points, plan.Spline_factor);
                } catch (const std::exception&) {
                    // A sweep the processing cannot handle is skipped; the status still
                    // goes out and the next sweep follows.
                }
            }
        }
        parser().add_status(StatusMessage{_left_cut, _right_cut, k, _usb_errors});
        _report_progress(k, bar);
        _left_cut = 0;
        _right_cut = 0;
        ++k;
    }
    if (k == Constants::environment) bar.finish();
}

void SerialProcess::_report_progress(int k, ConsoleProgressBar& bar) {
    const int warm_up = Constants::environment;
    if (k <= warm_up) {
        bar.update(k);
    } else if (k % warm_up == 0) {
        if (k == 2 * warm_up) Console::raw("\n\n");
        Console::overwrite("sweep #" + std::to_string(k) + std::string(15, ' '));
    }
}

void SerialProcess::elaborate(int k, const Polynomial& coeffs_all,
                              const std::vector<double>& readFREQ, int samples,
                              const std::vector<double>& Xm, const std::vector<double>& Xp,
                              double temperature, int SG_window_size, std::int64_t Spline_points,
                              double Spline_factor) {
    (void)samples;  // the grid and the arrays carry their own length
    const std::optional<SweepResult> result =
        process_sweep(coeffs_all, readFREQ, Xm, SG_window_size,
                      static_cast<std::size_t>(Spline_points), Spline_factor);
    if (!result) return;
    if (result->left_cut) _left_cut = 1;
    if (result->right_cut) _right_cut = 1;

    _frequency_history.append(result->resonance);
    _dissipation_history.append(result->dissipation);
    _temperature_history.append(temperature);

    std::optional<Sample> sample;
    if (k >= Constants::environment) {
        Sample averaged;
        averaged.frequency = smoothed_history_mean(_frequency_history.get_all());
        averaged.dissipation = smoothed_history_mean(_dissipation_history.get_all());
        averaged.temperature = smoothed_history_mean(_temperature_history.get_all());
        averaged.timestamp = LocalClock::now_as_if_utc_us();
        sample = averaged;
    }
    parser().add_sweep(result->filtered, Xp, sample);
}
