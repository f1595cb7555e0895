/*
 * Computes the complex frequency shift a film gives a harmonic: the modulus at that harmonic sets
 * the film's impedance, and the impedance sets the load on the crystal.
 */
#include "analysis/viscoelasticLoad.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
using Complex = std::complex<double>;
constexpr Complex i{0.0, 1.0};
}  // namespace

ViscoelasticLoad::ViscoelasticLoad(double fundamental_hz, double quartz_impedance,
                                   ModulusModel model, std::optional<NewtonianLiquid> liquid)
    : _fundamental_hz(fundamental_hz),
      _quartz_impedance(quartz_impedance),
      _model(model),
      _liquid(liquid) {}

Complex ViscoelasticLoad::modulus_density(int harmonic, const FilmLayer& film) const {
    const double ratio = harmonic / 3.0;
    if (_model == ModulusModel::voigt)
        return film.modulus_density * Complex(std::cos(film.phase), ratio * std::sin(film.phase));
    // At φ = 45° the exponent is 0.5, so harmonic 12, with ratio 4, has twice the magnitude of
    // harmonic 3.
    return film.modulus_density * std::pow(ratio, film.phase / (pi / 2)) *
           std::polar(1.0, film.phase);
}

Complex ViscoelasticLoad::frequency_shift(int harmonic, const FilmLayer& film) const {
    const double omega = 2 * pi * harmonic * _fundamental_hz;
    const Complex z_film = std::sqrt(modulus_density(harmonic, film));
    const Complex tan_d = std::tan(omega * film.areal_mass / z_film);
    Complex z_load = i * z_film * tan_d;
    if (_liquid) {
        const Complex z_liquid =
            std::sqrt(i * omega * _liquid->density_kg_per_m3 * _liquid->viscosity_pa_s);
        // With no film tan_d is 0 and the fraction equals z_liquid, so the subtraction leaves a
        // shift of exactly zero.
        z_load =
            z_film * (z_liquid + i * z_film * tan_d) / (z_film + i * z_liquid * tan_d) - z_liquid;
    }
    // The factor i makes the load's real part the bandwidth shift and its imaginary part, negated,
    // the frequency shift.
    return _fundamental_hz * i * z_load / (pi * _quartz_impedance);
}
