#pragma once
#include "analysis/temperatureCalibration.h"

#include <QJsonArray>

#include <string>

// The bare crystal's temperature calibration as a file beside the crystal's calibration
// (Lunaro/TemperatureCalibration_5MHz.json, ..._10MHz.json), and how one is made from the
// rows of a combined overtone log.
class TemperatureCalibrationFile {
  public:
    // Relative to the data directory, as the crystal's calibration is.
    static std::string path_for(const std::string& crystal);

    static std::string to_json(const TemperatureCalibration& calibration);
    // One line: "n=1 f/n degree 1 (residual 0.012 Hz), D degree 0 (residual 1.2e-08); ...,
    // 23.00 to 27.00 °C".
    static std::string summary(const TemperatureCalibration& calibration);
    // Its harmonics as the file and the combined log's description hold them.
    static QJsonArray harmonics_json(const TemperatureCalibration& calibration);
    // Throws std::runtime_error naming the file and why.
    static TemperatureCalibration load(const std::string& path);
    // The calibration of the crystal the peak-frequency file is of (5 or 10 MHz).
    static TemperatureCalibration load_for_crystal_in_use();
    // Written beside the path and renamed over it (FileStorageError on failure).
    static void save(const std::string& path, const TemperatureCalibration& calibration);

    // The rows of a combined overtone log "<...>_overtones.csv": Temperature, F<n> and D<n>
    // of every harmonic with values in the row. The crystal is read from its description
    // beside it ("@5MHz_QCM" when there is none), and the sweeps in each row's mean, which
    // neighbouring rows share (1 without it). Throws std::runtime_error.
    static TemperatureCalibration fit_combined_log(const std::string& csv_path);
    // The calibration fitted to a combined log (fit_combined_log), stored in its place
    // (path_for its crystal, the directory made when missing); that place. Throws
    // std::runtime_error (FileStorageError when it cannot be written).
    static std::string calibrate_from(const std::string& csv_path, TemperatureCalibration& fitted);
    // The combined log named by `path`: the file itself, or the single *_overtones.csv in
    // the directory or its logged_data/. Throws std::runtime_error when none or several.
    static std::string find_combined_log(const std::string& path);
};
