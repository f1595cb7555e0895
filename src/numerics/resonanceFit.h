#pragma once
#include <limits>
#include <string>
#include <vector>

// The quartz crystal's resonance as the detector sees it, and its fit to one sweep.
//
// Around harmonic n the crystal is one motional branch (R, L, and the C that puts its series
// resonance at f_s) in parallel with a susceptance (the electrode capacitance C0 plus the
// nearly constant reactance of the other harmonics' branches), in series between the
// source and the load resistor. The detector reports the gain in dB with an unknown offset
// and 90° - |arg| of the transfer. Only impedance ratios reach the readings, so everything
// is normalised by the resistance of the path R_p = R_S + R_L:
//     h = rho / (1 + z),   z = 1 / (j w c + 1 / (r + j l (w - w_s² / w)))
//     amplitude_db = g - 20 log10 |1 + z|,   phase_deg = 90 - |arg(1 + z)| (degrees)
// with r = R / R_p, l = L / R_p (s), c = C R_p (s) and g the detector's offset (dB, rho
// included). The series resonance f_s and the half bandwidth Γ = R / (4 pi L) = r / (4 pi l)
// do not depend on the normalisation: they are the crystal's own, whatever C0 and the path
// do to the shape of the curve.

// The readings of one sweep.
struct ResonanceReadings {
    const std::vector<double>& frequency_hz;
    const std::vector<double>& amplitude_db;
    const std::vector<double>& phase_deg;
    // Amplitudes at or beyond these limits are the converter's ends, not the detector's
    // reading, and are left out of the fit (their phase is kept).
    double amplitude_floor_db = -std::numeric_limits<double>::infinity();
    double amplitude_ceiling_db = std::numeric_limits<double>::infinity();
    // One converter step of each reading: the weights before the noise is known.
    double amplitude_resolution_db = 0.01;
    double phase_resolution_deg = 0.03;
};

// The parts of the circuit of one harmonic that stay the same during a run, normalised as
// above, with the state of the sweep they were identified on (the start of later fits) and
// the noise of the readings found in that fit (the weights of later fits).
struct ResonanceCircuit {
    double inductance_s = 0.0;  // l = L / R_p
    double shunt_s = 0.0;       // c = C R_p, the parallel susceptance over w
    double series_hz = 0.0;     // f_s of the identification sweep
    double resistance = 0.0;    // r of the identification sweep
    double gain_db = 0.0;       // g of the identification sweep
    double amplitude_sigma_db = 0.0;
    double phase_sigma_deg = 0.0;
};

enum class ResonanceFitStatus {
    ok,
    failed,           // no usable minimum (too few readings, no convergence, outside the band)
    ill_conditioned,  // a minimum, but f_s or Γ is not determined by the readings
    unresolved,       // the sweep's step is too coarse for the resonance's width
};

struct ResonanceFit {
    ResonanceFitStatus status = ResonanceFitStatus::failed;
    std::string reason;  // one line, empty when ok
    double series_hz = std::numeric_limits<double>::quiet_NaN();
    double half_bandwidth_hz = std::numeric_limits<double>::quiet_NaN();  // Γ
    double resistance = std::numeric_limits<double>::quiet_NaN();         // r
    double gain_db = std::numeric_limits<double>::quiet_NaN();            // g
    // Standard errors of f_s and Γ from the curvature of the fit, Hz.
    double series_sigma_hz = std::numeric_limits<double>::quiet_NaN();
    double half_bandwidth_sigma_hz = std::numeric_limits<double>::quiet_NaN();
    // sqrt(chi² per degree of freedom) with the readings weighted by their noise: about 1
    // when the model describes the sweep down to its noise.
    double residual = std::numeric_limits<double>::quiet_NaN();
    int iterations = 0;
    ResonanceCircuit circuit;  // the identified circuit, or the one the fit was given

    bool ok() const { return status == ResonanceFitStatus::ok; }
    // D = 2 Γ / f_s = 1 / Q of the crystal's own resonance.
    double dissipation() const { return 2 * half_bandwidth_hz / series_hz; }
};

// Fits every parameter (f_s, r, l, c, g) to one sweep, amplitude and phase each weighted by
// its noise, and returns the circuit for the later sweeps of the run. The noise is taken
// from the residuals of a first pass (at least the converter's step over sqrt 12). Throws
// std::invalid_argument when the arrays differ in length. Several starts; a few ms.
ResonanceFit identify_resonance(const ResonanceReadings& readings);

// Fits f_s, r and g to one sweep with the run's constant circuit (l, c, noise) kept:
// three well-determined parameters, well under a millisecond for 501 readings. Throws
// std::invalid_argument when the arrays differ in length.
ResonanceFit fit_resonance(const ResonanceReadings& readings, const ResonanceCircuit& circuit);
