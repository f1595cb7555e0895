#pragma once
#include "processors/channels.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a measurement log's files go: below `root` (empty: the working directory, which
// is the data directory) in "logged_data/", named after the start stamp `stamp`.
struct MeasurementLogPlace {
    std::string root;
    std::string stamp;
    // Where `root` is a staging directory: the root the files lie below once moved into
    // place, which the console names when a log begins.
    std::optional<std::string> final_root = std::nullopt;
    // The live run's: the working directory and the program's start stamp.
    static MeasurementLogPlace program();
};

// The files a measurement keeps of its samples: one row of the measurement log per
// sample and, with sweep export on, one sweep file per sample holding that sample's own
// sweep. A row's date, time and relative time are its sample's own: the relative clock
// starts at the time stamp of the first sample whose temperature is a number.
//
// A failed write never stops the caller: it is reported once (again only after a write
// has succeeded in between), and every later sample is tried afresh.
class MeasurementLog {
  public:
    // `overtone_name` names the log and the sweep directory; `grid` is the first column of
    // every sweep file.
    MeasurementLog(std::string overtone_name, bool export_sweeps, std::vector<double> grid,
                   MeasurementLogPlace place = MeasurementLogPlace::program());

    // `grid`: the sweep's own frequencies, where its band moves; empty: the log's grid.
    void store(const Sample& sample, const SweepArray& amplitude, const SweepArray& phase,
               const SweepArray& grid = {});

    // Samples stored so far (the sweep export counter), whether export is on or not.
    long stored() const { return _count; }
    // Rows or sweep files that could not be written so far.
    long write_failures() const { return _write_failures; }
    // Why the latest failed write failed; nullopt while none has.
    const std::optional<std::string>& last_failure() const { return _last_failure; }
    // The measurement log's path.
    std::string log_path() const;

  private:
    std::string _overtone_name;
    bool _export;
    std::vector<double> _grid;
    MeasurementLogPlace _place;
    long _write_failures = 0;
    std::optional<std::string> _last_failure;
    long _count = 0;
    std::optional<std::int64_t> _clock_start;  // the time stamp of the clock's first sample
    // The first free number of the sweep files: files of an earlier run on the same
    // resonance in this program run are kept, never overwritten.
    std::optional<long> _export_base;
    bool _row_failure_reported = false;
    bool _export_failure_reported = false;

    void _write_row(const Sample& sample);
    void _write_sweep(const SweepArray& amplitude, const SweepArray& phase, const SweepArray& grid);
    long _first_free_export_number(const std::string& directory) const;
};
