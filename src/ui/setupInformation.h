#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Texts of the information window's setup and data labels for a run that has just
// started: each caption immediately followed by its value.
struct SetupInformationTexts {
    std::string info1a, info11, info6, info2, info3, info4, info4a, info5, info7;
};

class SetupInformation {
  public:
    // resonance_count: entries of the measurement resonance list, which tells the crystal
    // type (five resonances for a 5 MHz crystal, three for a 10 MHz one).
    static SetupInformationTexts measurement(std::size_t resonance_count,
                                             const std::string& overtone_name,
                                             double overtone_value, double fStep,
                                             const std::vector<double>& grid);
    // crystal: the crystal type chosen for the calibration ("@10MHz_QCM", "@5MHz_QCM").
    static SetupInformationTexts calibration(const std::string& crystal);

    // "@5MHz_QCM" for 5 resonances, "@10MHz_QCM" for 3, empty for any other count.
    static std::string crystal_of(std::size_t resonance_count);
    // The value with its fraction dropped: 4998000.9 -> "4998000".
    static std::string whole(double value);
};
