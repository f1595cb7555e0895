#include "protocol/converterCounts.h"

#include <algorithm>
#include <cmath>

namespace {

// The converter's reference and resolution, and the detector's two output scalings.
constexpr double reference_volts = 3.3;
constexpr double counts_per_reference = 8192;
constexpr double volts_per_count = reference_volts / counts_per_reference;
constexpr double centre_voltage = 0.9;
constexpr double gain_divider = 2;
constexpr double gain_slope = 0.03;  // V per dB
constexpr double phase_divider = 1.5;
constexpr double phase_slope = 0.01;  // V per degree

int to_count(double volts, double noise) {
    const double exact = volts * counts_per_reference / reference_volts + noise;
    if (!(exact > 0)) return 0;  // NaN too: a dead input reads as the bottom of the scale
    return static_cast<int>(std::min<double>(ConverterCounts::max_count, std::round(exact)));
}

}  // namespace

double ConverterCounts::to_gain_db(double count) {
    return (count * volts_per_count / gain_divider - centre_voltage) / gain_slope;
}

double ConverterCounts::to_phase_deg(double count) {
    return (count * volts_per_count / phase_divider - centre_voltage) / phase_slope;
}

int ConverterCounts::from_gain_db(double gain_db, double noise) {
    return to_count((gain_db * gain_slope + centre_voltage) * gain_divider, noise);
}

int ConverterCounts::from_phase_deg(double phase_deg, double noise) {
    return to_count((phase_deg * phase_slope + centre_voltage) * phase_divider, noise);
}
