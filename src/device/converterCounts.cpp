#include "device/converterCounts.h"

#include <algorithm>
#include <cmath>

namespace {

int to_count(double volts, double noise) {
    const double exact = volts * 8192 / 3.3 + noise;
    if (!(exact > 0)) return 0;  // NaN too: a dead input reads as the bottom of the scale
    return static_cast<int>(std::min<double>(ConverterCounts::max_count, std::round(exact)));
}

}  // namespace

int ConverterCounts::from_gain_db(double gain_db, double noise) {
    return to_count((gain_db * 0.03 + 0.9) * 2, noise);
}

int ConverterCounts::from_phase_deg(double phase_deg, double noise) {
    return to_count((phase_deg * 0.01 + 0.9) * 1.5, noise);
}
