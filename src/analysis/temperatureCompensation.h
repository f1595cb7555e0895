#pragma once
#include "analysis/combinedRow.h"
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"
#include "analysis/temperatureCalibration.h"

#include <optional>

// Water's density and viscosity at t °C, from published correlations: the density of
// G. S. Kell, J. Chem. Eng. Data 20 (1975) 97 (0 to 150 °C) and the viscosity by Vogel's
// equation eta = A exp(B / (T - C)) with A = 0.02939 mPa s, B = 507.88 K, C = 149.3 K
// (D. S. Viswanath, G. Natarajan, Data Book on the Viscosity of Liquids, 1989), within
// about 0.5 % of the tabulated values from 10 to 50 °C.
struct WaterProperties {
    static double density_kg_per_m3(double temperature_c);
    static double viscosity_pa_s(double temperature_c);
    static NewtonianLiquid at(double temperature_c);
};

// Takes the temperature out of a harmonic's f_n and D_n: each reading becomes what it would
// have been at the calibration's centre temperature. The bare crystal's part is the
// calibration's polynomials; under water (the stated liquid is water) the liquid's own part
// comes on top, the change of the Kanazawa-Gordon load with water's density and viscosity.
// A harmonic the calibration does not hold is left as it is; so is the liquid's part of a
// liquid other than water, whose temperature dependence is not known.
class TemperatureCompensation {
  public:
    TemperatureCompensation(TemperatureCalibration calibration, double fundamental_hz,
                            std::optional<NewtonianLiquid> liquid, QuartzConstants quartz = {});

    const TemperatureCalibration& calibration() const { return calibration_; }
    bool liquid_term() const { return water_; }
    double to_temperature_c() const { return calibration_.centre_c(); }

    // The reading of a sample taken at `temperature_c`; NaN temperature: as it is.
    OvertoneReading compensated(const OvertoneReading& reading, double temperature_c) const;

    // What is taken off f_n / n (Hz) and D_n at `temperature_c`.
    double frequency_term(int harmonic, double temperature_c) const;
    double dissipation_term(int harmonic, double temperature_c) const;

  private:
    TemperatureCalibration calibration_;
    double fundamental_hz_;
    bool water_ = false;
    QuartzConstants quartz_;
};
