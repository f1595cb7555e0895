#pragma once
#include "numerics/polynomial.h"

#include <cstddef>
#include <optional>
#include <vector>

// Order of the Savitzky-Golay filter applied to every measurement sweep.
inline constexpr int kSweepFilterOrder = 3;
// Fraction of the peak value (of the corrected curve in dB itself, not a level 3 dB down)
// that bounds the band whose width gives Q.
inline constexpr double kHalfPowerFraction = 0.707;

// Result of the half-power bandwidth finder on a curve.
struct PeakParameters {
    std::size_t index = 0;   // first index of the maximum
    double peak = 0.0;       // the maximum
    double bandwidth = 0.0;  // |trailing - leading| crossing, Hz
    std::size_t left = 0;    // where the left walk stopped
    std::size_t right = 0;   // where the right walk stopped
    double Q = 0.0;          // freq[index] / bandwidth
    bool left_cut = false;   // the left walk reached the first sample
    bool right_cut = false;  // the right walk reached the last sample
};

// The finder on materialised arrays: the peak is the first index of the maximum (a NaN
// counts as the maximum where it first occurs, so NaN data give NaN results); the walks
// start at the peak and stop at the first sample not above percent * peak, or at an end,
// which sets the cut-off flag and extrapolates the crossing from the two outermost
// samples. nullopt when a crossing would need a neighbour that does not exist (the peak
// on the last sample, or on the first, with the threshold not below the maximum; or
// fewer than two samples): the sweep is then abandoned. Throws std::invalid_argument when
// the arrays differ in length.
std::optional<PeakParameters> parameters_finder(const std::vector<double>& freq,
                                                const std::vector<double>& signal, double percent);

// What one measurement sweep yields.
struct SweepResult {
    std::vector<double> filtered;  // baseline-corrected, SG-filtered amplitude at the grid
    double resonance = 0.0;        // frequency-axis value at the peak, Hz
    double dissipation = 0.0;      // 1 / Q
    bool left_cut = false;
    bool right_cut = false;
};

// The steps after the filter: smoothing spline of `filtered` against the sample index,
// oversampling at spline_points positions, frequency axis from readFREQ.front() to
// readFREQ.back(), half-power finder at 0.707; `filtered` is handed back in the result.
// Same failures as process_sweep below (apart from the filter's).
std::optional<SweepResult> process_filtered_sweep(std::vector<double> filtered,
                                                  const std::vector<double>& readFREQ,
                                                  std::size_t spline_points, double spline_factor);

// Baseline at the grid, correction, Savitzky-Golay (order 3), smoothing spline against
// the sample index, oversampling at spline_points positions, frequency axis, half-power
// finder at 0.707. The oversampled curve (SplineSampler) and the frequency axis (EvenGrid
// from readFREQ.front() to readFREQ.back()) are never materialised, yet the result is
// exactly what parameters_finder gives on SplineSampler::materialise() and that axis: a
// bounded search finds the first maximum (SplineSampler::first_maximum), and the walks
// then compute only the samples they step on. Memory does not grow with spline_points.
// Throws SavitzkyGolayError for bad windows (or a sweep shorter than the window),
// std::invalid_argument when readFREQ and Xm differ in length or there are fewer than four
// samples; returns nullopt when the finder abandons the sweep (the filtered array is then
// lost too: nothing of the sweep is published).
std::optional<SweepResult> process_sweep(const Polynomial& baseline,
                                         const std::vector<double>& readFREQ,
                                         const std::vector<double>& Xm, int sg_window,
                                         std::size_t spline_points, double spline_factor);
