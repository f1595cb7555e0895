#pragma once
#include "numerics/polynomial.h"

#include <cstddef>
#include <optional>
#include <vector>

// Result of the half-power bandwidth finder on a curve.
struct PeakParameters {
    std::size_t index = 0;     // first index of the maximum
    double peak = 0.0;         // the maximum
    double bandwidth = 0.0;    // |trailing - leading| crossing, Hz
    std::size_t left = 0;      // where the left walk stopped
    std::size_t right = 0;     // where the right walk stopped
    double Q = 0.0;            // freq[index] / bandwidth
    bool left_cut = false;     // the left walk reached the first sample
    bool right_cut = false;    // the right walk reached the last sample
};

// The finder on materialised arrays. nullopt when a crossing would need a neighbour that
// does not exist (the peak on the last sample, or on the first with the threshold not
// below the maximum): the sweep is then abandoned.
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

// Baseline at the grid, correction, Savitzky-Golay (order 3), smoothing spline against
// the sample index, oversampling at spline_points positions, frequency axis, half-power
// finder at 0.707. The oversampled curve and the frequency axis are never materialised.
// Throws SavitzkyGolayError for bad windows; returns nullopt when the finder abandons the
// sweep (the filtered array is then lost too: nothing of the sweep is published).
std::optional<SweepResult> process_sweep(const Polynomial& baseline,
                                         const std::vector<double>& readFREQ,
                                         const std::vector<double>& Xm, int sg_window,
                                         std::size_t spline_points, double spline_factor);
