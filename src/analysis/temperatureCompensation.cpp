/*
 * Removes from a reading the part of its frequency and dissipation that is due to the temperature
 * differing from to_temperature_c(). The correction adds up to two differences between the two
 * temperatures: that of the bare crystal, from the calibration polynomials, and that of the water
 * load, when the stated liquid is water. compensated() subtracts both terms and derives the half
 * bandwidth from the results.
 */
#include "analysis/temperatureCompensation.h"

#include "analysis/kanazawaGordon.h"

#include <cmath>
#include <utility>

double WaterProperties::density_kg_per_m3(double t) {
    const double numerator = 999.83952 + 16.945176 * t - 7.9870401e-3 * t * t -
                             46.170461e-6 * t * t * t + 105.56302e-9 * t * t * t * t -
                             280.54253e-12 * t * t * t * t * t;
    return numerator / (1.0 + 16.879850e-3 * t);
}

// At 20 °C this gives about 1.0035e-3 Pa·s, slightly above the fixed 1.002e-3 of water_20c().
double WaterProperties::viscosity_pa_s(double t) {
    return 0.02939e-3 * std::exp(507.88 / (t + 273.15 - 149.3));
}

NewtonianLiquid WaterProperties::at(double temperature_c) {
    return {density_kg_per_m3(temperature_c), viscosity_pa_s(temperature_c)};
}

namespace {

// The stated liquid is water when it is the program's water (20 °C), to a part in 10⁴.
bool is_water(const std::optional<NewtonianLiquid>& liquid) {
    if (!liquid) return false;
    const NewtonianLiquid w = NewtonianLiquid::water_20c();
    // The tolerance is relative: a density of 998.3 instead of 998.2 is already off by 1.002e-4
    // and no longer counts as water.
    return std::fabs(liquid->density_kg_per_m3 / w.density_kg_per_m3 - 1) < 1e-4 &&
           std::fabs(liquid->viscosity_pa_s / w.viscosity_pa_s - 1) < 1e-4;
}

}  // namespace

// Only the verdict on the liquid is kept, not its values; the properties of water are later
// computed for each temperature.
TemperatureCompensation::TemperatureCompensation(TemperatureCalibration calibration,
                                                 double fundamental_hz,
                                                 std::optional<NewtonianLiquid> liquid,
                                                 QuartzConstants quartz)
    : calibration_(std::move(calibration)),
      fundamental_hz_(fundamental_hz),
      water_(is_water(liquid)),
      quartz_(quartz) {}

// The result is per harmonic number, in the scale of the calibration's f_n / n, so the liquid's
// shift is divided by n. A harmonic absent from the calibration contributes no crystal part.
double TemperatureCompensation::frequency_term(int harmonic, double t) const {
    double term = 0.0;
    if (const HarmonicTemperatureFit* h = calibration_.of(harmonic))
        term += h->frequency.at(t) - h->frequency.at(to_temperature_c());
    if (water_) {
        const KanazawaGordon now(fundamental_hz_, WaterProperties::at(t), quartz_);
        // Both loads come from the same formulas, not from the stated liquid, so the term vanishes
        // exactly when t equals to_temperature_c().
        const KanazawaGordon then(fundamental_hz_, WaterProperties::at(to_temperature_c()),
                                  quartz_);
        term += (now.frequency_shift(harmonic) - then.frequency_shift(harmonic)) / harmonic;
    }
    return term;
}

double TemperatureCompensation::dissipation_term(int harmonic, double t) const {
    double term = 0.0;
    if (const HarmonicTemperatureFit* h = calibration_.of(harmonic))
        term += h->dissipation.at(t) - h->dissipation.at(to_temperature_c());
    if (water_) {
        const KanazawaGordon now(fundamental_hz_, WaterProperties::at(t), quartz_);
        const KanazawaGordon then(fundamental_hz_, WaterProperties::at(to_temperature_c()),
                                  quartz_);
        // Dissipation is calibrated as D_n itself, so there is no division by n here.
        term += now.dissipation_shift(harmonic) - then.dissipation_shift(harmonic);
    }
    return term;
}

OvertoneReading TemperatureCompensation::compensated(const OvertoneReading& reading,
                                                     double temperature_c) const {
    // Without a finite temperature the reading passes through uncorrected instead of turning into
    // NaN.
    if (!std::isfinite(temperature_c)) return reading;
    OvertoneReading r = reading;
    // Back to the scale of f_n: a term of 2 Hz takes 6 Hz off the third harmonic.
    const double df = reading.harmonic * frequency_term(reading.harmonic, temperature_c);
    const double dd = dissipation_term(reading.harmonic, temperature_c);
    r.frequency_hz -= df;
    r.dissipation -= dd;
    // Γ = D f / 2 follows the compensated values.
    r.half_bandwidth_hz = r.dissipation * r.frequency_hz / 2;
    return r;
}
