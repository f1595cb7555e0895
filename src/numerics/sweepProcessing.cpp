/*
 * Turns one measured sweep into a resonance and a dissipation: subtract the baseline, filter, fit
 * a spline, oversample it and measure the width of the peak. The width measurement is a template
 * over a curve offering size, value and freq, so stored arrays and samples computed on demand pass
 * through identical arithmetic. Its callers find the first maximum beforehand, because the finder
 * only walks outwards from it. Bad input lengths throw, while a peak without usable crossings
 * comes back as an empty optional.
 */
#include "numerics/sweepProcessing.h"

#include "numerics/evenGrid.h"
#include "numerics/firstMaximum.h"
#include "numerics/savitzkyGolay.h"
#include "numerics/smoothingSpline.h"
#include "numerics/splineSampler.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// A curve the finder reads through value(i) and freq(i): stored arrays...
class StoredCurve {
  public:
    StoredCurve(const std::vector<double>& freq, const std::vector<double>& signal)
        : freq_(freq), signal_(signal) {}
    std::size_t size() const { return signal_.size(); }
    double value(std::size_t i) { return signal_[i]; }
    double freq(std::size_t i) const { return freq_[i]; }

  private:
    // Both vectors are borrowed and must outlive the curve.
    const std::vector<double>& freq_;
    const std::vector<double>& signal_;
};

// ... or samples computed where they are read.
class StreamedCurve {
  public:
    StreamedCurve(const SplineSampler& sampler, const EvenGrid& axis)
        : sampler_(sampler), axis_(axis) {}
    std::size_t size() const { return sampler_.size(); }
    // Not const: each read leaves the cursor on the piece it used, which keeps the walks cheap.
    double value(std::size_t i) { return sampler_.value(i, cursor_); }
    double freq(std::size_t i) const { return axis_[i]; }

  private:
    const SplineSampler& sampler_;
    const EvenGrid& axis_;
    // The first read moves from piece 0 to the piece at the peak; the walks then go on from there.
    std::size_t cursor_ = 0;
};

// The walks and crossings of the half-power finder, from a known first maximum.
template <class Curve>
std::optional<PeakParameters> half_power(Curve& curve, const FirstMaximum& top, double percent) {
    const std::size_t n = curve.size();
    if (n == 0) return std::nullopt;
    PeakParameters r;
    r.index = top.index;
    r.peak = top.value;
    // A peak of 10 with percent 0.707 gives 7.07. A peak of -10 gives -7.07, which lies above the
    // peak, so both walks stay on it.
    const double t = percent * r.peak;

    std::size_t i = r.index;
    while (curve.value(i) > t) {
        // Tested before the decrement, since the unsigned index would wrap below zero.
        if (i < 1) {
            r.left_cut = true;
            break;
        }
        --i;
    }
    std::size_t j = r.index;
    while (curve.value(j) > t) {
        if (j >= n - 1) {
            r.right_cut = true;
            break;
        }
        ++j;
    }
    // With the threshold not below the peak neither walk moves, and a peak on an end then
    // has no sample on the side the crossing line needs.
    if (i + 1 >= n || j < 1) return std::nullopt;
    r.left = i;
    r.right = j;

    // The line through samples i and i + 1 is solved for the threshold. With 6 at 100 Hz, 8 at 101
    // Hz and t = 7.07, the slope is 2, the intercept -194 and the crossing 100.535 Hz.
    const double fi = curve.freq(i);
    const double fi1 = curve.freq(i + 1);
    const double si = curve.value(i);
    const double si1 = curve.value(i + 1);
    const double a_lead = (si1 - si) / (fi1 - fi);
    const double c_lead = si - fi * a_lead;
    const double leading = (t - c_lead) / a_lead;

    const double fj0 = curve.freq(j - 1);
    const double fj = curve.freq(j);
    const double sj0 = curve.value(j - 1);
    const double sj = curve.value(j);
    const double a_trail = (sj0 - sj) / (fj0 - fj);
    const double c_trail = sj - fj * a_trail;
    const double trailing = (t - c_trail) / a_trail;

    // The absolute value keeps the width positive when the frequencies run downwards.
    r.bandwidth = std::fabs(trailing - leading);
    r.Q = curve.freq(r.index) / r.bandwidth;
    return r;
}

}  // namespace

std::optional<PeakParameters> parameters_finder(const std::vector<double>& freq,
                                                const std::vector<double>& signal, double percent) {
    if (freq.size() != signal.size()) {
        throw std::invalid_argument("parameters_finder: freq and signal differ in length");
    }
    FirstMaximum top;
    for (std::size_t i = 0; i < signal.size(); ++i) top.offer(i, signal[i]);
    StoredCurve curve(freq, signal);
    return half_power(curve, top, percent);
}

std::optional<SweepResult> process_filtered_sweep(std::vector<double> filtered,
                                                  const std::vector<double>& readFREQ,
                                                  std::size_t spline_points, double spline_factor) {
    const std::size_t n = filtered.size();
    if (readFREQ.size() != n) {
        throw std::invalid_argument(
            "process_filtered_sweep: readFREQ and filtered differ in length");
    }
    // The spline runs over the sample index, not the frequency.
    std::vector<double> index(n);
    for (std::size_t i = 0; i < n; ++i) index[i] = static_cast<double>(i);
    // The fit throws below four points, so front() and back() further down are not reached with an
    // empty vector.
    const SmoothingSpline spline = SmoothingSpline::fit(index, filtered, spline_factor);
    const SplineSampler sampler(spline, spline_points);

    const FirstMaximum top = sampler.first_maximum();
    // Same count as the sampler, so index i means the same place in both; inner values of readFREQ
    // play no part here. With 5 readings and 9 points, i = 3 is sample index 1.5 and 3/8 of the
    // way along the axis.
    const EvenGrid axis(readFREQ.front(), readFREQ.back(), spline_points);
    StreamedCurve curve(sampler, axis);
    const std::optional<PeakParameters> peak = half_power(curve, top, kHalfPowerFraction);
    if (!peak) return std::nullopt;

    SweepResult result;
    result.filtered = std::move(filtered);
    result.resonance = axis[peak->index];
    result.dissipation = 1.0 / peak->Q;
    result.left_cut = peak->left_cut;
    result.right_cut = peak->right_cut;
    return result;
}

std::optional<SweepResult> process_sweep(const Polynomial& baseline,
                                         const std::vector<double>& readFREQ,
                                         const std::vector<double>& Xm, int sg_window,
                                         std::size_t spline_points, double spline_factor) {
    // Checked before the loop, which indexes readFREQ by the length of Xm.
    if (readFREQ.size() != Xm.size()) {
        throw std::invalid_argument("process_sweep: readFREQ and Xm differ in length");
    }
    std::vector<double> corrected(Xm.size());
    for (std::size_t i = 0; i < Xm.size(); ++i) corrected[i] = Xm[i] - baseline(readFREQ[i]);
    return process_filtered_sweep(savitzky_golay(corrected, sg_window, kSweepFilterOrder), readFREQ,
                                  spline_points, spline_factor);
}
