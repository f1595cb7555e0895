#pragma once

// The shear-wave properties of AT-cut quartz that link a resonance shift to the load on
// the crystal. Only the acoustic impedance Z_q = sqrt(rho_q * mu_q) enters the Sauerbrey
// and Kanazawa-Gordon relations; it is kept as a value of its own because published values
// differ by about 1 % and a user may want to state the one of their crystal maker.
struct QuartzConstants {
    // rho_q, kg/m³, and the piezoelectrically stiffened shear modulus mu_q, Pa, of AT-cut
    // quartz, the pair Sauerbrey's relation is usually quoted with (G. Sauerbrey, Z. Phys.
    // 155 (1959) 206-222). sqrt of their product is 8.834e6 kg m⁻² s⁻¹, often rounded to
    // 8.84e6; the check values 17.7 ng cm⁻² Hz⁻¹ at 5 MHz and -1237 Hz for water at the
    // third harmonic follow from the unrounded product.
    static constexpr double default_density = 2648.0;
    static constexpr double default_shear_modulus = 2.947e10;

    // Z_q, kg m⁻² s⁻¹.
    double acoustic_impedance = impedance_of(default_density, default_shear_modulus);

    // The constants of a quartz with the given density (kg/m³) and shear modulus (Pa).
    static QuartzConstants from_material(double density, double shear_modulus) {
        return QuartzConstants{impedance_of(density, shear_modulus)};
    }

    static double impedance_of(double density, double shear_modulus);
};
