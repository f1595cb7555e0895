/*
 * Writes one overtone's samples as rows of a measurement log and, when asked, each sweep as a
 * numbered text file in a folder of its own. store() is the entry: it starts the relative clock,
 * writes the row, then the sweep, and advances the counter that numbers the sweeps. Write failures
 * are caught, counted and remembered, so that the next sample is tried again.
 */
#include "core/measurementLog.h"

#include "common/constants.h"
#include "common/fileStorage.h"
#include "common/localClock.h"
#include "common/logger.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// An empty root leaves the path as it is, which is how the program's own place works.
std::string below(const std::string& root, const std::string& path) {
    return root.empty() ? path : (std::filesystem::path(root) / path).string();
}

}  // namespace

MeasurementLogPlace MeasurementLogPlace::program() {
    return MeasurementLogPlace{"", Constants::csv_filename()};
}

MeasurementLog::MeasurementLog(std::string overtone_name, bool export_sweeps,
                               std::vector<double> grid, MeasurementLogPlace place)
    : _overtone_name(std::move(overtone_name)),
      _export(export_sweeps),
      _grid(std::move(grid)),
      _place(std::move(place)) {}

// Composed of the same folder, stamp and overtone name as _write_row() uses, so the two must
// change together.
std::string MeasurementLog::log_path() const {
    return below(_place.root, std::string(Constants::csv_export_path) + Constants::slash() +
                                  _place.stamp + "_" + _overtone_name + "." +
                                  Constants::csv_extension);
}

// The order matters. The clock starts before the row is written, so the first sample with a
// temperature gets 0.0, and one 12,500,000 µs later gets 12.5 s. The counter moves last, and also
// after a failed write, so a sweep that could not be saved leaves a gap in the numbers instead of
// shifting the later ones.
void MeasurementLog::store(const Sample& sample, const SweepArray& amplitude,
                           const SweepArray& phase, const SweepArray& grid) {
    if (!_clock_start && !std::isnan(sample.temperature)) _clock_start = sample.timestamp;
    _write_row(sample);
    // An empty grid means the sweep was taken on the grid given at construction.
    if (_export) _write_sweep(amplitude, phase, grid.empty() ? _grid : grid);
    ++_count;
}

void MeasurementLog::_write_row(const Sample& sample) {
    // Every field comes from the sample itself, never from the moment it is drained: rows
    // drained together keep their own times, and a recording re-analysed later gives the
    // same rows. Rows before the clock has started (their averaged temperature is NaN)
    // count as the clock's start.
    const double relative =
        _clock_start ? static_cast<double>(sample.timestamp - *_clock_start) / 1e6 : 0.0;
    const std::string filename = _place.stamp + "_" + _overtone_name;
    // With a final root set, the path under that root is handed along as the one to announce,
    // while the row itself goes below the current root.
    try {
        const std::string announced =
            _place.final_root ? below(*_place.final_root, std::string(Constants::csv_export_path) +
                                                              Constants::slash() + filename + "." +
                                                              Constants::csv_extension)
                              : std::string();
        FileStorage::CSVsave(filename, below(_place.root, Constants::csv_export_path),
                             LocalClock::from_as_if_utc_us(sample.timestamp), relative,
                             sample.temperature, sample.frequency, sample.dissipation, announced);
        // A success arms the warning again, so each unbroken series of failures is reported once.
        // Sweeps have their own flag, but the failure count and last message are shared by both.
        _row_failure_reported = false;
    } catch (const std::exception& e) {
        ++_write_failures;
        _last_failure = e.what();
        if (!_row_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the measurement log, ") +
                                   "later rows will be tried again: " + e.what());
        _row_failure_reported = true;
    }
}

void MeasurementLog::_write_sweep(const SweepArray& amplitude, const SweepArray& phase,
                                  const SweepArray& grid) {
    const std::string directory =
        below(_place.root, std::string(Constants::csv_export_path) + Constants::slash() +
                               _place.stamp + "_" + _overtone_name);
    const std::string prefix = std::string(Constants::csv_sweeps_filename) + "_" + _overtone_name;
    try {
        // The folder is scanned once, at the first sweep, and the base then stays fixed. Scanning
        // again would count this run's own files on top of _count. With a base of 8 and _count at
        // 2, the name ends in _10.
        if (!_export_base) _export_base = _first_free_export_number(directory);
        const std::string filename = prefix + "_" + std::to_string(*_export_base + _count);
        FileStorage::TXT_sweeps_save(filename, directory, grid, amplitude, phase);
        _export_failure_reported = false;
    } catch (const std::exception& e) {
        ++_write_failures;
        _last_failure = e.what();
        if (!_export_failure_reported)
            Logger::report_warning(std::string("Warning: cannot write the sweep file, ") +
                                   "later sweeps will be tried again: " + e.what());
        _export_failure_reported = true;
    }
}

// Gives one more than the highest number in use and does not fill gaps: files numbered 1, 2 and 7
// give 8. A folder that does not exist yet gives 0.
long MeasurementLog::_first_free_export_number(const std::string& directory) const {
    namespace fs = std::filesystem;
    const std::string prefix =
        std::string(Constants::csv_sweeps_filename) + "_" + _overtone_name + "_";
    const std::string suffix = std::string(".") + Constants::txt_extension;
    long next = 0;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) return 0;
    // The error_code forms do not throw on a file system error; the scan ends there and the
    // highest number found so far counts.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must stand between prefix and suffix. This also keeps the lengths
        // in the comparisons and the substr below from wrapping around.
        if (name.size() <= prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 15)
            continue;
        // Directory order is unspecified, so the maximum is kept instead of the last number seen.
        next = std::max(next, std::stol(digits) + 1);
    }
    return next;
}
