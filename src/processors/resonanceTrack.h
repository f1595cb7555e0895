#pragma once
#include "common/constants.h"
#include "common/ringBuffer.h"
#include "numerics/polynomial.h"
#include "numerics/sweepProcessing.h"
#include "processors/channels.h"
#include "processors/sweepPlan.h"
#include "processors/sweepWindow.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One tracked resonance of a measurement: its plan, the band of its next sweep
// (SweepWindow) and the running means of its last `average` results. Processing a sweep
// (`process`) depends on nothing but the sweep and the band it was made on, so sweeps may
// be processed anywhere and in any order; only `add` and `missed`, which feed the means and
// move the band, must see the sweeps of the resonance in the order they were taken.
class ResonanceTrack {
  public:
    // `following`: the limits of a band that follows the resonance; nullopt sweeps the
    // plan's band throughout.
    explicit ResonanceTrack(SweepPlan plan, std::size_t average = Constants::environment,
                            std::optional<SweepLimits> following = std::nullopt);

    const SweepPlan& plan() const { return _plan; }
    std::size_t average() const { return _average; }
    // The band of the next sweep: the plan's with its smoothing, over the window's band.
    const SweepPlan& band() const { return _window.band(); }
    bool following() const { return _window.following(); }
    // Why the resonance is left out of the model's values, once the window gave it up.
    const std::optional<std::string>& left_out() const { return _window.left_out(); }

    // Baseline correction, filter, spline and half-power finder of one sweep's amplitude,
    // swept over `band` (the next band when none is given). nullopt when the finder
    // abandons the sweep; throws when the filter refuses its window.
    std::optional<SweepResult> process(const Polynomial& baseline,
                                       const SweepArray& amplitude) const;
    std::optional<SweepResult> process(const Polynomial& baseline, const SweepPlan& band,
                                       const SweepArray& amplitude) const;

    // Adds one processed sweep, the `sweep_index`-th exchange of this resonance (from 0,
    // failed exchanges counted), taken at `timestamp` over `band` (the next band when none
    // is given), with the converted readings it was processed from (`amplitude` in dB and
    // `phase` in degrees at the band's grid), to which the model of the crystal's
    // resonance is fitted here: the first sweep that allows it identifies the run-constant
    // circuit, every sweep then fits f_s, R and the gain, and the window places the next
    // band. From the end of the warm-up (the first `average` exchanges) on, the sample of
    // the means of the last `average` values.
    std::optional<Sample> add(const SweepResult& result, const SweepArray& amplitude,
                              const SweepArray& phase, double temperature, long sweep_index,
                              std::int64_t timestamp);
    std::optional<Sample> add(const SweepResult& result, const SweepPlan& band,
                              const SweepArray& amplitude, const SweepArray& phase,
                              double temperature, long sweep_index, std::int64_t timestamp);
    // A whole sweep over `band` that the processing gave up: the window counts it as a
    // sweep without a fit. True when the window has just given the resonance up.
    bool missed(const SweepPlan& band);
    // True once, after the add() or missed() in which the window gave the resonance up.
    bool take_left_out_notice();

    // The identified circuit; nullopt until a sweep has allowed it.
    const std::optional<ResonanceCircuit>& circuit() const { return _circuit; }

  private:
    SweepPlan _plan;
    std::size_t _average;
    SweepWindow _window;
    bool _left_out_notice = false;
    RingBuffer _frequency_history;
    RingBuffer _dissipation_history;
    RingBuffer _temperature_history;
    RingBuffer _series_history;
    RingBuffer _bandwidth_history;
    RingBuffer _model_dissipation_history;
    RingBuffer _residual_history;
    std::optional<ResonanceCircuit> _circuit;
    // Identification is tried on a few sweeps of one band; a new band may try again.
    int _identification_attempts = 0;
    SweepPlan _identification_band;
    ResonanceFit _identification_failure;
    long _added = 0;  // sweeps added so far
    // The latest sweep without a model fit (its position among the added sweeps) and why.
    long _last_unfitted = -1;
    std::string _unfitted_reason;

    double _mean(const RingBuffer& history) const;
    ResonanceFit _fit(const SweepPlan& band, const SweepArray& amplitude, const SweepArray& phase);
};
