#pragma once
// The loads and detector circuits the resonance model is checked against, by its own fit
// (tests/unit/processors) and through the whole run (tests/integration): the same table in
// both, so that a case added is checked at both depths.
#include "analysis/newtonianLiquid.h"
#include "simulator/crystalModel.h"

namespace crystal_cases {

struct Circuit {
    const char* name;  // a test name's part
    CrystalCircuit circuit;
};

// C0 from 3 to 10 pF, a path of 20 to 200 ohm and detector offsets that keep the curve
// within the converter's range.
inline const Circuit circuits[] = {
    {"C0_5pF_path_100ohm_15dB", {5e-12, 50, 50, 15}},
    {"C0_3pF_path_200ohm_12dB", {3e-12, 100, 100, 12}},
    {"C0_10pF_path_20ohm_22dB", {10e-12, 10, 10, 22}},
};

struct Load {
    const char* name;
    CrystalLoad load;
    bool rigid;
};

inline CrystalLoad rigid_film() {
    CrystalLoad load;
    load.film_ng_per_cm2 = 1770;
    return load;
}

inline CrystalLoad liquid(double density, double viscosity) {
    CrystalLoad load;
    load.liquid = NewtonianLiquid{density, viscosity};
    return load;
}

// 100 nm of a soft polymer, G = 0.5 + 0.5i MPa, bare or under water.
inline CrystalLoad soft_film(bool in_water) {
    CrystalLoad load;
    load.soft_film = ViscoelasticFilm{10000, 1000, {0.5e6, 0.5e6}};
    if (in_water) load.liquid = NewtonianLiquid::water_20c();
    return load;
}

inline const Load loads[] = {
    {"rigid film 1770 ng/cm2", rigid_film(), true},
    {"water 20 C", liquid(998.2, 1.002e-3), false},
    {"glycerol solution 1150 kg/m3 8 mPa s", liquid(1150, 8e-3), false},
    {"soft film 100 nm", soft_film(false), false},
    {"soft film 100 nm in water", soft_film(true), false},
};

}  // namespace crystal_cases
