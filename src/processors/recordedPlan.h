#pragma once
#include "link/exchangeRecorder.h"
#include "link/sessionManifest.h"
#include "processors/resonanceTrack.h"

#include <cstddef>
#include <string>
#include <vector>

// The plans of a run as a recording's manifest keeps them, and back: a plan made from its
// settings sweeps and smooths exactly as the plan they were taken from.
namespace RecordedPlan {

// Name, peak, band, step, filter window, spline factor and the sweeps of each mean.
ResonanceSettings settings_of(const SweepPlan& plan, std::size_t average);
// The plan of sweeps of `samples` points that `settings` describe: grid, step and spline
// grid are made from the band as SweepPlan::for_resonance makes them.
SweepPlan plan_of(const ResonanceSettings& settings, int samples);

// What a measurement run tells its recorders as it starts: the current calibration files
// (copied by a recording), crystal type from the peak count, the program's start stamp.
RunDescription measurement(const std::vector<SweepPlan>& plans, std::size_t average,
                           const std::string& port, const std::vector<double>& peaks);
// A calibration reads no calibration files; `crystal_type` is the one asked for.
RunDescription calibration(const std::string& port, const std::string& crystal_type);

}  // namespace RecordedPlan
