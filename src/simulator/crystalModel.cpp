#include "simulator/crystalModel.h"

#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

CrystalParameters CrystalParameters::for_type(CrystalType type) {
    CrystalParameters p;
    if (type == CrystalType::MHz10) {
        p.fundamental_hz = 9990000.0;
        // Harmonics above 51 MHz lie outside every sweep the instrument can do.
        p.harmonics = {1, 3, 5};
    }
    return p;
}

void CrystalParameters::set_circuit(const CrystalCircuit& circuit) {
    parallel_capacitance = circuit.parallel_capacitance;
    source_resistance = circuit.source_resistance;
    load_resistance = circuit.load_resistance;
    detector_gain_db = circuit.detector_gain_db;
}

CrystalModel::CrystalModel(CrystalParameters parameters) : parameters_(std::move(parameters)) {
    const double path = parameters_.motional_resistance + parameters_.source_resistance +
                        parameters_.load_resistance;
    // One plate, one motional inductance; the overtones lose more energy to the mounting,
    // so their resistance grows with the harmonic number.
    const double inductance = parameters_.loaded_q * path / (2 * pi * parameters_.fundamental_hz);
    inductance_ = inductance;
    const CrystalLoad& load = parameters_.load;
    film_shift_hz_ = SauerbreyRelation(parameters_.fundamental_hz, parameters_.quartz)
                         .frequency_shift_of_ng_per_cm2(load.film_ng_per_cm2, 1);
    for (int n : parameters_.harmonics) {
        double resistance = n == 1 ? parameters_.motional_resistance
                                   : parameters_.motional_resistance * 2 * std::sqrt(double(n));
        double load_shift = 0.0;
        if (load.soft_film) {
            // A soft film (alone or under the liquid): the general small-load shift, whose
            // imaginary part is the growth of the half bandwidth. It replaces the
            // Kanazawa-Gordon term, the limit of a film of no thickness.
            const std::complex<double> shift = load_shift_hz(
                parameters_.fundamental_hz,
                film_impedance(parameters_.fundamental_hz, n, *load.soft_film, load.liquid),
                parameters_.quartz);
            load_shift = shift.real();
            resistance += 4 * pi * inductance * shift.imag();
        } else if (load.liquid) {
            // Near resonance a branch's impedance is R + j 4 pi L (f - f_s): its half bandwidth
            // is R / (4 pi L). The liquid's entrained mass moves f_s by Δf_n and its viscous
            // loss adds the resistance that widens the half bandwidth by ΔΓ_n.
            const KanazawaGordon liquid(parameters_.fundamental_hz, *load.liquid,
                                        parameters_.quartz);
            load_shift = liquid.frequency_shift(n);
            resistance += 4 * pi * inductance * liquid.half_bandwidth_shift(n);
        }
        branches_.push_back({n, resistance, inductance, load_shift});
    }
}

double CrystalModel::branch_resonance_hz(const Branch& b, double fundamental_shift_hz) const {
    return b.harmonic * (parameters_.fundamental_hz + film_shift_hz_ + fundamental_shift_hz) +
           b.load_shift_hz;
}

double CrystalModel::series_resonance_hz(int harmonic, double fundamental_shift_hz) const {
    for (const Branch& b : branches_)
        if (b.harmonic == harmonic) return branch_resonance_hz(b, fundamental_shift_hz);
    return std::nan("");
}

double CrystalModel::half_bandwidth_hz(int harmonic) const {
    for (const Branch& b : branches_)
        if (b.harmonic == harmonic) return b.resistance / (4 * pi * b.inductance);
    return std::nan("");
}

std::complex<double> CrystalModel::load_shift_hz(double fundamental_hz,
                                                 std::complex<double> load_impedance,
                                                 const QuartzConstants& quartz) {
    return fundamental_hz * std::complex<double>(0, 1) * load_impedance /
           (pi * quartz.acoustic_impedance);
}

std::complex<double> CrystalModel::film_impedance(double fundamental_hz, int harmonic,
                                                  const ViscoelasticFilm& film,
                                                  const std::optional<NewtonianLiquid>& liquid) {
    using C = std::complex<double>;
    const C i(0, 1);
    const double w = 2 * pi * harmonic * fundamental_hz;
    const double areal_mass = film.areal_mass_ng_per_cm2 * 1e-8;  // kg/m²
    // The film's shear-wave impedance and its phase thickness k d = w m / Z.
    const double scale =
        film.modulus_exponent == 0.0 ? 1.0 : std::pow(harmonic / 3.0, film.modulus_exponent);
    const C z_film = std::sqrt(film.density_kg_per_m3 * scale * film.shear_modulus_pa);
    const C phase = w * areal_mass / z_film;
    const C t = std::tan(phase);
    if (!liquid) return i * z_film * t;
    const C z_liquid = std::sqrt(i * w * liquid->density_kg_per_m3 * liquid->viscosity_pa_s);
    return z_film * (z_liquid + i * z_film * t) / (z_film + i * z_liquid * t);
}

std::complex<double> CrystalModel::admittance(double frequency_hz,
                                              double fundamental_shift_hz) const {
    using C = std::complex<double>;
    const double w = 2 * pi * frequency_hz;
    C admittance = C(0, w * parameters_.parallel_capacitance);
    for (const Branch& b : branches_) {
        const double ws = 2 * pi * branch_resonance_hz(b, fundamental_shift_hz);
        const double capacitance = 1 / (ws * ws * b.inductance);
        const C impedance = C(b.resistance, w * b.inductance - 1 / (w * capacitance));
        admittance += 1.0 / impedance;
    }
    return admittance;
}

std::complex<double> CrystalModel::transfer(double frequency_hz,
                                            double fundamental_shift_hz) const {
    const std::complex<double> crystal = 1.0 / admittance(frequency_hz, fundamental_shift_hz);
    return parameters_.load_resistance /
           (parameters_.source_resistance + parameters_.load_resistance + crystal);
}

DetectorReading CrystalModel::response(double frequency_hz, double fundamental_shift_hz) const {
    const std::complex<double> h = transfer(frequency_hz, fundamental_shift_hz);
    DetectorReading reading;
    reading.gain_db = parameters_.detector_gain_db + 20 * std::log10(std::abs(h));
    // The phase detector compares the crystal current with the drive shifted by 90
    // degrees and reports the size of the difference: the capacitive path far from
    // resonance (current leading by 90 degrees) reads 0, the series resonance reads 90.
    reading.phase_deg = 90.0 - std::fabs(std::arg(h)) * 180.0 / pi;
    return reading;
}
