/*
 * Locates and loads the reference data under testsupport::golden_dir() and hands it to the tests
 * as converted sweeps, measurement plans and calibration columns. The path functions only build
 * names; a file is opened when a reader gets the path. Plans, calibration columns and baseline are
 * function-local statics, built on first call and then shared by reference, and the first baseline
 * call loads the calibration table too.
 */
#include "golden_fixtures.h"

#include "test_support.h"

#include <fstream>
#include <stdexcept>

namespace golden {

Sweep read_reply(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The size check keeps the temperature index below from wrapping; a file with just a
    // temperature and the closing s gives an empty sweep.
    if (lines.size() < 2 || lines.back() != "s")
        throw std::runtime_error("no closing s in " + path.string());
    Sweep sweep;
    sweep.temperature = std::stod(lines[lines.size() - 2]);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t sep = line.find(';');
        if (sep == std::string::npos) throw std::runtime_error("bad data line in " + path.string());
        const double a = std::stod(line.substr(0, sep));
        const double p = std::stod(line.substr(sep + 1));
        // Keep this order of operations: the tests compare the phase for exact equality. A raw 0
        // gives about -30 dB here and -90 degrees below.
        sweep.amplitude.push_back((a * (3.3 / 8192) / 2 - 0.9) / 0.03);
        sweep.phase.push_back((p * (3.3 / 8192) / 1.5 - 0.9) / 0.01);
    }
    return sweep;
}

const std::vector<Plan>& plans() {
    static const std::vector<Plan> table{
        {0, 9, 0.05, 8001},   {1, 11, 0.01, 10001}, {2, 11, 0.01, 12501},
        {3, 33, 0.01, 52501}, {4, 5, 0.5, 5100001},
    };
    return table;
}

std::filesystem::path calibration_dir() {
    return testsupport::golden_dir() / "crystal5" / "calibration";
}

static std::filesystem::path measurement_dir(int overtone) {
    return testsupport::golden_dir() / "crystal5" / "measurement" / std::to_string(overtone);
}

std::filesystem::path sweep_file(int overtone, int k, const std::string& suffix) {
    return measurement_dir(overtone) / ("sweep_" + std::to_string(k) + suffix);
}

std::filesystem::path expected_file(int overtone) {
    return measurement_dir(overtone) / "expected";
}

const Calibration& calibration() {
    static const Calibration cal = [] {
        const auto table = testsupport::read_table(calibration_dir() / "Calibration.txt");
        return Calibration{testsupport::column(table, 0), testsupport::column(table, 1),
                           testsupport::column(table, 2)};
    }();
    return cal;
}

const Polynomial& calibration_baseline() {
    static const Polynomial fit =
        Polynomial::fit(calibration().frequency, calibration().amplitude, 8);
    return fit;
}

}  // namespace golden
