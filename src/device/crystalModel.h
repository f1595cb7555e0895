#pragma once
#include "common/overtoneTables.h"  // CrystalType

#include <complex>
#include <vector>

// The electrical parameters of a quartz crystal in the K-5's measuring path: the crystal
// (one motional R-L-C branch per odd harmonic, in parallel with the electrode capacitance
// C0) in series between a source and a load resistor, followed by the detector's gain.
struct CrystalParameters {
    double fundamental_hz = 4995000.0;
    std::vector<int> harmonics{1, 3, 5, 7, 9};
    // Q of the fundamental as loaded by source and load. The application measures a
    // narrower "Q" (its threshold is 0.707 of the peak in dB), about a third of this.
    double loaded_q = 9000.0;
    double motional_resistance = 10.0;    // ohm, fundamental
    double parallel_capacitance = 5e-12;  // farad
    double source_resistance = 50.0;
    double load_resistance = 50.0;
    double detector_gain_db = 15.0;

    static CrystalParameters for_type(CrystalType type);
};

// What the detector reports for one excitation frequency.
struct DetectorReading {
    double gain_db = 0.0;
    double phase_deg = 0.0;
};

class CrystalModel {
  public:
    explicit CrystalModel(CrystalParameters parameters);

    // `fundamental_shift_hz` moves the fundamental (mass loading, temperature); harmonic
    // n moves n times as far, as the whole plate's resonance scales with its thickness.
    DetectorReading response(double frequency_hz, double fundamental_shift_hz = 0.0) const;

    const CrystalParameters& parameters() const { return parameters_; }

  private:
    struct Branch {
        int harmonic;
        double resistance;
        double inductance;
    };
    std::complex<double> transfer(double frequency_hz, double fundamental_shift_hz) const;

    CrystalParameters parameters_;
    std::vector<Branch> branches_;
};
