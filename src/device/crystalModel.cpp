#include "device/crystalModel.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

CrystalParameters CrystalParameters::for_type(CrystalType type) {
    CrystalParameters p;
    if (type == CrystalType::MHz10) {
        p.fundamental_hz = 9990000.0;
        // Harmonics above 51 MHz lie outside every sweep the instrument can do.
        p.harmonics = {1, 3, 5};
    }
    return p;
}

CrystalModel::CrystalModel(CrystalParameters parameters) : parameters_(std::move(parameters)) {
    const double path = parameters_.motional_resistance + parameters_.source_resistance +
                        parameters_.load_resistance;
    // One plate, one motional inductance; the overtones lose more energy to the mounting,
    // so their resistance grows with the harmonic number.
    const double inductance = parameters_.loaded_q * path / (2 * pi * parameters_.fundamental_hz);
    for (int n : parameters_.harmonics) {
        const double resistance = n == 1
                                      ? parameters_.motional_resistance
                                      : parameters_.motional_resistance * 2 * std::sqrt(double(n));
        branches_.push_back({n, resistance, inductance});
    }
}

std::complex<double> CrystalModel::transfer(double frequency_hz,
                                            double fundamental_shift_hz) const {
    using C = std::complex<double>;
    const double w = 2 * pi * frequency_hz;
    C admittance = C(0, w * parameters_.parallel_capacitance);
    for (const Branch& b : branches_) {
        const double series_hz = b.harmonic * (parameters_.fundamental_hz + fundamental_shift_hz);
        const double ws = 2 * pi * series_hz;
        const double capacitance = 1 / (ws * ws * b.inductance);
        const C impedance = C(b.resistance, w * b.inductance - 1 / (w * capacitance));
        admittance += 1.0 / impedance;
    }
    const C crystal = 1.0 / admittance;
    return parameters_.load_resistance /
           (parameters_.source_resistance + parameters_.load_resistance + crystal);
}

DetectorReading CrystalModel::response(double frequency_hz, double fundamental_shift_hz) const {
    const std::complex<double> h = transfer(frequency_hz, fundamental_shift_hz);
    DetectorReading reading;
    reading.gain_db = parameters_.detector_gain_db + 20 * std::log10(std::abs(h));
    // The phase detector compares the crystal current with the drive shifted by 90
    // degrees and reports the size of the difference: the capacitive path far from
    // resonance (current leading by 90 degrees) reads 0, the series resonance reads 90.
    reading.phase_deg = 90.0 - std::fabs(std::arg(h)) * 180.0 / pi;
    return reading;
}
