#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"
#include "common/overtoneTables.h"  // CrystalType

#include <complex>
#include <optional>
#include <vector>

// What lies on the crystal's electrode: a thin rigid film, a Newtonian liquid over it, both
// or neither (the crystal in air).
struct CrystalLoad {
    double film_ng_per_cm2 = 0.0;
    std::optional<NewtonianLiquid> liquid;
};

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
    // The plate's acoustics, which turn a load into shifts of every harmonic.
    QuartzConstants quartz;
    CrystalLoad load;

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
    // The crystal's load comes on top: a film shifts harmonic n by n times the fundamental's
    // Sauerbrey shift, a liquid shifts and widens each harmonic as Kanazawa and Gordon say.
    DetectorReading response(double frequency_hz, double fundamental_shift_hz = 0.0) const;

    // The crystal's electrical admittance, siemens, as an impedance analyser measures it.
    // Its real part, the conductance, peaks at each series resonance with a half width at
    // half maximum of Γ_n = D_n f_n / 2: the branch's own resonance, apart from the
    // source, the load and C0.
    std::complex<double> admittance(double frequency_hz, double fundamental_shift_hz = 0.0) const;

    // Where harmonic n's motional branch resonates, Hz; NaN for a harmonic not modelled.
    double series_resonance_hz(int harmonic, double fundamental_shift_hz = 0.0) const;

    const CrystalParameters& parameters() const { return parameters_; }

  private:
    struct Branch {
        int harmonic;
        double resistance;
        double inductance;
        double load_shift_hz;  // of the series resonance, by the liquid
    };
    double branch_resonance_hz(const Branch& b, double fundamental_shift_hz) const;
    std::complex<double> transfer(double frequency_hz, double fundamental_shift_hz) const;

    CrystalParameters parameters_;
    double film_shift_hz_ = 0.0;  // of the fundamental
    std::vector<Branch> branches_;
};
