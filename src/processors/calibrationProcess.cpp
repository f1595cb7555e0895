/*
 * Runs a calibration: joins one long sweep from consecutive sections, searches it for resonance
 * peaks and stores both. `open` fixes port and crystal; `run`, on the copy's thread, opens the
 * link, lets `_scan` fill the joined amplitude and phase, and calls `_evaluate` only after a
 * complete scan without error. `_evaluate` in turn reaches `_save` only once the peaks pass their
 * check. The steps share the joined vectors and two flags: `_error` marks a failed or stopped
 * scan, `_peak_error` a failed evaluation, and `_failure` holds the reason for either. Progress
 * and results leave through the parser, the outcome last.
 */
#include "processors/calibrationProcess.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "common/numberFormat.h"
#include "numerics/relativeMaxima.h"

namespace {

constexpr int baseline_degree = 8;

// How often a section is asked for before its failure ends the calibration.
constexpr int section_tries = 3;

// "4/10" for section k = 3.
std::string section_number(int k) {
    return std::to_string(k + 1) + "/" + std::to_string(Constants::calib_sections);
}

// What differs between the two crystal types.
struct CrystalSettings {
    std::size_t distance;
    const char* calibration_filename;
    // Held by reference, so the string must outlive these settings; binding a temporary here would
    // leave it dangling.
    const std::string& calibration_path;
};

// Any index other than 1 gets the 5 MHz settings; `open` sets only 0 or 1.
CrystalSettings settings_for(int crystal) {
    if (crystal == 1)
        return {static_cast<std::size_t>(Constants::dist10), Constants::csv_calibration_filename10,
                Constants::csv_calibration_path10()};
    return {static_cast<std::size_t>(Constants::dist5), Constants::csv_calibration_filename,
            Constants::csv_calibration_path()};
}

}  // namespace

CalibrationProcess::CalibrationProcess(ParserProcess parser, RunContext context)
    : AcquisitionProcess(std::move(parser), std::move(context)) {}

std::unique_ptr<AcquisitionProcess> CalibrationProcess::clone() const {
    return std::make_unique<CalibrationProcess>(*this);
}

// The port is configured before the crystal type is checked, so a refused type still changes the
// port but leaves `_crystal` and `_speed` as they were.
bool CalibrationProcess::open(const std::optional<std::string>& port,
                              const std::optional<std::string>& speed) {
    configure_port(port);
    const std::string type = speed.value_or("");
    if (type == crystal_5MHz) {
        _crystal = 0;
    } else if (type == crystal_10MHz) {
        _crystal = 1;
    } else {
        Console::line("Warning: unknown quartz crystal sensor: " + type);
        return false;
    }
    _speed = type;
    Console::line("Selected Quartz Crystal Sensor: " + _speed);
    return _is_port_available(port_name());
}

std::vector<std::string> CalibrationProcess::get_speeds() {
    return {crystal_10MHz, crystal_5MHz};
}

// Works on the copy's own flags and vectors. A failed section or evaluation ends normally with a
// failed outcome, while a port that is missing or cannot be opened leaves as an exception, after
// an outcome has been sent for it too.
void CalibrationProcess::run() {
    _error = 0;
    _peak_error = 0;
    _failure.clear();
    bool outcome_sent = false;
    try {
        require_port_available("calibration");
        const std::unique_ptr<SerialLink> link = open_link();
        // Declared after `link`, so it is destroyed first and closes the link while the object
        // still exists, also when an exception passes through.
        LinkCloser closer(*link);
        try {
            link->discard();
        } catch (const std::exception& e) {
            // As a `RunFailure` the text is printed as it stands; `run_guarded` would put
            // "unexpected failure" wording before any other exception.
            throw RunFailure("cannot open port " + port_name() +
                             ", the calibration ends: " + e.what());
        }
        ExchangeOptions quiet;
        quiet.timeout_ms = timeouts().calibration_ms;
        quiet.quiet_ms = timeouts().quiet_ms;
        quiet.stop_flag = stop_flag();
        // What the device sent before the run must not begin the first section.
        SweepExchange::settle(*link, quiet);
        Console::line("Calibration Process Started");
        Console::line("The operation might take just over a minute to complete... please wait...");

        const bool complete = _scan(*link);
        // Both values are needed: `_scan` returns true even when the last section failed, with
        // `_error` set, and returns false without `_error` only when a stop request cut it short.
        if (!complete && !_error) {
            // Stopped from outside: the sweep does not cover the grid, so there is nothing
            // to evaluate; the outcome says the calibration failed.
            Console::line("Warning: calibration stopped before all sections were acquired!");
            _error = 1;
            _failure = "calibration stopped before all sections were acquired";
        }
        if (!_error) _evaluate();
        if (!_error && !_peak_error) Console::line("Calibration success for baseline correction!");
        parser().add_outcome(CalibrationOutcome{_error, _peak_error, _failure});
        outcome_sent = true;
    } catch (const std::exception& e) {
        // The user interface waits for the outcome to end a calibration run, so a run that
        // ends early still reports a failed one.
        if (!outcome_sent) parser().add_outcome(CalibrationOutcome{1, 0, e.what()});
        // Rethrown so that `run_guarded` also records the reason as the run's failure text and
        // then marks the run as ended.
        throw;
    } catch (...) {
        if (!outcome_sent) parser().add_outcome(CalibrationOutcome{1, 0, "unexpected failure"});
        throw;
    }
}

// Asks for the sections in ascending frequency and appends each to the joined sweep. A failed
// section sets `_error` and raises the stop flag, which ends the loop; true therefore means that
// the last section was reached, not that it succeeded.
bool CalibrationProcess::_scan(SerialLink& link) {
    _joined_amplitude.clear();
    _joined_phase.clear();
    ExchangeOptions options;
    options.samples = static_cast<std::size_t>(Constants::calib_samples);
    options.read_temperature = false;
    options.stop_flag = stop_flag();

    int k = 0;
    while (!stop_requested()) {
        _error = 0;
        _peak_error = 0;
        // With 1 to 51 MHz in ten sections each spans 5 MHz: k = 3 asks for 16 to 21 MHz, and k =
        // 4 begins at 21 MHz again.
        const std::int64_t start =
            Constants::calibration_frequency_start + k * Constants::calib_fRange;
        options.timeout_ms = timeouts().calibration_ms;
        options.quiet_ms = timeouts().quiet_ms;
        const std::string command = SweepExchange::calibration_command(
            start, start + Constants::calib_fRange, Constants::calib_fStep);
        ConvertedSweep section;
        int tries = 0;
        // Left on success, a vanished port, a stop request or the third try, so a section is
        // repeated at most twice. `tries` keeps the count for the failure text.
        for (;;) {
            ++tries;
            section = SweepExchange::run(link, command, options, &recorders());
            if (section.status == ExchangeStatus::ok || section.port_gone || stop_requested() ||
                tries == section_tries)
                break;
            // A section spoilt on the way (a stray byte, a lost line) is asked for again
            // once the line is quiet; a device that keeps failing ends the calibration.
            Console::line("WARNING: signal section #" + section_number(k) +
                          " failed: " + section.reason + "; trying again (" +
                          std::to_string(tries + 1) + "/" + std::to_string(section_tries) + ")");
            SweepExchange::settle(link, options);
            // `section` still holds the failed try here, so the check after the loop treats this
            // as a stop and not as a device failure.
            if (stop_requested()) break;
        }

        if (section.status != ExchangeStatus::ok && stop_requested()) {
            // The wait was cut short by a stop request: the section never arrived.
            return false;
        }
        if (section.status == ExchangeStatus::ok) {
            // Every further section begins where the previous one ended.
            const std::size_t first = k > 0 ? 1 : 0;
            // Skipping the shared border sample keeps the joined sweep in step with the frequency
            // grid: two sections of n samples give 2n - 1 values, not 2n with one frequency twice.
            _joined_amplitude.insert(_joined_amplitude.end(), section.amplitude.begin() + first,
                                     section.amplitude.end());
            _joined_phase.insert(_joined_phase.end(), section.phase.begin() + first,
                                 section.phase.end());
            Console::overwrite("signal section #" + section_number(k) + " acquired successfully\n");
        } else {
            Console::line("WARNING: ValueError during calibration!");
            Console::line(
                "Please, repeat the calibration after disconnecting/reconnecting device!");
            _error = 1;
            _failure =
                "calibration section " + std::to_string(k + 1) + " of " +
                std::to_string(Constants::calib_sections) + " failed: " +
                (section.port_gone ? "Device disconnected: " + port_name() : section.reason) +
                (tries > 1 ? " (" + std::to_string(tries) + " tries)" : "");
            try {
                link.discard();
            } catch (const std::exception&) {
                // The link is closed next anyway.
            }
            link.close();
            // Ends the `while` loop; the sweep and status below are still sent, so the parser
            // learns of the error and of the section it belongs to.
            request_stop();
        }
        // Sends everything joined so far, not just the new section; after a failure that is the
        // sweep up to the section before.
        parser().add_sweep(_joined_amplitude, _joined_phase);
        // Sent before `k` is raised, so it carries the zero-based number of the section just
        // handled.
        parser().add_status(StatusMessage{_error, _peak_error, _peak_error, k});

        ++k;
        if (k == Constants::calib_sections) {
            request_stop();
            return true;
        }
    }
    return false;
}

// Every standard exception from the fit, the search, the check or the saving ends here as
// `_peak_error`, so `run` goes on to send the outcome instead of throwing.
void CalibrationProcess::_evaluate() {
    const CrystalSettings crystal = settings_for(_crystal);
    const std::vector<double>& readFREQ = Constants::calibration_readFREQ();
    Console::line("Baseline Correction Process Started");
    try {
        const auto corrected = baseline_correction(readFREQ, _joined_amplitude, _joined_phase);
        // The corrected curves go to the parser only; the peak search and the stored file use the
        // joined sweep.
        parser().add_sweep(corrected.first, corrected.second);
        Console::line("Baseline Correction Process Completed");
        Console::line("Peak Detection Process Started");
        Console::line("Finding peaks in acquired signals...");

        // Peaks are searched in the sweep as acquired: the baseline fit would move them.
        const FoundPeaks peaks =
            FindPeak(readFREQ, _joined_amplitude, _joined_phase, crystal.distance);
        Console::line(std::to_string(peaks.mag_frequencies.size()) +
                      " peaks were found at frequencies: " + peak_list_text(peaks.mag_frequencies) +
                      " Hz\n");
        // Sent before the check, so the parser receives refused peaks as well.
        parser().add_found_peaks(peaks.mag_frequencies);
        if (!peaks_acceptable(peaks.mag_frequencies))
            throw std::runtime_error("the peaks found fit neither crystal type");
        // Reached only with acceptable peaks, so a refused set leaves the files of an earlier
        // calibration untouched.
        _save(peaks);
    } catch (const std::exception& e) {
        _failure = e.what();
        Console::line(
            "WARNING: Error during peak detection, incompatible peaks number or frequencies!");
        Console::line("Please, repeat the calibration!");
        _peak_error = 1;
    }
}

void CalibrationProcess::_save(const FoundPeaks& peaks) {
    const CrystalSettings crystal = settings_for(_crystal);
    Console::line("Saving data in file...");
    // A fresh installation has no calibration directory yet; without it the very first
    // calibration could never be stored. The writer still refuses unequal peak counts
    // before it touches the file.
    FileManager::create_dir(Constants::csv_calibration_export_path);
    // Written first: unequal counts, say five magnitude and four phase peaks, make the writer
    // refuse, and the sweep file below is then not written either. `peaks_acceptable` looks at the
    // magnitude peaks alone and does not catch this.
    FileStorage::peak_frequencies_save(Constants::cvs_peakfrequencies_path(), peaks.mag_frequencies,
                                       peaks.phase_frequencies);
    Console::line("Peak frequencies for " + _speed +
                  " saved in: " + Constants::cvs_peakfrequencies_path());
    FileStorage::TXT_sweeps_save(
        crystal.calibration_filename, Constants::csv_calibration_export_path,
        Constants::calibration_readFREQ(), _joined_amplitude, _joined_phase);
    Console::line("Calibration for " + _speed + " saved in: " + crystal.calibration_path);
}

std::pair<std::vector<double>, std::vector<double>> CalibrationProcess::baseline_correction(
    const std::vector<double>& readFREQ, const std::vector<double>& data_mag,
    const std::vector<double>& data_ph) {
    // Amplitude and phase are fitted separately over the same frequencies, and each fit must
    // return one value per sample, since the loops below index `fitted` by the sample's position.
    const BaselineFit mag = baseline_estimation(readFREQ, data_mag, baseline_degree);
    const BaselineFit ph = baseline_estimation(readFREQ, data_ph, baseline_degree);
    std::vector<double> mag_corrected(data_mag.size());
    std::vector<double> ph_corrected(data_ph.size());
    for (std::size_t i = 0; i < data_mag.size(); ++i)
        mag_corrected[i] = data_mag[i] - mag.fitted[i];
    for (std::size_t i = 0; i < data_ph.size(); ++i) ph_corrected[i] = data_ph[i] - ph.fitted[i];
    return {std::move(mag_corrected), std::move(ph_corrected)};
}

BaselineFit CalibrationProcess::baseline_estimation(const std::vector<double>& x,
                                                    const std::vector<double>& y, int poly_order) {
    return polynomial_baseline(x, y, poly_order);
}

// Magnitude and phase are searched independently, so their counts and positions may differ. `at`
// throws when a maximum lies beyond the end of the frequency grid, which `_evaluate` reports as a
// peak error.
FoundPeaks CalibrationProcess::FindPeak(const std::vector<double>& freq,
                                        const std::vector<double>& mag,
                                        const std::vector<double>& phase, std::size_t dist) {
    FoundPeaks found;
    for (std::size_t i : relative_maxima(mag, dist)) {
        found.mag_frequencies.push_back(freq.at(i));
        found.mag_values.push_back(mag[i]);
    }
    for (std::size_t i : relative_maxima(phase, dist)) {
        found.phase_frequencies.push_back(freq.at(i));
        found.phase_values.push_back(phase[i]);
    }
    return found;
}

// The count selects the range and only the first frequency is compared, with the limits excluded.
// Five peaks starting at 4995000 pass, three starting there do not, and an empty list is refused
// before `f[0]` is read.
bool CalibrationProcess::peaks_acceptable(const std::vector<double>& f) {
    if (f.size() == 5) return f[0] > 4000000.0 && f[0] < 6000000.0;
    if (f.size() == 3) return f[0] > 9000000.0 && f[0] < 11000000.0;
    return false;
}

std::string CalibrationProcess::peak_list_text(const std::vector<double>& frequencies) {
    std::string text = "[";
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // The separator precedes each entry but the first, so a single peak gives "[4995000.0]"
        // without a trailing comma.
        if (i > 0) text += ", ";
        text += NumberFormat::round_trip(frequencies[i]);
    }
    return text + "]";
}
