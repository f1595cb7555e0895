#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"
#include "common/overtoneTables.h"  // CrystalType

#include <complex>
#include <optional>
#include <vector>

// A film that is not rigid: its areal mass, density and complex shear modulus
// G = G' + i G'' (storage and loss, Pa). Thin or soft, it lags the crystal surface and
// adds loss as well as mass. The modulus is the one at the third harmonic; with an exponent
// its magnitude grows as (n/3)^exponent at the same loss angle (a polymer's power law has
// exponent φ/90°), without one every harmonic sees the same modulus.
struct ViscoelasticFilm {
    double areal_mass_ng_per_cm2 = 0.0;
    double density_kg_per_m3 = 1000.0;
    std::complex<double> shear_modulus_pa{0.5e6, 0.5e6};
    double modulus_exponent = 0.0;
};

// What lies on the crystal's electrode: a thin rigid film, a viscoelastic film, a Newtonian
// liquid over them, some of these or none (the crystal in air).
struct CrystalLoad {
    double film_ng_per_cm2 = 0.0;
    std::optional<NewtonianLiquid> liquid;
    std::optional<ViscoelasticFilm> soft_film{};
};

// The parts of the measuring path that differ from one unit (and holder) to another.
struct CrystalCircuit {
    double parallel_capacitance = 5e-12;  // farad
    double source_resistance = 50.0;      // ohm
    double load_resistance = 50.0;        // ohm
    double detector_gain_db = 15.0;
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
    void set_circuit(const CrystalCircuit& circuit);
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
    // The half bandwidth Γ_n = R_n / (4 pi L) of harmonic n's motional branch, load
    // included, Hz; NaN for a harmonic not modelled.
    double half_bandwidth_hz(int harmonic) const;

    // The small-load shift Δf_n + i ΔΓ_n (Hz) of harmonic n under a load of acoustic
    // impedance Z_L (kg m⁻² s⁻¹): f1 i Z_L / (pi Z_q).
    static std::complex<double> load_shift_hz(double fundamental_hz,
                                              std::complex<double> load_impedance,
                                              const QuartzConstants& quartz);
    // The load impedance at harmonic n of a viscoelastic film, bare or under a Newtonian
    // liquid (the two-layer impedance of the film terminated by the liquid).
    static std::complex<double> film_impedance(double fundamental_hz, int harmonic,
                                               const ViscoelasticFilm& film,
                                               const std::optional<NewtonianLiquid>& liquid);

    // L of the motional branches (one plate, one inductance), henry.
    double motional_inductance_h() const { return inductance_; }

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
    double inductance_ = 0.0;
    std::vector<Branch> branches_;
};
