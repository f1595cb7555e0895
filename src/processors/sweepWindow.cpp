/*
 * Decides after each sweep which band the next one covers. update sorts the result into a usable
 * fit, an unresolved resonance or a failure, and _placed turns a centre and step into a
 * whole-hertz band within the limits. The two counters span calls: one leads back to the table
 * band, the other to giving up.
 */
#include "processors/sweepWindow.h"

#include "common/numberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// Sweeps of the table band, each followed by sweeps that did not resolve the resonance,
// after which it is given up.
constexpr int table_returns_before_giving_up = 2;
// The band is narrowed this much when its step is wider than the resonance.
constexpr double narrowing = 10.0;

double middle(const SweepPlan& band) {
    return 0.5 * (band.startF + band.stopF);
}

}  // namespace

SweepWindow::SweepWindow(SweepPlan table, std::optional<SweepLimits> following)
    : _table(std::move(table)), _limits(following), _band(_table) {}

// Reads _limits unchecked, so it may be called only for a following window.
SweepPlan SweepWindow::_placed(double centre_hz, double step_hz) const {
    const double intervals = static_cast<double>(_table.readFREQ.size()) - 1;
    const double lowest = std::ceil(_limits->lowest_hz);
    const double highest = std::floor(_limits->highest_hz);
    // No wider than the limits allow.
    const double widest = std::max(finest_step_hz, std::floor((highest - lowest) / intervals));
    const double step = std::min(widest, std::max(finest_step_hz, std::round(step_hz)));
    const double width = step * intervals;
    double start = std::round(centre_hz - 0.5 * width);
    // The band is shifted, not shortened, at a limit, which keeps its step and number of points.
    // The lower limit is applied last and wins.
    if (start + width > highest) start = highest - width;
    if (start < lowest) start = lowest;
    return _table.with_band(start, start + width);
}

bool SweepWindow::update(const SweepPlan& swept, const ResonanceFit* fit,
                         std::optional<double> peak_hz) {
    if (!_limits || _left_out) return false;
    const double intervals = static_cast<double>(swept.readFREQ.size()) - 1;
    if (fit && fit->ok()) {
        _failures = 0;
        _table_returns = 0;
        // The detector sees the crystal's curve widened by the path: (1 + r) / r.
        const double r = fit->resistance;
        const double loaded = fit->half_bandwidth_hz * (1 + r) / r;
        // With r = 1 a half width of 100 Hz is seen as 200 Hz, so 501 points want 24 * 200 / 500 =
        // 9.6 Hz steps. These round to 10, and a sweep made at 16 Hz has a ratio of 1.6 and is
        // placed anew.
        const double ideal = std::max(finest_step_hz, loaded_widths * loaded / intervals);
        const double width = swept.stopF - swept.startF;
        const bool off_centre = std::fabs(fit->series_hz - middle(swept)) > width / 8;
        const double ratio = swept.fStep / std::max(finest_step_hz, std::round(ideal));
        const bool misfit = ratio > 1.5 || ratio < 1 / 1.5;
        // The table band is left at the first usable fit, even when it is centred and its step
        // suits.
        _band = swept.same_band(_table) || off_centre || misfit ? _placed(fit->series_hz, ideal)
                                                                : swept;
        return false;
    }
    if (fit && fit->status == ResonanceFitStatus::unresolved) {
        _failures = 0;
        // Steps of 16 Hz go to 2 and then 1 Hz; still unresolved there, the resonance is given up.
        if (swept.fStep <= finest_step_hz) {
            _left_out = "the resonance is narrower than a sweep of " +
                        NumberFormat::round_trip(finest_step_hz) + " Hz steps resolves";
            _band = _table;
            return true;
        }
        _band = _placed(peak_hz.value_or(middle(swept)), swept.fStep / narrowing);
        return false;
    }
    if (fit) _last_failure = fit->reason;
    // The third failure in a row returns to the table band and the count restarts, so six in a row
    // give up the resonance.
    if (++_failures < failures_before_table) {
        _band = swept;
        return false;
    }
    _failures = 0;
    _band = _table;
    if (++_table_returns < table_returns_before_giving_up) return false;
    _left_out = "no sweep resolved the resonance" +
                (_last_failure.empty() ? std::string() : " (" + _last_failure + ")");
    return true;
}
