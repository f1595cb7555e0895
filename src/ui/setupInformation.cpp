/*
 * Builds the caption-plus-value texts that describe a run at its start. measurement() works from
 * its arguments and the ends of the sweep grid, calibration() mostly from fixed constants, and
 * both fill the same set of fields. Nothing is stored between calls.
 */
#include "ui/setupInformation.h"

#include "common/constants.h"
#include "common/numberFormat.h"

#include <cmath>
#include <limits>

namespace {
const char* const cap_setup = "<font color=#0000ff > Device Setup </font>";
const char* const cap_mode = "<font color=#0000ff > Operation Mode </font>";
const char* const cap_value = "<font color=#0000ff > Frequency Value </font>";
const char* const cap_selected = "<font color=#0000ff > Selected Frequency </font>";
const char* const cap_start = "<font color=#0000ff > Start Frequency </font>";
const char* const cap_stop = "<font color=#0000ff > Stop Frequency </font>";
const char* const cap_range = "<font color=#0000ff > Frequency Range </font>";
const char* const cap_rate = "<font color=#0000ff > Sample Rate </font>";
const char* const cap_number = "<font color=#0000ff > Sample Number </font>";
}  // namespace

std::string SetupInformation::whole(double value) {
    // Beyond the integer range (and for NaN) there is no fraction left to drop.
    if (!std::isfinite(value) || std::fabs(value) >= 9e18) return NumberFormat::round_trip(value);
    // The cast cuts toward zero and does not round: -12.7 gives "-12". The 9e18 limit above lies
    // just below the largest long long, about 9.22e18, so the value fits here.
    return std::to_string(static_cast<long long>(value));
}

std::string SetupInformation::crystal_of(std::size_t resonance_count) {
    if (resonance_count == 5) return "@5MHz_QCM";
    if (resonance_count == 3) return "@10MHz_QCM";
    return "";
}

SetupInformationTexts SetupInformation::measurement(std::size_t resonance_count,
                                                    const std::string& overtone_name,
                                                    double overtone_value, double fStep,
                                                    const std::vector<double>& grid) {
    // An empty grid makes both ends NaN, and with them their difference; whole() passes NaN to the
    // number formatter, since casting it to an integer would be undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double first = grid.empty() ? nan : grid.front();
    const double last = grid.empty() ? nan : grid.back();
    SetupInformationTexts t;
    t.info1a = cap_setup + crystal_of(resonance_count);
    // The captions are plain C strings, so one side of the + has to be a std::string.
    t.info11 = cap_mode + std::string("Measurement Lunaro K-5");
    t.info6 = cap_value + whole(overtone_value) + " Hz";
    t.info2 = cap_selected + overtone_name;
    t.info3 = cap_start + whole(first) + " Hz";
    t.info4 = cap_stop + whole(last) + " Hz";
    // The fraction is dropped after subtracting: ends of 4990000.6 and 5010000.4 show as 4990000
    // and 5010000, yet the range reads 19999, not 20000.
    t.info4a = cap_range + whole(last - first) + " Hz";
    t.info5 = cap_rate + whole(fStep) + " Hz";
    t.info7 = cap_number + std::to_string(Constants::argument_default_samples - 1);
    return t;
}

SetupInformationTexts SetupInformation::calibration(const std::string& crystal) {
    const auto start = Constants::calibration_frequency_start;
    const auto stop = Constants::calibration_frequency_stop;
    SetupInformationTexts t;
    // The crystal text goes in as passed; there is no resonance count here to derive it from.
    t.info1a = cap_setup + crystal;
    t.info11 = cap_mode + std::string("Calibration Lunaro K-5");
    t.info6 = cap_value + std::string("Overall Frequency Range");
    t.info2 = cap_selected + std::string("Overall Frequency Range");
    t.info3 = cap_start + std::to_string(start) + " Hz";
    t.info4 = cap_stop + std::to_string(stop) + " Hz";
    t.info4a = cap_range + std::to_string(stop - start) + " Hz";
    t.info5 = cap_rate + whole(Constants::calibration_fStep) + " Hz";
    t.info7 = cap_number + std::to_string(Constants::calibration_default_samples - 1);
    return t;
}
