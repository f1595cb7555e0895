/*
 * Fits drift lines to each harmonic's recent rows and judges from them how still the baseline is.
 * A row given to add enters sliding fits of f_n / n, D_n and Γ_n, whose slopes and residuals
 * become the hourly drifts and the noise that _judge holds against the limits. _histories and
 * _results run in parallel, so one index addresses both. Old rows leave from the front of each
 * fit, so rows must come in time order.
 */
#include "analysis/baselineStability.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr double seconds_per_hour = 3600.0;

}  // namespace

StabilityLimits StabilityLimits::air() {
    return StabilityLimits{};
}

// Only the drift limits are raised; both noise limits keep the defaults used in air.
StabilityLimits StabilityLimits::liquid() {
    StabilityLimits limits;
    limits.drift_hz_per_h = 1.5;
    limits.drift_d_per_h = 2e-7;
    return limits;
}

StabilityLimits StabilityLimits::for_medium(bool under_liquid) {
    return under_liquid ? liquid() : air();
}

bool StabilityLimits::operator==(const StabilityLimits& o) const {
    return drift_hz_per_h == o.drift_hz_per_h && drift_d_per_h == o.drift_d_per_h &&
           noise_hz == o.noise_hz && noise_d == o.noise_d;
}

const char* verdict_name(StabilityVerdict verdict) {
    switch (verdict) {
        case StabilityVerdict::stable:
            return "stable";
        case StabilityVerdict::unstable:
            return "unstable";
        // Leaves for the final return, which also answers for a value outside the enumeration.
        case StabilityVerdict::settling:
            break;
    }
    return "settling";
}

std::optional<DriftCorrection> DriftCorrection::of(const HarmonicStability& s, double t) {
    return of(s.harmonic, s.frequency_line, s.dissipation_line, s.bandwidth_line, s.points,
              s.span_s, t);
}

std::optional<DriftCorrection> DriftCorrection::of(int harmonic, const DriftLine& f,
                                                   const DriftLine& d, const DriftLine& g,
                                                   std::size_t points, double span_s, double t) {
    // One non-finite slope, even that of Γ_n, rejects the whole correction, because it would spoil
    // the shifts it is subtracted from. The standard errors are passed on unchecked.
    if (!std::isfinite(f.slope) || !std::isfinite(d.slope) || !std::isfinite(g.slope))
        return std::nullopt;
    DriftCorrection c;
    c.harmonic = harmonic;
    c.reference_t = t;
    c.slope_hz_per_s = f.slope;
    c.slope_se_hz_per_s = f.slope_se;
    c.slope_d_per_s = d.slope;
    c.slope_d_se_per_s = d.slope_se;
    c.slope_gamma_hz_per_s = g.slope;
    c.slope_gamma_se_hz_per_s = g.slope_se;
    c.points = points;
    c.span_s = span_s;
    return c;
}

BaselineStability::BaselineStability(StabilitySettings settings, StabilityLimits limits)
    : _settings(settings), _limits(limits) {
    // NaN fails the comparison. Infinity is refused too: the window would start at minus infinity
    // and no harmonic could leave settling.
    if (!(std::isfinite(settings.window_s) && settings.window_s > 0.0))
        throw std::invalid_argument("the stability window must be a positive number of seconds");
}

std::vector<HarmonicStability> BaselineStability::add(
    double time_s, const std::vector<OvertoneReading>& readings) {
    std::vector<HarmonicStability> changes;
    std::vector<OvertoneReading> sorted = readings;
    std::sort(sorted.begin(), sorted.end(), [](const OvertoneReading& a, const OvertoneReading& b) {
        return a.harmonic < b.harmonic;
    });
    for (const OvertoneReading& r : sorted) {
        // A skipped reading creates no history, and a known harmonic keeps its rows and verdict
        // until a finite one arrives.
        if (!std::isfinite(r.frequency_hz) || !std::isfinite(r.dissipation)) continue;
        auto at =
            std::lower_bound(_histories.begin(), _histories.end(), r.harmonic,
                             [](const History& h, int harmonic) { return h.harmonic < harmonic; });
        // Taken before the insertions below, which can invalidate the iterator; inserting at this
        // index in both vectors keeps them aligned.
        const std::size_t index = static_cast<std::size_t>(at - _histories.begin());
        if (at == _histories.end() || at->harmonic != r.harmonic) {
            History fresh;
            fresh.harmonic = r.harmonic;
            fresh.first_t = time_s;
            _histories.insert(at, std::move(fresh));
            HarmonicStability result;
            result.harmonic = r.harmonic;
            _results.insert(_results.begin() + static_cast<std::ptrdiff_t>(index), result);
        }
        History& h = _histories[index];
        const double start = time_s - _settings.window_s;
        h.frequency.add(time_s, r.frequency_hz / r.harmonic);
        h.dissipation.add(time_s, r.dissipation);
        // Γ_n is not judged: a reading without it still counts for f_n and D_n.
        if (std::isfinite(r.half_bandwidth_hz)) h.bandwidth.add(time_s, r.half_bandwidth_hz);
        // A row exactly at the start stays, and so does the one just added, so the frequency fit
        // has a first and a last time.
        h.frequency.drop_before(start);
        h.dissipation.drop_before(start);
        h.bandwidth.drop_before(start);

        HarmonicStability& s = _results[index];
        const StabilityVerdict before = s.verdict;
        s.points = h.frequency.size();
        s.span_s = h.frequency.last_t() - h.frequency.first_t();
        s.frequency_line = h.frequency.line();
        s.dissipation_line = h.dissipation.line();
        s.bandwidth_line = h.bandwidth.empty() ? DriftLine{} : h.bandwidth.line();
        // A slope of 0.0001 Hz/s becomes 0.36 Hz/h, inside the 0.5 allowed in air.
        s.drift_hz_per_h = s.frequency_line.slope * seconds_per_hour;
        s.drift_se_hz_per_h = s.frequency_line.slope_se * seconds_per_hour;
        s.noise_hz = s.frequency_line.residual_sd;
        s.drift_d_per_h = s.dissipation_line.slope * seconds_per_hour;
        s.drift_d_se_per_h = s.dissipation_line.slope_se * seconds_per_hour;
        s.noise_d = s.dissipation_line.residual_sd;
        // first_t outlives the dropped rows: with a 600 s window and a first row at 100 s, judging
        // starts with the first row at 700 s or later.
        s.verdict = _judge(s, h.first_t <= start);
        if (s.verdict != before) changes.push_back(s);
    }
    return changes;
}

StabilityVerdict BaselineStability::_judge(const HarmonicStability& s, bool whole_window) const {
    // Two points leave no scatter about their line, so noise needs three. A gap in the rows can
    // therefore send a judged harmonic back to settling, which add reports as a change.
    if (!whole_window || s.points < 3) return StabilityVerdict::settling;
    // Written so that NaN figures fail: a baseline nobody can measure is not stable.
    const bool within = std::fabs(s.drift_hz_per_h) < _limits.drift_hz_per_h &&
                        std::fabs(s.drift_d_per_h) < _limits.drift_d_per_h &&
                        s.noise_hz < _limits.noise_hz && s.noise_d < _limits.noise_d;
    return within ? StabilityVerdict::stable : StabilityVerdict::unstable;
}
