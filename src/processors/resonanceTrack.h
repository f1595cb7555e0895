#pragma once
#include "common/constants.h"
#include "common/ringBuffer.h"
#include "numerics/polynomial.h"
#include "numerics/sweepProcessing.h"
#include "processors/channels.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a measurement sweeps around one resonance, and how it smooths a sweep.
struct SweepPlan {
    std::string overtone_name;     // "fundamental", "3th Overtone", ...
    double overtone_value = 0.0;   // peak frequency, Hz
    int harmonic = 1;              // n of the swept resonance
    double fundamental_hz = 0.0;   // f0: the calibration's first peak
    double startF = 0.0;           // first frequency of the sweep, Hz
    double stopF = 0.0;            // last frequency of the sweep, Hz
    double fStep = 0.0;            // Hz
    std::vector<double> readFREQ;  // the sweep's grid, Hz
    int SG_window = 0;
    std::int64_t Spline_points = 0;  // a 1 Hz grid over the band
    double Spline_factor = 0.0;

    // The plan of row `index` of the peak-frequency file `peaks` for sweeps of `samples`
    // points. std::out_of_range when the table has no window for that row.
    static SweepPlan for_resonance(const std::vector<double>& peaks, int index, int samples);
    // The command that asks the device for one sweep of this plan.
    std::string command() const;
};

// One tracked resonance of a measurement: its plan and the running means of its last
// `average` results. Processing a sweep (`process`) depends on nothing but the sweep, so
// sweeps may be processed anywhere and in any order; only `add`, which feeds the means,
// must see the sweeps of the resonance in the order they were taken.
class ResonanceTrack {
  public:
    explicit ResonanceTrack(SweepPlan plan, std::size_t average = Constants::environment);

    const SweepPlan& plan() const { return _plan; }
    std::size_t average() const { return _average; }

    // Baseline correction, filter, spline and half-power finder of one sweep's amplitude.
    // nullopt when the finder abandons the sweep; throws when the filter refuses its window.
    std::optional<SweepResult> process(const Polynomial& baseline,
                                       const SweepArray& amplitude) const;

    // Adds one processed sweep, the `sweep_index`-th exchange of this resonance (from 0,
    // failed exchanges counted), taken at `timestamp`, with the converted readings it was
    // processed from (`amplitude` in dB and `phase` in degrees at the plan's grid), to which
    // the model of the crystal's resonance is fitted here: the first sweep that allows it
    // identifies the run-constant circuit, every sweep then fits f_s, R and the gain. From
    // the end of the warm-up (the first `average` exchanges) on, the sample of the means of
    // the last `average` values.
    std::optional<Sample> add(const SweepResult& result, const SweepArray& amplitude,
                              const SweepArray& phase, double temperature, long sweep_index,
                              std::int64_t timestamp);

    // The identified circuit; nullopt until a sweep has allowed it.
    const std::optional<ResonanceCircuit>& circuit() const { return _circuit; }

  private:
    SweepPlan _plan;
    std::size_t _average;
    RingBuffer _frequency_history;
    RingBuffer _dissipation_history;
    RingBuffer _temperature_history;
    RingBuffer _series_history;
    RingBuffer _bandwidth_history;
    RingBuffer _model_dissipation_history;
    RingBuffer _residual_history;
    std::optional<ResonanceCircuit> _circuit;
    int _identification_attempts = 0;
    std::string _identification_failure;
    long _added = 0;  // sweeps added so far
    // The latest sweep without a model fit (its position among the added sweeps) and why.
    long _last_unfitted = -1;
    std::string _unfitted_reason;

    double _mean(const RingBuffer& history) const;
    ResonanceFit _fit(const SweepArray& amplitude, const SweepArray& phase);
};
