#pragma once
#include "analysis/newtonianLiquid.h"

#include <complex>
#include <optional>

// How a film's shear modulus changes with the harmonic. The power law of the QCM-D
// literature (D. Johannsmann; K. Sadman, C. G. Wiener, K. R. Shull) lets |G*_n| grow as
// (n/3)^(φ/90°) at a constant loss angle φ; the Voigt form of the commercial tools keeps
// the storage modulus G' constant and lets the loss modulus G'' grow as n (a spring beside
// a dashpot), so its loss angle grows with n.
enum class ModulusModel { power_law, voigt };

// A one-layer film as the solver sees it, SI: areal mass dρ (kg/m²), the magnitude of the
// complex shear modulus times the density at the third harmonic |G*_3|ρ (Pa·kg/m³) and
// the loss angle φ at the third harmonic (rad, 0 elastic to π/2 liquid-like).
struct FilmLayer {
    double areal_mass = 0.0;
    double modulus_density = 0.0;
    double phase = 0.0;
};

// The complex frequency shift Δf*_n = Δf_n + iΔΓ_n that a film gives harmonic n of a
// crystal of fundamental f1 and acoustic impedance Z_q, in the small-load approximation:
//     G*_n ρ  as the modulus model says (|G*_3|ρ and φ at n = 3),
//     Z* = sqrt(G*_n ρ),  D_n = 2π n f1 dρ / Z*,
//     Z_L = i Z* tan(D_n)                                   (film in air),
//     Z_L = Z* (Z_l + i Z* tan D_n) / (Z* + i Z_l tan D_n)  (film under a liquid of
//           impedance Z_l = sqrt(i 2π n f1 ρ_l η_l)),
//     Δf*_n = f1 i (Z_L - Z_l) / (π Z_q)   (Z_l = 0 in air).
// Under a liquid the shift is taken against the crystal in that liquid alone, the
// reference a measurement in liquid has. Pure function of its inputs; NaN passes through.
class ViscoelasticLoad {
  public:
    ViscoelasticLoad(double fundamental_hz, double quartz_impedance,
                     ModulusModel model = ModulusModel::power_law,
                     std::optional<NewtonianLiquid> liquid = std::nullopt);

    double fundamental_hz() const { return _fundamental_hz; }
    double quartz_impedance() const { return _quartz_impedance; }
    ModulusModel model() const { return _model; }
    const std::optional<NewtonianLiquid>& liquid() const { return _liquid; }

    // G*_n ρ, Pa·kg/m³.
    std::complex<double> modulus_density(int harmonic, const FilmLayer& film) const;
    // Δf*_n, Hz.
    std::complex<double> frequency_shift(int harmonic, const FilmLayer& film) const;

  private:
    double _fundamental_hz;
    double _quartz_impedance;
    ModulusModel _model;
    std::optional<NewtonianLiquid> _liquid;
};
