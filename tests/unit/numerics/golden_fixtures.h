#pragma once
#include "numerics/polynomial.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// Readers of the team's reference vectors for the numerics tests.
namespace golden {

// A device reply converted the way the sweep exchange converts it: each "a;p" data line
// gives amplitude (a * (3.3 / 8192) / 2 - 0.9) / 0.03 dB and phase
// (p * (3.3 / 8192) / 1.5 - 0.9) / 0.01 degrees; the line before the closing "s" is the
// temperature.
struct Sweep {
    std::vector<double> amplitude;
    std::vector<double> phase;
    double temperature = 0.0;
};
Sweep read_reply(const std::filesystem::path& path);

// The measurement plan of one overtone of the 5 MHz reference crystal.
struct Plan {
    int overtone;
    int sg_window;
    double spline_factor;
    std::size_t spline_points;
};
const std::vector<Plan>& plans();
inline constexpr int kSweepsPerOvertone = 3;

std::filesystem::path calibration_dir();
// measurement/<overtone>/sweep_<k><suffix>, e.g. suffix ".knots".
std::filesystem::path sweep_file(int overtone, int k, const std::string& suffix);
// measurement/<overtone>/expected
std::filesystem::path expected_file(int overtone);

// Columns of Calibration.txt.
struct Calibration {
    std::vector<double> frequency;
    std::vector<double> amplitude;
    std::vector<double> phase;
};
const Calibration& calibration();
// Degree-8 least-squares fit of the calibration amplitude over its frequency, fitted once.
const Polynomial& calibration_baseline();

}  // namespace golden
