/*
 * Runs a measurement on the serial device and prepares what it needs: the chosen resonances, the
 * calibration baseline and the sweep plans. The choice is made first, with track and then open,
 * and run reads the files again when it starts. The loop then takes one resonance at a time:
 * exchange, gate, processing, and elaborate, which commits the outcome and hands samples and
 * status to the parser. It goes on until a stop is requested or a RunFailure ends it. File errors
 * are turned into RunFailure before the link is opened.
 */
#include "processors/serialProcess.h"

#include "common/console.h"
#include "common/consoleProgressBar.h"
#include "common/constants.h"
#include "common/fileStorage.h"
#include "common/localClock.h"
#include "common/numberFormat.h"
#include "common/numericTable.h"
#include "common/overtoneTables.h"
#include "numerics/savitzkyGolay.h"
#include "numerics/sweepProcessing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Shared by run and baseline_coeffs, so both fit the same polynomial to the same calibration.
constexpr int baseline_degree = 8;

}  // namespace

SerialProcess::SerialProcess(ParserProcess parser, RunContext context)
    : AcquisitionProcess(std::move(parser), std::move(context)) {}

std::unique_ptr<AcquisitionProcess> SerialProcess::clone() const {
    return std::make_unique<SerialProcess>(*this);
}

// Fixes port and resonance for the next run and reports whether the port is available. A missing
// or unreadable speed falls back to the first peak with a warning, whereas a tracked row outside
// the file throws.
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
    // Compares doubles exactly, with no tolerance: with peaks 5000000 and 15000000, the text
    // "15000000" selects row 1, while "15000001" matches nothing and falls back to row 0 with the
    // warning.
    for (std::size_t i = 0; i < peaks.size(); ++i)
        if (peaks[i] == requested) index = static_cast<int>(i);
    if (index < 0) {
        Console::line(warning);
        index = 0;
    }
    _overtone = index;
    // A single tracked row overrides the row found from the speed. Several rows leave _overtone as
    // it is, and tracked_rows then returns the list instead.
    if (_rows.size() == 1) _overtone = _rows.front();
    // The rows are checked here because track does not read the peak file. They count from 0 but
    // are reported from 1, so row 3 of a three-peak file is named as row 4.
    for (int row : _rows)
        if (row < 0 || static_cast<std::size_t>(row) >= peaks.size())
            throw std::out_of_range("no resonance in row " + std::to_string(row + 1) +
                                    " of the peak-frequency file");
    return _is_port_available(port_name());
}

// Call it before open, which checks the rows and moves a single one into _overtone. The average is
// checked before anything is stored, so a refused call leaves the earlier choice in force. Rows
// are sorted and duplicates dropped: {2, 0, 2} becomes {0, 2}, and a resonance is not swept twice
// in a cycle.
void SerialProcess::track(std::vector<int> rows, std::size_t average) {
    if (average < 1 || average > static_cast<std::size_t>(Constants::environment))
        throw std::invalid_argument("the mean takes 1 to " +
                                    std::to_string(Constants::environment) + " sweeps");
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    _rows = std::move(rows);
    _average = average;
}

std::vector<int> SerialProcess::tracked_rows() const {
    if (_rows.size() > 1) return _rows;
    return {_overtone};
}

std::vector<SweepPlan> SerialProcess::tracked_plans(int samples) const {
    const std::vector<double> peaks = load_frequencies_file();
    std::vector<SweepPlan> plans;
    for (int row : tracked_rows()) plans.push_back(SweepPlan::for_resonance(peaks, row, samples));
    return plans;
}

// Besides returning the plan of the selected overtone, this prints the crystal type and stores the
// band's limits in _startF and _stopF.
SweepPlan SerialProcess::get_frequencies(int samples) {
    const std::vector<double> peaks = load_frequencies_file();
    const CrystalType crystal = OvertoneTables::crystal_for_peak_count(peaks.size());
    Console::line(crystal == CrystalType::MHz5 ? "Lunaro Device setup: @5MHz"
                                               : "Lunaro Device setup: @10MHz");
    SweepPlan plan = SweepPlan::for_resonance(peaks, _overtone, samples);
    _startF = plan.startF;
    _stopF = plan.stopF;
    return plan;
}

std::vector<std::string> SerialProcess::get_speeds() {
    const std::vector<double> peaks = load_frequencies_file();
    std::vector<std::string> speeds;
    speeds.reserve(peaks.size());
    // Lists the peaks from the last row of the file to the first, so a position in this list is
    // not a row number; open finds the row by value.
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
        speeds.push_back(NumberFormat::round_trip(*it));
    return speeds;
}

std::vector<double> SerialProcess::load_frequencies_file() {
    return FileStorage::peak_frequencies_load(Constants::cvs_peakfrequencies_path());
}

CalibrationData SerialProcess::load_calibration_file() {
    // The number of peaks decides which calibration file belongs to the crystal, so the peak file
    // has to be readable before the calibration can be.
    const std::size_t peaks = load_frequencies_file().size();
    const std::string& path = OvertoneTables::calibration_path_for(peaks);
    NumericTable::Rows columns = NumericTable::read_columns(path, NumericTable::Values::finite);
    // Checked before the columns are indexed below. Columns beyond the third are ignored.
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

SweepLimits SerialProcess::limits_of(const std::vector<double>& calibration_frequency) {
    // minmax_element returns the end iterator for an empty range, which must not be dereferenced.
    // Otherwise the frequencies may be in any order.
    if (calibration_frequency.empty()) return {};
    const auto [lowest, highest] =
        std::minmax_element(calibration_frequency.begin(), calibration_frequency.end());
    return SweepLimits{*lowest, *highest};
}

BaselineFit SerialProcess::baseline_correction(const std::vector<double>& x,
                                               const std::vector<double>& y, int poly_order) {
    return polynomial_baseline(x, y, poly_order);
}

void SerialProcess::run() {
    // The counters are cleared at each start, so figures from an earlier run do not carry over.
    _usb_errors = 0;
    _left_cut = 0;
    _right_cut = 0;

    Polynomial coeffs;
    SweepLimits limits;
    try {
        const CalibrationData calibration = load_calibration_file();
        coeffs = baseline_correction(calibration.frequency, calibration.amplitude, baseline_degree)
                     .polynomial;
        limits = limits_of(calibration.frequency);
    } catch (const std::exception& e) {
        throw RunFailure(std::string("cannot read the calibration, the measurement ends: ") +
                         e.what());
    }
    require_port_available("measurement");

    SweepPlan plan;
    try {
        // Called even when several rows are tracked: its plan is then not swept, but the crystal
        // line is still printed and the stored band limits are still set.
        plan = get_frequencies(Constants::argument_default_samples);
    } catch (const std::exception& e) {
        throw RunFailure(std::string("cannot read the peak frequencies, the measurement ends: ") +
                         e.what());
    }

    std::vector<SweepPlan> plans;
    if (_rows.size() > 1) {
        try {
            plans = tracked_plans(Constants::argument_default_samples);
        } catch (const std::exception& e) {
            throw RunFailure(
                std::string("cannot read the peak frequencies, the measurement ends: ") + e.what());
        }
    } else {
        plans.push_back(plan);
    }

    const std::unique_ptr<SerialLink> link = open_link();
    // Declared after the link it refers to, so it is destroyed first, while the link still exists,
    // also when the loop leaves by an exception.
    LinkCloser closer(*link);
    // Several overtones are swept over bands that follow each resonance; a single run keeps
    // its table band, as its log has always been made.
    _sweep_loop(*link, coeffs, plans,
                plans.size() > 1 ? std::optional<SweepLimits>(limits) : std::nullopt);
}

void SerialProcess::_sweep_loop(SerialLink& link, const Polynomial& coeffs,
                                const std::vector<SweepPlan>& plans,
                                const std::optional<SweepLimits>& following) {
    const int samples = Constants::argument_default_samples;
    Console::line("Capturing raw data...");
    Console::line("Wait, processing early data...");

    // The resonances are swept in turn, one sweep each per cycle, each with its own means;
    // the baseline is fitted once for all of them.
    std::vector<ResonanceTrack> tracks;
    // Each track gets its own copy of the plan and the same limits; without limits it stays on the
    // plan's band.
    for (const SweepPlan& plan : plans) tracks.emplace_back(plan, _average, following);
    MeasurementSequence sequence(coeffs, std::move(tracks));
    // The warm-up ends when every resonance has had its first `_average` sweeps.
    const int warm_up = static_cast<int>(_average * plans.size());
    ConsoleProgressBar bar(warm_up);
    bar.start();

    ExchangeOptions options;
    options.samples = static_cast<std::size_t>(samples);
    options.read_temperature = true;
    options.stop_flag = stop_flag();

    options.timeout_ms = timeouts().measurement_ms;
    options.quiet_ms = timeouts().quiet_ms;
    // Whatever the device sent before the run, the first reply must start clean.
    SweepExchange::settle(link, options);

    // Counts finished exchanges over all resonances together, failed ones included. With an
    // average of 10 and three resonances the warm-up is 30 exchanges, ten for each.
    int k = 0;
    while (!stop_requested()) {
        options.timeout_ms = timeouts().measurement_ms;
        const std::size_t resonance = sequence.next();
        ConvertedSweep sweep =
            SweepExchange::run(link, sequence.command(resonance), options, &recorders());
        // Held here, before the sweep is processed, while the drains are behind.
        pass_gate();
        // A wait cut short by STOP is no device fault: the sweep is abandoned unpublished
        // and uncounted, and the run ends.
        if (sweep.status == ExchangeStatus::exchange_failure && stop_requested()) break;
        // Read now, because the sweep is moved into process on the next line and must not be
        // looked at afterwards.
        const bool failed = sweep.status != ExchangeStatus::ok;
        // Processing and committing are two steps: process makes an outcome from the sweep, and
        // elaborate commits and publishes it. A lost port leaves the loop from here by exception,
        // skipping progress and settling.
        elaborate(sequence, sequence.process(resonance, std::move(sweep)));
        _report_progress(k, bar, warm_up);
        ++k;
        // The rest of a reply that went wrong may still be arriving: it must not become
        // the beginning of the next one, so one stray byte costs one sweep, not the run.
        if (failed) SweepExchange::settle(link, options);
    }
    // The loop shows k before raising it. Stopped after exactly 10 exchanges of a 10-exchange
    // warm-up, the bar last showed 9, and this completes it.
    if (k == warm_up) bar.finish();
}

void SerialProcess::_report_progress(int k, ConsoleProgressBar& bar, int warm_up) {
    // With a warm-up of 10, k from 0 to 10 moves the bar; after that a line appears at 20, 30 and
    // so on. The blank lines at 20 separate the counter from the bar once, and the trailing spaces
    // cover what a longer text left on the line.
    if (k <= warm_up) {
        bar.update(k);
    } else if (k % warm_up == 0) {
        if (k == 2 * warm_up) Console::raw("\n\n");
        Console::overwrite("sweep #" + std::to_string(k) + std::string(15, ' '));
    }
}

void SerialProcess::elaborate(MeasurementSequence& sequence, SweepOutcome outcome) {
    const SequenceStep step = sequence.commit(std::move(outcome));
    if (step.failed) Console::overwrite("WARNING (ValueError): convert raw to float failed");
    // Places 0, 1 and 3 of the status are copied into members; the complete array goes to the
    // parser below.
    _left_cut = static_cast<int>(step.status[0]);
    _right_cut = static_cast<int>(step.status[1]);
    _usb_errors = step.status[3];
    if (step.port_gone) {
        // Every later exchange would fail at once: the run ends with its count out.
        parser().add_status(step.status);
        throw RunFailure("Device disconnected: " + port_name());
    }
    if (step.left_out) Console::line(*step.left_out);
    // A step without a sample still sends its status, so the error counts stay current through the
    // warm-up and through failed sweeps. When there is a sample, it goes out before the status.
    if (step.published) parser().add_sweep(*step.published);
    parser().add_status(step.status);
}
