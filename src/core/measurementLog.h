#pragma once
#include "processors/channels.h"

#include <optional>
#include <string>
#include <vector>

// The files a measurement keeps of its samples: one row of the measurement log per
// sample and, with sweep export on, one sweep file per sample holding that sample's own
// sweep. Rows carry the time since the relative clock started, which is at the first
// sample whose temperature is a number.
//
// A failed write never stops the caller: it is reported once (again only after a write
// has succeeded in between), and every later sample is tried afresh.
class MeasurementLog {
  public:
    // `overtone_name` names the log and the sweep directory; `grid` is the first column of
    // every sweep file.
    MeasurementLog(std::string overtone_name, bool export_sweeps, std::vector<double> grid);

    void store(const Sample& sample, const SweepArray& amplitude, const SweepArray& phase);

    // Samples stored so far (the sweep export counter), whether export is on or not.
    long stored() const { return _count; }

  private:
    std::string _overtone_name;
    bool _export;
    std::vector<double> _grid;
    long _count = 0;
    std::optional<double> _clock_start;  // seconds since 1970, once started
    // The first free number of the sweep files: files of an earlier run on the same
    // resonance in this program run are kept, never overwritten.
    std::optional<long> _export_base;
    bool _row_failure_reported = false;
    bool _export_failure_reported = false;

    void _write_row(const Sample& sample);
    void _write_sweep(const SweepArray& amplitude, const SweepArray& phase);
    long _first_free_export_number(const std::string& directory) const;
};
