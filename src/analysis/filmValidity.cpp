#include "analysis/filmValidity.h"

#include <cmath>

namespace {

// The larger of two criteria values, where a NaN wins: a criterion over several harmonics
// is unknown as soon as one of them is.
double worse(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::nan("");
    return a > b ? a : b;
}

double normalised(const OvertoneShift& s) {
    return s.frequency_shift_hz / s.harmonic;
}

double dissipation_ratio(const OvertoneShift& s) {
    const double loss = std::fabs(s.dissipation_shift);
    const double shift = std::fabs(normalised(s));
    // Nothing changed: nothing to judge, and 0/0 would hide the other harmonics.
    if (loss == 0.0 && shift == 0.0) return 0.0;
    return loss / shift;
}

double overtone_spread(const std::vector<OvertoneShift>& shifts) {
    double low = normalised(shifts.front()), high = low, sum = 0.0;
    for (const OvertoneShift& s : shifts) {
        const double v = normalised(s);
        if (std::isnan(v)) return v;
        low = v < low ? v : low;
        high = v > high ? v : high;
        sum += v;
    }
    if (high == low) return 0.0;
    return (high - low) / std::fabs(sum / double(shifts.size()));
}

}  // namespace

ValidityReport FilmValidity::assess(double fundamental_hz, const std::vector<OvertoneShift>& shifts,
                                    const ValidityLimits& limits) {
    ValidityReport report;
    if (shifts.empty()) return report;
    for (const OvertoneShift& s : shifts) {
        report.dissipation_ratio_per_hz =
            worse(report.dissipation_ratio_per_hz, dissipation_ratio(s));
        report.shift_of_fundamental =
            worse(report.shift_of_fundamental, std::fabs(normalised(s)) / fundamental_hz);
    }
    report.overtone_spread = overtone_spread(shifts);
    report.dissipation_ratio_exceeded =
        report.dissipation_ratio_per_hz > limits.dissipation_ratio_per_hz;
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
        deviations.push_back({s.harmonic, s.frequency_shift_hz - f, s.frequency_shift_hz / f,
                              s.dissipation_shift - d, s.dissipation_shift / d});
    }
    return deviations;
}
