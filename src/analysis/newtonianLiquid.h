#pragma once

// A Newtonian liquid in contact with one face of the crystal.
struct NewtonianLiquid {
    double density_kg_per_m3 = 998.2;  // water at 20 °C
    double viscosity_pa_s = 1.002e-3;  // water at 20 °C (CRC Handbook of Chemistry and Physics)

    static NewtonianLiquid water_20c() { return {}; }
};
