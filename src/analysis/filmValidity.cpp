/*
 * Judges whether measured harmonic shifts fit a thin rigid film, and sets them against the shifts
 * calculated for a liquid. assess() folds the shifts into three criteria and a largest shift, then
 * flags each criterion above its limit; verdict() turns the stored flags and values into one line
 * of text. It does not judge again, so it needs the same limits that assess() was given. A NaN is
 * carried into the criterion it touches, where the comparison with the limit is false and no flag
 * is set.
 */
#include "analysis/filmValidity.h"

#include <cmath>
#include <cstdio>

namespace {

// The larger of two criteria values, where a NaN wins: a criterion over several harmonics
// is unknown as soon as one of them is.
double worse(double a, double b) {
    // Tested explicitly because a > b is false for a NaN, so a NaN in a would otherwise be
    // replaced by b.
    if (std::isnan(a) || std::isnan(b)) return std::nan("");
    return a > b ? a : b;
}

double normalised(const OvertoneShift& s) {
    return s.frequency_shift_hz / s.harmonic;
}

double bandwidth_ratio(const OvertoneShift& s) {
    const double loss = std::fabs(s.half_bandwidth_shift_hz);
    const double shift = std::fabs(s.frequency_shift_hz);
    // Nothing changed: nothing to judge, and 0/0 would hide the other harmonics.
    if (loss == 0.0 && shift == 0.0) return 0.0;
    // A loss without a frequency shift gives infinity, which exceeds any finite limit; 2 Hz over
    // 50 Hz gives 0.04.
    return loss / shift;
}

// "0.98", "35.4": three significant digits are all a verdict needs.
std::string short_number(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", value);
    return buf;
}

double overtone_spread(const std::vector<OvertoneShift>& shifts) {
    // front() needs at least one shift; assess() returns before this call when there are none.
    double low = normalised(shifts.front()), high = low, sum = 0.0;
    for (const OvertoneShift& s : shifts) {
        const double v = normalised(s);
        // A NaN after the first shift would slip past both comparisons below, and with low still
        // equal to high the result would be 0 instead of NaN.
        if (std::isnan(v)) return v;
        low = v < low ? v : low;
        high = v > high ? v : high;
        sum += v;
    }
    // Equal values leave before the division, which would be 0/0 if all of them were zero.
    if (high == low) return 0.0;
    // Normalised shifts of -48, -50 and -52 Hz span 4 Hz around a mean of -50 Hz, a spread of
    // 0.08.
    return (high - low) / std::fabs(sum / double(shifts.size()));
}

}  // namespace

ValidityReport FilmValidity::assess(double fundamental_hz, const std::vector<OvertoneShift>& shifts,
                                    const ValidityLimits& limits) {
    ValidityReport report;
    if (shifts.empty()) return report;
    for (const OvertoneShift& s : shifts) {
        report.bandwidth_ratio = worse(report.bandwidth_ratio, bandwidth_ratio(s));
        report.shift_of_fundamental =
            worse(report.shift_of_fundamental, std::fabs(normalised(s)) / fundamental_hz);
        report.largest_shift_hz = worse(report.largest_shift_hz, std::fabs(normalised(s)));
    }
    report.overtone_spread = overtone_spread(shifts);
    report.bandwidth_ratio_exceeded = report.bandwidth_ratio > limits.bandwidth_ratio;
    report.overtones_disagree = report.overtone_spread > limits.overtone_spread;
    report.shift_too_large = report.shift_of_fundamental > limits.shift_of_fundamental;
    return report;
}

std::vector<LiquidDeviation> FilmValidity::against_liquid(const std::vector<OvertoneShift>& shifts,
                                                          const KanazawaGordon& liquid) {
    std::vector<LiquidDeviation> deviations;
    deviations.reserve(shifts.size());
    for (const OvertoneShift& s : shifts) {
        const double f = liquid.frequency_shift(s.harmonic);
        const double d = liquid.dissipation_shift(s.harmonic);
        // A measured -1300 Hz against a calculated -1237 Hz gives a difference of -63 Hz and a
        // ratio of about 1.05.
        deviations.push_back({s.harmonic, s.frequency_shift_hz - f, s.frequency_shift_hz / f,
                              s.dissipation_shift - d, s.dissipation_shift / d});
    }
    return deviations;
}

std::string ValidityReport::verdict(const ValidityLimits& limits) const {
    // Comes before the flags because tiny shifts can set them: 1 Hz of bandwidth over 2 Hz of
    // frequency is already a ratio of 0.5.
    if (largest_shift_hz < limits.smallest_judged_shift_hz) return "shift too small to judge";
    if (sauerbrey_applies()) return "Sauerbrey applies";
    std::string reasons;
    const auto add = [&reasons](const std::string& reason) {
        reasons += (reasons.empty() ? "" : "; ") + reason;
    };
    if (bandwidth_ratio_exceeded)
        add("bandwidth shift over frequency shift " + short_number(bandwidth_ratio) + " above " +
            short_number(limits.bandwidth_ratio));
    if (overtones_disagree)
        add("overtones disagree by " + short_number(overtone_spread * 100) + " % above " +
            short_number(limits.overtone_spread * 100) + " %");
    if (shift_too_large)
        add("shift " + short_number(shift_of_fundamental * 100) + " % of f0 above " +
            short_number(limits.shift_of_fundamental * 100) + " %");
    return "Sauerbrey does not apply: " + reasons;
}
