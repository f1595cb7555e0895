#pragma once
#include "numerics/resonanceFit.h"
#include "processors/sweepPlan.h"

#include <optional>
#include <string>

// The frequencies a sweep may cover: those the calibration swept (its baseline is fitted
// there and means nothing beyond), which are the device's own range.
struct SweepLimits {
    double lowest_hz = 0.0;
    double highest_hz = 0.0;
};

// The band a tracked resonance is swept over next. A fixed window always sweeps the
// overtone table's band. A following window (runs of several overtones) starts there and,
// once a sweep's resonance fit has the resonance, sweeps a band of the same number of
// points centred on the fitted series resonance f_n and `loaded_widths` half widths of the
// curve the detector sees wide, so that the resonance is resolved alike on every overtone
// and a shift of many widths stays in the band:
//
// * whole-hertz start and step, so that the device (which steps in whole hertz) sweeps
//   exactly the grid the processing assumes, and inside the limits;
// * hysteresis: the band moves only when f_n has left its middle quarter or the width it
//   should have differs from its own by more than half, so it does not jitter with noise;
// * a sweep without a usable fit keeps the band; after `failures_before_table` of them in
//   a row the table band is swept again, which holds any resonance the table's crystal has;
// * a band whose step is wider than the resonance (the fit says so) is narrowed tenfold
//   around the sweep's amplitude peak, down to steps of 1 Hz;
// * a resonance that is not resolved even at 1 Hz steps, or that no sweep resolved after
//   the table band was swept again twice, is given up (`left_out`), and its table band is
//   swept from then on.
//
// It decides from the band each sweep was actually made on, so a re-analysis that reads
// the bands from the recording follows the run's decisions exactly.
class SweepWindow {
  public:
    static constexpr double loaded_widths = 24.0;
    static constexpr int failures_before_table = 3;
    static constexpr double finest_step_hz = 1.0;

    // `following`: the limits of a following window; nullopt keeps the table band.
    SweepWindow(SweepPlan table, std::optional<SweepLimits> following);

    const SweepPlan& band() const { return _band; }
    const SweepPlan& table() const { return _table; }
    bool following() const { return _limits.has_value(); }

    // After a whole sweep made on `swept`: its fit (nullptr: the processing gave the sweep
    // up, so nothing was fitted) and the amplitude peak the processing found. True when
    // the resonance has just been given up.
    bool update(const SweepPlan& swept, const ResonanceFit* fit, std::optional<double> peak_hz);

    // Why the resonance cannot be resolved, once it has been given up.
    const std::optional<std::string>& left_out() const { return _left_out; }

  private:
    SweepPlan _table;
    std::optional<SweepLimits> _limits;
    SweepPlan _band;
    int _failures = 0;       // sweeps in a row without a usable fit
    int _table_returns = 0;  // returns to the table band since the last usable fit
    std::string _last_failure;
    std::optional<std::string> _left_out;

    // The band of `step` hertz per point centred on `centre_hz`, inside the limits.
    SweepPlan _placed(double centre_hz, double step_hz) const;
};
