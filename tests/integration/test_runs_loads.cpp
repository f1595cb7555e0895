// The whole road from the simulated K-5 to the combined overtone log, against the
// simulator's own physics: a crystal of each type, behind circuits of different C0, path
// resistance and detector gain, is calibrated, measured bare, then loaded with a rigid film,
// water, a more viscous liquid, a soft film and a soft film under water. Every harmonic's
// DeltaF<n>_n and DeltaGamma<n> in the file must be the shift the simulated crystal was
// given (its motional branches, moved by Sauerbrey's film shift, Kanazawa-Gordon's liquid
// and the small-load impedance of a soft film), whatever the circuit does to the curve the
// detector sees; the bands follow the resonances, so the 9th overtone of a 5 MHz crystal is
// among them. The device answers at once: nothing waits on the sweep time, and the loads go
// on at fixed sweeps, so the run is the same every time.
//
// With LUNARO_ERROR_TABLE set, the table of true and measured values is printed.
#include "common/console.h"
#include "crystal_cases.h"
#include "processors/calibrationProcess.h"
#include "simulator/crystalModel.h"
#include "test_runs_support.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace runs;
using namespace crystal_cases;

constexpr double pi = 3.14159265358979323846;

struct Case {
    CrystalType crystal;
    Circuit circuit;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.crystal == CrystalType::MHz5 ? "MHz5_" : "MHz10_") +
           info.param.circuit.name;
}

// The fields of every data row of the combined log.
std::vector<std::vector<std::string>> rows_of(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    const auto lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(split(line, ','));
        if (!line.empty() && line.back() == ',') rows.back().emplace_back();
    }
    return rows;
}

// The columns of harmonic t (its position among the tracked ones) in a row.
struct Columns {
    static constexpr std::size_t per_harmonic = 7;
    static std::size_t at(std::size_t t) { return 4 + per_harmonic * t; }
    static constexpr std::size_t f = 0, d = 1, delta_f_n = 2, delta_d = 3, gamma = 5,
                                 delta_gamma = 6;
};

double number(const std::vector<std::string>& row, std::size_t t, std::size_t column) {
    const std::string& field = row.at(Columns::at(t) + column);
    return field.empty() ? std::nan("") : std::stod(field);
}

bool every_harmonic_valued(const std::vector<std::string>& row, std::size_t harmonics) {
    for (std::size_t t = 0; t < harmonics; ++t)
        if (std::isnan(number(row, t, Columns::f))) return false;
    return true;
}

double standard_deviation(const std::vector<double>& v) {
    double mean = 0;
    for (double x : v) mean += x / double(v.size());
    double s = 0;
    for (double x : v) s += (x - mean) * (x - mean);
    return std::sqrt(s / double(v.size() - 1));
}

class LoadTable : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override { dir = std::make_unique<testsupport::TempDir>(true); }
    void TearDown() override { dir.reset(); }
    std::unique_ptr<testsupport::TempDir> dir;
};

TEST_P(LoadTable, EveryHarmonicShowsTheShiftAndWideningTheCrystalWasGiven) {
    const Case c = GetParam();
    InstrumentSettings settings = zero_delay_settings();
    settings.crystal = c.crystal;
    settings.circuit = c.circuit.circuit;
    // No drift: the bare crystal stays where its reference was taken.
    settings.ppm_per_kelvin = 0.0;
    SimulatedDevice device;
    device.instrument().configure(settings);

    // The calibration of this crystal behind this circuit, as a user makes it first.
    fs::create_directories(Constants::csv_calibration_export_path);
    make_log_directory();
    {
        CalibrationProcess calibration{ParserProcess(std::make_shared<ChannelSet>()),
                                       device.context};
        ConsoleCapture console;
        calibration.open(
            SimulatedDevice::port(),
            std::string(c.crystal == CrystalType::MHz5 ? CalibrationProcess::crystal_5MHz
                                                       : CalibrationProcess::crystal_10MHz));
        calibration.start();
        ASSERT_TRUE(wait_until([&] { return !calibration.is_alive(); }));
    }

    CrystalParameters crystal = CrystalParameters::for_type(c.crystal);
    crystal.set_circuit(c.circuit.circuit);
    const CrystalModel bare(crystal);
    const std::vector<int>& harmonics = crystal.harmonics;
    const std::size_t count = harmonics.size();

    // The loads go on at fixed sweeps, as a user changes them between two sweeps, so that
    // the run, its noise included, is the same every time: the bare crystal for
    // `bare_cycles` cycles, then each load for `load_cycles`.
    const std::size_t average = 2;
    constexpr std::size_t bare_cycles = 16, load_cycles = 14;
    const std::size_t cycles = bare_cycles + load_cycles * std::size(loads);
    auto exchanges = std::make_shared<std::atomic<std::size_t>>(0);
    const std::shared_ptr<SimulatedInstrument> instrument = device.shared_instrument;
    ScriptedPort port([=](const std::string& command) {
        const std::size_t k = (*exchanges)++;
        const std::size_t cycle = k / count;
        if (k % count == 0 && cycle >= bare_cycles && (cycle - bare_cycles) % load_cycles == 0 &&
            (cycle - bare_cycles) / load_cycles < std::size(loads))
            instrument->set_load(loads[(cycle - bare_cycles) / load_cycles].load);
        return instrument->reply_to(command).bytes;
    });
    Worker worker(port.context(), std::string(ScriptedPort::name));
    std::vector<int> rows;
    for (std::size_t t = 0; t < count; ++t) rows.push_back(int(t));
    worker.set_tracked_rows(rows);
    worker.set_average(average);
    {
        ConsoleCapture console;
        ASSERT_TRUE(worker.start());
        ASSERT_TRUE(drive_until(worker, [&] { return *exchanges >= cycles * count; }));
        worker.stop();
        Worker::join_all_runs();
        worker.drain();
    }
    // One row a cycle from the end of the warm-up on: row r is that of cycle r + average.
    const auto combined = rows_of(worker.combined_log_path().value_or(""));
    ASSERT_GE(combined.size(), cycles - average);
    const auto row_of_cycle = [&](std::size_t cycle) { return combined.at(cycle - average); };

    // The bare crystal: every harmonic's reference is its first value, and the noise of its
    // rows.
    std::size_t valued_from = 0;
    while (valued_from < bare_cycles - average &&
           !every_harmonic_valued(combined[valued_from], count))
        ++valued_from;
    ASSERT_LE(valued_from + 8, bare_cycles - average) << "the bare crystal had too few rows";
    std::vector<double> d_floor(count), gamma_floor(count);
    for (std::size_t t = 0; t < count; ++t) {
        std::vector<double> d, gamma;
        for (std::size_t i = valued_from; i < bare_cycles - average; ++i) {
            d.push_back(number(combined[i], t, Columns::delta_d));
            gamma.push_back(number(combined[i], t, Columns::delta_gamma));
        }
        // Three standard deviations of the difference of two independent rows.
        d_floor[t] = 3 * std::sqrt(2.0) * standard_deviation(d);
        gamma_floor[t] = 3 * std::sqrt(2.0) * standard_deviation(gamma);
    }

    const bool print = std::getenv("LUNARO_ERROR_TABLE") != nullptr;
    for (std::size_t k = 0; k < std::size(loads); ++k) {
        const Load& load = loads[k];
        SCOPED_TRACE(load.name);
        // The load's last cycle: every mean holds loaded sweeps only, each fitted, a band the
        // resonance left having found it again.
        const auto row = row_of_cycle(bare_cycles + (k + 1) * load_cycles - 1);
        ASSERT_TRUE(every_harmonic_valued(row, count)) << row.back();
        EXPECT_EQ(row.back(), "");

        crystal.load = load.load;
        const CrystalModel loaded(crystal);
        for (std::size_t t = 0; t < count; ++t) {
            const int n = harmonics[t];
            SCOPED_TRACE("n = " + std::to_string(n));
            const double true_shift =
                (loaded.series_resonance_hz(n) - bare.series_resonance_hz(n)) / n;
            const double true_widening = loaded.half_bandwidth_hz(n) - bare.half_bandwidth_hz(n);
            const double true_d = 2 * loaded.half_bandwidth_hz(n) / loaded.series_resonance_hz(n) -
                                  2 * bare.half_bandwidth_hz(n) / bare.series_resonance_hz(n);
            if (load.load.liquid && !load.load.soft_film) {
                // The truth itself is Kanazawa and Gordon's: -sqrt(n) f0^(3/2)
                // sqrt(rho eta / (pi Z_q^2)), and as much widening.
                const double f0 = crystal.fundamental_hz;
                const double z_q = crystal.quartz.acoustic_impedance;
                const NewtonianLiquid& l = *load.load.liquid;
                const double kanazawa_gordon =
                    -std::sqrt(double(n)) * std::pow(f0, 1.5) *
                    std::sqrt(l.density_kg_per_m3 * l.viscosity_pa_s / (pi * z_q * z_q)) / n;
                EXPECT_NEAR(true_shift, kanazawa_gordon, 1e-6 * std::fabs(kanazawa_gordon));
                EXPECT_NEAR(true_widening, -kanazawa_gordon * n, 1e-6 * std::fabs(true_widening));
            }
            const double shift = number(row, t, Columns::delta_f_n);
            const double widening = number(row, t, Columns::delta_gamma);
            const double d = number(row, t, Columns::delta_d);
            if (print)
                std::printf(
                    "| %s | %s | %s | %d | %.2f | %.2f | %+.3f %% | %.2f | %.2f | %+.2f %% "
                    "| %.3e | %.3e | %.1e |\n",
                    c.crystal == CrystalType::MHz5 ? "5 MHz" : "10 MHz", c.circuit.name, load.name,
                    n, true_shift, shift, 100 * (shift - true_shift) / std::fabs(true_shift),
                    true_widening, widening,
                    load.rigid ? 0.0 : 100 * (widening - true_widening) / true_widening, true_d, d,
                    d_floor[t]);
            // The file keeps the shift to the hundredth of a hertz.
            EXPECT_NEAR(shift, true_shift,
                        (load.rigid ? 0.005 : 0.02) * std::fabs(true_shift) + 0.005)
                << "DeltaF" << n << "_n";
            EXPECT_NEAR(widening, true_widening,
                        std::max(0.05 * std::fabs(true_widening), gamma_floor[t]) + 0.005)
                << "DeltaGamma" << n;
            if (load.rigid) {
                EXPECT_LT(std::fabs(d), d_floor[t]) << "DeltaD" << n << ": a film adds no loss";
                EXPECT_EQ(row.end()[-2], "Sauerbrey applies");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crystals, LoadTable,
    ::testing::Values(Case{CrystalType::MHz5, circuits[0]}, Case{CrystalType::MHz5, circuits[1]},
                      Case{CrystalType::MHz5, circuits[2]}, Case{CrystalType::MHz10, circuits[0]},
                      Case{CrystalType::MHz10, circuits[1]}, Case{CrystalType::MHz10, circuits[2]}),
    case_name);

}  // namespace
