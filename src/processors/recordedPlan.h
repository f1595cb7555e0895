#pragma once
#include "analysis/baselineStability.h"
#include "analysis/physicsSettings.h"
#include "link/exchangeRecorder.h"
#include "link/sessionManifest.h"
#include "processors/resonanceTrack.h"
#include "processors/sweepExchange.h"

#include <cstddef>
#include <optional>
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

// The sweep a measurement exchange gave, from its recorded reply bytes and stamp: what
// SweepExchange::run returned for it. A reply without its terminator is a failed exchange
// (the wait ended short of it), unless its bytes were not UTF-8, which ends the wait early
// and fails the conversion.
ConvertedSweep converted(const std::string& reply_bytes, std::size_t samples,
                         std::int64_t timestamp);

// What a measurement run tells its recorders as it starts: the current calibration files
// (copied by a recording), crystal type from the peak count, the program's start stamp.
RunDescription measurement(const std::vector<SweepPlan>& plans, std::size_t average,
                           const std::string& port, const std::vector<double>& peaks);
// A calibration reads no calibration files; `crystal_type` is the one asked for.
RunDescription calibration(const std::string& port, const std::string& crystal_type);

// The physical constants as a manifest keeps them, and back, value for value.
RecordedPhysics physics_of(const PhysicsSettings& physics);
PhysicsSettings physics_from(const RecordedPhysics& recorded);
// The stability settings likewise; a recording without them had the defaults.
RecordedStability stability_of(const StabilitySettings& stability);
StabilitySettings stability_from(const std::optional<RecordedStability>& recorded);

}  // namespace RecordedPlan
