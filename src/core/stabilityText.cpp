/*
 * Words the figures of baseline stability and drift correction for markers and the console. The
 * methods keep no state: each builds its string from the values passed in, and they share hz() and
 * millionths() so that a figure reads the same wherever it appears.
 */
#include "core/stabilityText.h"

#include "common/numberFormat.h"

namespace {

std::string hz(double value) {
    return NumberFormat::fixed_round_trip(value, 2);
}

// D in millionths, as the windows show it.
std::string millionths(double value) {
    // The value is scaled and the exponent put back as text: 1.2e-8 becomes 0.012 and reads
    // "0.012e-6".
    return NumberFormat::fixed_round_trip(value * 1e6, 3) + "e-6";
}

}  // namespace

std::string StabilityText::marker(const HarmonicStability& s) {
    return std::string("baseline ") + verdict_name(s.verdict) +
           ": n = " + std::to_string(s.harmonic) + " drift " + hz(s.drift_hz_per_h) +
           " Hz/h, noise " + hz(s.noise_hz) + " Hz";
}

std::string StabilityText::automatic_reference(double held_s) {
    // The time held comes in seconds and is shown in minutes: 120 s gives 2.
    return "Set Reference by itself: every harmonic stable for " +
           NumberFormat::round_trip(held_s / 60.0) + " min";
}

std::string StabilityText::drift_window(double from_s, double to_s,
                                        const std::vector<DriftCorrection>& lines) {
    std::string text = "Drift correction over " + NumberFormat::round_trip(from_s) + " s to " +
                       NumberFormat::round_trip(to_s) + " s:";
    // The slope is per second and the text per hour: 0.0005 Hz/s reads as 1.8 Hz/h. With no lines
    // the text ends at the colon.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "; n = " : " n = ") + std::to_string(lines[i].harmonic) + " drift " +
                hz(lines[i].slope_hz_per_s * 3600.0) + " Hz/h";
    return text;
}

std::string StabilityText::status_line(long minutes, const std::vector<HarmonicStability>& all) {
    std::string line = "Baseline at " + std::to_string(minutes) + " min: ";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const HarmonicStability& s = all[i];
        // The std::string in the middle is needed: two plain literals cannot be joined with +.
        line += (i ? "; " : "") + std::string("n=") + std::to_string(s.harmonic) + " " +
                verdict_name(s.verdict) + ", drift " + hz(s.drift_hz_per_h) + " ± " +
                hz(s.drift_se_hz_per_h) + " Hz/h, noise " + hz(s.noise_hz) + " Hz, D drift " +
                millionths(s.drift_d_per_h) + "/h, noise " + millionths(s.noise_d);
    }
    return line;
}
