#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"

// The load of a semi-infinite Newtonian liquid on one face of the crystal (K. K. Kanazawa,
// J. G. Gordon II, Anal. Chim. Acta 175 (1985) 99-105): the shear wave decays in the
// liquid within its penetration depth, whose entrained mass lowers harmonic n by
//     Δf_n = -sqrt(n) · f0^(3/2) · sqrt(rho_L eta_L / (pi Z_q²))
// and whose viscous loss widens it by the same amount: the half bandwidth grows by
// ΔΓ_n = -Δf_n, so the dissipation D = 2Γ/f_n grows by ΔD_n = 2|Δf_n| / (n f0).
// Water at 20 °C on a 5 MHz crystal: -714 Hz at n = 1, -1237 Hz at n = 3,
// ΔD_1 = 286e-6. Unlike a rigid film, Δf_n / n falls as 1/sqrt(n).
class KanazawaGordon {
  public:
    KanazawaGordon(double fundamental_hz, NewtonianLiquid liquid = {}, QuartzConstants quartz = {});

    const NewtonianLiquid& liquid() const { return liquid_; }

    // Δf_n, Hz (negative).
    double frequency_shift(int harmonic) const;
    // ΔΓ_n, Hz (positive): the growth of the half bandwidth at half power.
    double half_bandwidth_shift(int harmonic) const;
    // ΔD_n (positive).
    double dissipation_shift(int harmonic) const;

  private:
    double fundamental_hz_;
    NewtonianLiquid liquid_;
    QuartzConstants quartz_;
};
