/*
 * Derives the acoustic impedance of quartz from density and shear modulus.
 */
#include "analysis/quartzConstants.h"

#include <cmath>

double QuartzConstants::impedance_of(double density, double shear_modulus) {
    return std::sqrt(density * shear_modulus);
}
