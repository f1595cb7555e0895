// The resonance fit against the simulated crystal's own truth: the series resonance and the
// half bandwidth of each motional branch, for loads that move and widen the resonance, on
// both crystals and through circuits of different C0, path resistance and detector gain.
#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"
#include "common/constants.h"
#include "common/overtoneTables.h"
#include "crystal_cases.h"
#include "numerics/resonanceFit.h"
#include "processors/sweepExchange.h"
#include "protocol/converterCounts.h"
#include "simulator/crystalModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace crystal_cases;

constexpr double pi = 3.14159265358979323846;

// One sweep as the application receives it: the detector's readings through the
// converter (noise of 1.2 counts, rounding, the ends of its range) and back.
struct Sweep {
    std::vector<double> frequency, amplitude, phase;
};

Sweep sweep(const CrystalModel& model, double first, double last, std::mt19937_64& rng,
            int points = 501) {
    std::normal_distribution<double> noise(0.0, 1.2);
    Sweep s;
    for (int i = 0; i < points; ++i) {
        const double f = first + (last - first) * i / (points - 1);
        const DetectorReading reading = model.response(f);
        s.frequency.push_back(f);
        s.amplitude.push_back(ConverterCounts::to_gain_db(
            ConverterCounts::from_gain_db(reading.gain_db, noise(rng))));
        s.phase.push_back(ConverterCounts::to_phase_deg(
            ConverterCounts::from_phase_deg(reading.phase_deg, noise(rng))));
    }
    return s;
}

ResonanceReadings readings_of(const Sweep& s) {
    ResonanceReadings r{s.frequency, s.amplitude, s.phase};
    r.amplitude_floor_db = ConverterCounts::to_gain_db(0) + 1e-9;
    r.amplitude_ceiling_db = ConverterCounts::to_gain_db(ConverterCounts::max_count) - 1e-9;
    r.amplitude_resolution_db = ConverterCounts::to_gain_db(1) - ConverterCounts::to_gain_db(0);
    r.phase_resolution_deg = ConverterCounts::to_phase_deg(1) - ConverterCounts::to_phase_deg(0);
    return r;
}

CrystalParameters crystal(CrystalType type, const CrystalCircuit& circuit,
                          const CrystalLoad& load = {}) {
    CrystalParameters p = CrystalParameters::for_type(type);
    p.set_circuit(circuit);
    p.load = load;
    return p;
}

// The band the measurement sweeps for harmonic n: the overtone table's window around the
// resonance, and for the ninth of a 5 MHz crystal, whose table band is 5 MHz wide, a band a
// few of its widths wide around it, as a sweep that follows the resonance has.
std::pair<double, double> band(const CrystalModel& bare, int n) {
    const std::vector<int>& harmonics = bare.parameters().harmonics;
    std::vector<double> peaks;
    for (int h : harmonics) peaks.push_back(bare.series_resonance_hz(h));
    const double f = bare.series_resonance_hz(n);
    if (n == 9) return {f - 10000, f + 10000};
    const int row = int(std::find(harmonics.begin(), harmonics.end(), n) - harmonics.begin());
    const OvertoneWindow window = *OvertoneTables::window_for(peaks, row);
    return {window.start, window.stop};
}

// The columns of a CSV file with one header line.
std::vector<std::vector<double>> csv_columns(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<double>> columns;
    std::string line;
    if (!std::getline(in, line)) return columns;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t c = 0;
        for (std::string field; std::getline(fields, field, ','); ++c) {
            if (columns.size() <= c) columns.resize(c + 1);
            columns[c].push_back(std::stod(field));
        }
    }
    return columns;
}

double spread(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v) mean += x / double(v.size());
    double s = 0;
    for (double x : v) s += (x - mean) * (x - mean);
    return std::sqrt(s / double(v.size() - 1));
}

TEST(ResonanceFit, RecoversShiftAndWidthOfEveryLoadHarmonicAndCircuit) {
    std::mt19937_64 rng(11);
    for (const Circuit& variant : circuits) {
        for (CrystalType type : {CrystalType::MHz5, CrystalType::MHz10}) {
            const CrystalModel bare(crystal(type, variant.circuit));
            const double path = variant.circuit.source_resistance + variant.circuit.load_resistance;
            for (int n : bare.parameters().harmonics) {
                SCOPED_TRACE(std::string(variant.name) + ", " +
                             (type == CrystalType::MHz5 ? "5" : "10") +
                             " MHz, n = " + std::to_string(n));
                const auto [first, last] = band(bare, n);
                const Sweep reference = sweep(bare, first, last, rng);
                const ResonanceFit identified = identify_resonance(readings_of(reference));
                ASSERT_TRUE(identified.ok()) << identified.reason;
                // The circuit as it is, normalised by the path: nothing of it was given.
                EXPECT_NEAR(identified.circuit.inductance_s / (bare.motional_inductance_h() / path),
                            1.0, 0.02);
                EXPECT_NEAR(
                    identified.circuit.shunt_s / (variant.circuit.parallel_capacitance * path), 1.0,
                    0.02);
                EXPECT_LT(identified.residual, 1.3);

                // The noise floor of a change between two sweeps: the same unloaded crystal
                // swept again, three standard deviations of a difference of two.
                std::vector<double> gammas, dissipations;
                for (int k = 0; k < 10; ++k) {
                    const ResonanceFit again = fit_resonance(
                        readings_of(sweep(bare, first, last, rng)), identified.circuit);
                    ASSERT_TRUE(again.ok()) << again.reason;
                    gammas.push_back(again.half_bandwidth_hz);
                    dissipations.push_back(again.dissipation());
                }
                const double gamma_floor = 3 * std::sqrt(2.0) * spread(gammas);
                const double dissipation_floor = 3 * std::sqrt(2.0) * spread(dissipations);

                for (const Load& load : loads) {
                    SCOPED_TRACE(load.name);
                    const CrystalModel loaded(crystal(type, variant.circuit, load.load));
                    const ResonanceFit fit = fit_resonance(
                        readings_of(sweep(loaded, first, last, rng)), identified.circuit);
                    ASSERT_TRUE(fit.ok()) << fit.reason;
                    const double true_shift =
                        (loaded.series_resonance_hz(n) - bare.series_resonance_hz(n)) / n;
                    const double true_widening =
                        loaded.half_bandwidth_hz(n) - bare.half_bandwidth_hz(n);
                    const double shift = (fit.series_hz - identified.series_hz) / n;
                    const double widening = fit.half_bandwidth_hz - identified.half_bandwidth_hz;
                    EXPECT_NEAR(shift, true_shift,
                                (load.rigid ? 0.005 : 0.02) * std::fabs(true_shift));
                    EXPECT_NEAR(widening, true_widening,
                                std::max(0.05 * std::fabs(true_widening), gamma_floor));
                    if (load.rigid) {
                        EXPECT_LT(std::fabs(fit.dissipation() - identified.dissipation()),
                                  dissipation_floor);
                    }
                    EXPECT_LT(fit.residual, 1.3);
                }
            }
        }
    }
}

TEST(ResonanceFit, IdentificationUnderLiquidServesTheSameRun) {
    // A run that starts in water: the circuit is identified on the wide, shallow curve and
    // the later sweeps of a heavier liquid are measured against it.
    std::mt19937_64 rng(5);
    const CrystalCircuit circuit;
    const CrystalModel bare(crystal(CrystalType::MHz5, circuit));
    const CrystalModel water(crystal(CrystalType::MHz5, circuit, liquid(998.2, 1.002e-3)));
    const CrystalModel heavier(crystal(CrystalType::MHz5, circuit, liquid(1150, 8e-3)));
    for (int n : {1, 3, 5, 7}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const auto [first, last] = band(bare, n);
        const ResonanceFit identified =
            identify_resonance(readings_of(sweep(water, first, last, rng)));
        ASSERT_TRUE(identified.ok()) << identified.reason;
        const ResonanceFit fit =
            fit_resonance(readings_of(sweep(heavier, first, last, rng)), identified.circuit);
        ASSERT_TRUE(fit.ok()) << fit.reason;
        const double true_shift = heavier.series_resonance_hz(n) - water.series_resonance_hz(n);
        const double true_widening = heavier.half_bandwidth_hz(n) - water.half_bandwidth_hz(n);
        EXPECT_NEAR(fit.series_hz - identified.series_hz, true_shift, 0.02 * std::fabs(true_shift));
        EXPECT_NEAR(fit.half_bandwidth_hz - identified.half_bandwidth_hz, true_widening,
                    0.05 * true_widening);
    }
}

TEST(ResonanceFit, SaysWhyItHasNoValue) {
    std::mt19937_64 rng(3);
    const CrystalModel bare(crystal(CrystalType::MHz5, CrystalCircuit{}));
    const double f9 = bare.series_resonance_hz(9);
    const ResonanceFit circuit =
        identify_resonance(readings_of(sweep(bare, f9 - 10000, f9 + 10000, rng)));
    ASSERT_TRUE(circuit.ok());

    struct Case {
        const char* name;
        Sweep readings;
        ResonanceFitStatus expected;
        const char* reason;
    };
    std::vector<double> peaks;
    for (int h : bare.parameters().harmonics) peaks.push_back(bare.series_resonance_hz(h));
    const OvertoneWindow table_band = *OvertoneTables::window_for(peaks, 4);
    Sweep clipped = sweep(bare, f9 - 10000, f9 + 10000, rng);
    for (double& a : clipped.amplitude) a = ConverterCounts::to_gain_db(0);
    const Case cases[] = {
        // 10 kHz steps over a curve a few hundred Hz wide.
        {"the overtone table's band of the ninth",
         sweep(bare, table_band.start, table_band.stop, rng), ResonanceFitStatus::unresolved,
         "the sweep's step is wider than the resonance"},
        {"every amplitude at the converter's floor", clipped, ResonanceFitStatus::failed,
         "too few readings within the converter's range"},
        // Between two harmonics there is nothing but C0.
        {"a band with no resonance", sweep(bare, 30e6, 30.02e6, rng), ResonanceFitStatus::failed,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResonanceFit fit = fit_resonance(readings_of(c.readings), circuit.circuit);
        EXPECT_EQ(fit.status, c.expected) << fit.reason;
        EXPECT_FALSE(fit.reason.empty());
        if (c.reason) {
            EXPECT_EQ(fit.reason, c.reason);
        }
        const ResonanceFit identified = identify_resonance(readings_of(c.readings));
        EXPECT_FALSE(identified.ok());
        EXPECT_FALSE(identified.reason.empty());
    }

    const std::vector<double> three(3, 0.0), two(2, 0.0);
    EXPECT_THROW(fit_resonance(ResonanceReadings{three, two, three}, circuit.circuit),
                 std::invalid_argument);
    EXPECT_THROW(identify_resonance(ResonanceReadings{three, three, two}), std::invalid_argument);
}

// The loads of the simulated crystal against the relations they generalise, and against a
// published solution of a measured polymer film.
TEST(CrystalLoads, SoftFilmMeetsItsLimitsAndAPublishedSolution) {
    const double f1 = 4995000.0;
    const QuartzConstants quartz;
    const SauerbreyRelation sauerbrey(f1, quartz);
    const KanazawaGordon water(f1, NewtonianLiquid::water_20c(), quartz);
    for (int n : {1, 3, 5, 7, 9}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        // A stiff film moves with the surface: Sauerbrey, no loss.
        const ViscoelasticFilm stiff{1770, 1000, {1e12, 1e9}};
        const auto rigid = CrystalModel::load_shift_hz(
            f1, CrystalModel::film_impedance(f1, n, stiff, std::nullopt), quartz);
        EXPECT_NEAR(rigid.real(), sauerbrey.frequency_shift_of_ng_per_cm2(1770, n),
                    1e-4 * std::fabs(rigid.real()));
        EXPECT_NEAR(rigid.imag(), 0.0, 1e-3);
        // A film of no thickness under water: Kanazawa and Gordon.
        const ViscoelasticFilm nothing{0, 1000, {0.5e6, 0.5e6}};
        const auto wet = CrystalModel::load_shift_hz(
            f1, CrystalModel::film_impedance(f1, n, nothing, NewtonianLiquid::water_20c()), quartz);
        EXPECT_NEAR(wet.real(), water.frequency_shift(n), 1e-9 * std::fabs(wet.real()));
        EXPECT_NEAR(wet.imag(), water.half_bandwidth_shift(n), 1e-9 * wet.imag());
    }

    // The reference solution (dρ, |G*₃|ρ, φ of a power-law modulus, fitted to Δf₃, Δf₅ and
    // ΔΓ₃ with f1 = 5 MHz and Z_q = 8.84e6) gives back the shifts it was fitted to.
    const std::string dir = std::string(LUNARO_GOLDEN_DIR) + "/../reference-data/viscoelastic/";
    const auto shifts = csv_columns(dir + "polymer_film_shifts.csv");
    const auto solution = csv_columns(dir + "polymer_film_solution_3.5_3.csv");
    ASSERT_EQ(shifts.size(), 7u);
    ASSERT_EQ(solution.size(), 4u);
    ASSERT_EQ(solution[0].size(), shifts[0].size());
    ASSERT_FALSE(solution[0].empty());
    const QuartzConstants reference_quartz{8.84e6};
    for (std::size_t row = 0; row < solution[0].size(); ++row) {
        const double density = 1000.0;  // any: only dρ and Gρ enter
        const double areal_mass_ng_per_cm2 = solution[1][row] * 1e-3 * 1e8;
        const double g3 = solution[2][row] * 1e3 / density;
        const double phi = solution[3][row] * pi / 180;
        auto shift = [&](int n) {
            const double g = g3 * std::pow(n / 3.0, phi / (pi / 2));
            const ViscoelasticFilm film{areal_mass_ng_per_cm2, density, std::polar(g, phi)};
            return CrystalModel::load_shift_hz(
                5e6, CrystalModel::film_impedance(5e6, n, film, std::nullopt), reference_quartz);
        };
        EXPECT_NEAR(shift(3).real(), shifts[3][row], 1e-3 * std::fabs(shifts[3][row]));
        EXPECT_NEAR(shift(5).real(), shifts[5][row], 1e-3 * std::fabs(shifts[5][row]));
        EXPECT_NEAR(shift(3).imag(), shifts[4][row], 1e-2 * shifts[4][row]);
    }
}

}  // namespace
