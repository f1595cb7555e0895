#pragma once
#include <complex>

// What one harmonic's complex shift says about a semi-infinite load (a liquid or a gel
// thicker than its shear wave's decay length) on the crystal. Its acoustic impedance is
// Z_L = π Z_q Δf*_n / (i f1) and Z_L² = G*ρ, so
//     |G*_n|ρ = |Z_L|²,  φ = 2 arg Z_L,  ρ|η*| = |G*_n|ρ / (2π n f1);
// a Newtonian liquid has φ = 90° and ΔΓ_n = -Δf_n (Kanazawa-Gordon), and ρη is its
// density times its viscosity.
struct BulkLiquidLoad {
    double modulus_density;    // |G*_n|ρ, Pa·kg/m³
    double phase;              // φ, rad
    double density_viscosity;  // ρ|η*|, Pa·s·kg/m³
};

class BulkLiquid {
  public:
    // From Δf_n and ΔΓ_n (Hz) of harmonic n of a crystal with fundamental f1 (Hz) and
    // acoustic impedance Z_q (kg m⁻² s⁻¹). NaN in, NaN out.
    static BulkLiquidLoad from_shift(double fundamental_hz, double quartz_impedance, int harmonic,
                                     double frequency_shift_hz, double half_bandwidth_shift_hz);
};
