// The temperature taken out of the combined log against the simulated K-5 in its own time:
// a bare-crystal calibration from a recording over ±2 K, then the room's cycle (±0.25 K)
// measured in air and under water, whose amplitude in Δf_n/n must shrink tenfold on every
// harmonic with the compensation.
#include "stability_support.h"
#include "test_faults_support.h"
#include "test_headless_program.h"

#include "analysis/temperatureCompensation.h"
#include "core/temperatureCalibrationFile.h"

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace stability;

class SimulatedTemperature : public SimulatedCrystalTest {};

// The value of column `name` in every row of the combined log, with the relative times.
std::vector<std::pair<double, double>> series(const Baseline& b, const std::string& name) {
    const auto header = split(b.rows.front(), ',');
    std::size_t time = header.size(), column = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string h = header[i];
        if (!h.empty() && h.back() == '\r') h.pop_back();
        if (h == "Relative_time") time = i;
        if (h == name) column = i;
    }
    std::vector<std::pair<double, double>> out;
    for (std::size_t r = 1; r < b.rows.size(); ++r) {
        const auto fields = split(b.rows[r], ',');
        if (column < fields.size() && time < fields.size() && !fields[column].empty())
            out.push_back({std::stod(fields[time]), std::stod(fields[column])});
    }
    return out;
}

// The amplitude of the room's 1800 s cycle in a column: the least-squares sine and cosine
// of that period (with a constant) over one whole period after the means have filled.
double cycle_amplitude(const std::vector<std::pair<double, double>>& values) {
    constexpr double period = 1800.0, from = 60.0;
    std::vector<std::array<double, 4>> rows;
    for (const auto& [t, v] : values)
        if (t >= from && t < from + period) {
            const double w = 2 * M_PI * t / period;
            rows.push_back({1.0, std::sin(w), std::cos(w), v});
        }
    Eigen::MatrixXd a(static_cast<Eigen::Index>(rows.size()), 3);
    Eigen::VectorXd y(static_cast<Eigen::Index>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(i);
        a(k, 0) = rows[i][0];
        a(k, 1) = rows[i][1];
        a(k, 2) = rows[i][2];
        y(k) = rows[i][3];
    }
    const Eigen::Vector3d c = a.colPivHouseholderQr().solve(y);
    return std::hypot(c(1), c(2));
}

InstrumentSettings warming(double swing_k, bool water) {
    InstrumentSettings settings = quiet_instrument();
    settings.ppm_per_kelvin = -0.5;
    settings.temperature_swing_k = swing_k;
    if (water) {
        settings.load.liquid = NewtonianLiquid::water_20c();
        settings.liquid_follows_temperature = true;
    }
    return settings;
}

void set_aside(const std::string& suffix) {
    fs::rename("raw", "raw-" + suffix);
    fs::rename("out", "out-" + suffix);
}

TEST_F(SimulatedTemperature, TheRoomCycleShrinksTenfoldOnEveryHarmonicInAirAndWater) {
    // The calibration: the bare crystal in air over ±2 K, a whole cycle and more.
    BaselineSetup calibration_run;
    calibration_run.instrument = warming(2.0, false);
    calibration_run.rows = {0, 1, 2};
    calibration_run.minutes = 32.0;
    const Baseline calibration_rows = simulated_baseline(calibration_run);
    const TemperatureCalibration calibration =
        TemperatureCalibrationFile::fit_combined_log(calibration_rows.combined_log);
    RecordProperty("calibration", TemperatureCalibrationFile::summary(calibration));
    ASSERT_EQ(calibration.harmonics.size(), 3u);
    EXPECT_GT(calibration.max_c - calibration.min_c, 3.5);
    for (const HarmonicTemperatureFit& h : calibration.harmonics) {
        // The simulated crystal moves f_n/n by f0 · -0.5 ppm/K = -2.5 Hz/K, and D not at all.
        // The fit keeps what is there, a line for f and nothing for D, once the rows'
        // shared sweeps are allowed for.
        ASSERT_EQ(h.frequency.degree(), 1) << TemperatureCalibrationFile::summary(calibration);
        EXPECT_EQ(h.dissipation.degree(), 0) << TemperatureCalibrationFile::summary(calibration);
        EXPECT_NEAR(h.frequency.coefficients[1], -0.5e-6 * 5e6, 0.05) << h.harmonic;
        EXPECT_LT(h.frequency.residual, 0.1);
    }
    // Stored and read back, it is the same calibration.
    TemperatureCalibrationFile::save("Lunaro/TemperatureCalibration_5MHz.json", calibration);
    const TemperatureCalibration stored = TemperatureCalibrationFile::load_for_crystal_in_use();
    EXPECT_EQ(TemperatureCalibrationFile::to_json(stored),
              TemperatureCalibrationFile::to_json(calibration));
    set_aside("calibration");

    struct Case {
        const char* medium;
        bool water;
    };
    for (const Case& c : {Case{"air", false}, Case{"water", true}}) {
        SCOPED_TRACE(c.medium);
        BaselineSetup run;
        run.instrument = warming(0.2, c.water);
        run.rows = {0, 1, 2};
        run.minutes = 32.0;
        if (c.water) run.physics.liquid = NewtonianLiquid::water_20c();
        const Baseline raw = simulated_baseline(run);
        const Baseline compensated = reanalysed("compensated", stored);
        const Baseline again = reanalysed("again", stored);
        // The compensated columns are what the rows make of them, every time.
        EXPECT_EQ(again.combined_text, compensated.combined_text);
        EXPECT_EQ(again.description_text, compensated.description_text);
        const QJsonObject said = compensated.description["temperature_compensation"].toObject();
        EXPECT_EQ(said["liquid_term"].isNull(), !c.water) << compensated.description_text;
        EXPECT_FALSE(said["reference_temperature_c"].isNull());
        EXPECT_TRUE(raw.description["temperature_compensation"].isUndefined());
        for (const int n : {1, 3, 5}) {
            const std::string column = "DeltaF" + std::to_string(n) + "_n";
            const double before = cycle_amplitude(series(raw, column));
            const double after = cycle_amplitude(series(compensated, column));
            const std::string figure = std::string(c.medium) + " n=" + std::to_string(n);
            RecordProperty(figure + " before_hz", std::to_string(before));
            RecordProperty(figure + " after_hz", std::to_string(after));
            std::printf("%s: cycle amplitude of %s %.4f Hz raw, %.4f Hz compensated (%.0fx)\n",
                        c.medium, column.c_str(), before, after, before / after);
            // The cycle is there to take out: 0.2 K of -2.5 Hz/K in air; under water
            // the liquid's +7.7 Hz/K / sqrt(n) (Kanazawa-Gordon, 25 °C) on top.
            EXPECT_GT(before, 0.1);
            EXPECT_LT(after * 10, before) << figure;
            if (!c.water) continue;
            // Under water D moves too, by the liquid's viscous loss.
            const std::string d = "DeltaD" + std::to_string(n);
            const double d_before = cycle_amplitude(series(raw, d));
            const double d_after = cycle_amplitude(series(compensated, d));
            RecordProperty(figure + " d_before", std::to_string(d_before));
            RecordProperty(figure + " d_after", std::to_string(d_after));
            std::printf("%s: cycle amplitude of %s %.3g raw, %.3g compensated (%.0fx)\n", c.medium,
                        d.c_str(), d_before, d_after, d_before / d_after);
            EXPECT_LT(d_after * 10, d_before) << figure;
        }
        fs::remove_all("compensated");
        fs::remove_all("again");
        set_aside(c.medium);
    }
}

// The calibration's polynomial is as high as the data support: a quadratic crystal gets
// degree 2, a straight one degree 1, a flat one degree 0, never above 3.
TEST(TemperaturePolynomial, TheDegreeIsTheHighestTheDataSupport) {
    struct Case {
        std::vector<double> truth;  // c0, c1, c2, c3 about 25 °C
        int degree;
    };
    for (const Case& c : {Case{{5.0, 0.0, 0.0, 0.0}, 0}, Case{{5.0, -2.5, 0.0, 0.0}, 1},
                          Case{{5.0, -2.5, 0.3, 0.0}, 2}, Case{{5.0, -2.5, 0.3, 0.05}, 3}}) {
        std::vector<double> t, y;
        std::mt19937_64 rng(3);
        std::normal_distribution<double> noise(0.0, 0.01);
        for (int i = 0; i < 400; ++i) {
            const double x = -2.0 + 4.0 * i / 399.0;
            t.push_back(25.0 + x);
            y.push_back(c.truth[0] + c.truth[1] * x + c.truth[2] * x * x + c.truth[3] * x * x * x +
                        noise(rng));
        }
        const TemperaturePolynomial p = TemperaturePolynomial::fit(t, y, 25.0);
        EXPECT_EQ(p.degree(), c.degree) << c.truth[1] << " " << c.truth[2] << " " << c.truth[3];
        EXPECT_NEAR(p.residual, 0.01, 0.002);
    }
}

// Water's properties against tabulated values (IAPWS-95 as the CRC Handbook tabulates them):
// density 997.05 kg/m³ and viscosity 0.8900 mPa s at 25 °C, 992.22 and 0.6527 at 40 °C.
TEST(WaterProperties, MatchTheTabulatedValues) {
    EXPECT_NEAR(WaterProperties::density_kg_per_m3(25.0), 997.05, 0.02);
    EXPECT_NEAR(WaterProperties::density_kg_per_m3(40.0), 992.22, 0.02);
    EXPECT_NEAR(WaterProperties::viscosity_pa_s(25.0) / 0.8900e-3, 1.0, 0.005);
    EXPECT_NEAR(WaterProperties::viscosity_pa_s(40.0) / 0.6527e-3, 1.0, 0.01);
}

// The program itself: a headless run under water with the compensation, and its recording
// re-analysed with it, write the same combined log and description, byte for byte.
TEST(TemperatureCompensationProgram, ReanalysedTheCompensatedCombinedLogIsTheLiveOne) {
    testsupport::TempDir live, again;
    TemperatureCalibration calibration;
    calibration.crystal = "@5MHz_QCM";
    calibration.min_c = 23.0;
    calibration.max_c = 27.0;
    for (int n : {1, 3}) {
        HarmonicTemperatureFit h;
        h.harmonic = n;
        h.points = 100;
        h.frequency = {25.0, {0.0, -2.5, 0.02}, 0.01};
        h.dissipation = {25.0, {0.0, 1e-8}, 1e-9};
        calibration.harmonics.push_back(h);
    }
    for (const fs::path& dir : {live.path(), again.path()}) {
        fs::create_directories(dir / Constants::csv_calibration_export_path);
        TemperatureCalibrationFile::save(
            (dir / TemperatureCalibrationFile::path_for(calibration.crystal)).string(),
            calibration);
    }
    fs::copy_file(faults::golden_calibration() / "PeakFrequencies.txt",
                  live.path() / Constants::cvs_peakfrequencies_path());
    fs::copy_file(faults::golden_calibration() / "Calibration.txt",
                  live.path() / Constants::csv_calibration_path());
    const auto path = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    program::Outcome r = program::run(
        live.path(), {"--headless", "--simulate", "--sim-point-us", "0", "--no-system-ports",
                      "--overtones", "1,3", "--average", "2", "--count", "12", "--liquid", "water",
                      "--temperature-compensation", "--record-raw", path(live.path() / "raw")});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = program::run(again.path(), {"--reanalyse", path(live.path() / "raw"), "--out",
                                    path(again.path() / "out"), "--temperature-compensation"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* tail : {"_overtones.csv", "_overtones.json"}) {
        std::vector<fs::path> found;
        for (const fs::path& dir :
             {live.path() / "logged_data", again.path() / "out" / "logged_data"})
            for (const auto& entry : fs::directory_iterator(dir)) {
                const std::string name = entry.path().filename().string();
                if (name.size() > std::strlen(tail) &&
                    name.compare(name.size() - std::strlen(tail), std::strlen(tail), tail) == 0)
                    found.push_back(entry.path());
            }
        ASSERT_EQ(found.size(), 2u) << tail;
        const std::string bytes = testsupport::read_file(found[0]);
        EXPECT_EQ(found[0].filename(), found[1].filename());
        EXPECT_TRUE(bytes == testsupport::read_file(found[1])) << tail << " differs";
        if (std::string(tail) == "_overtones.json") {
            EXPECT_NE(bytes.find("\"temperature_compensation\""), std::string::npos);
        }
    }
    // Without a calibration the re-analysis is refused and says why.
    testsupport::TempDir none;
    r = program::run(none.path(), {"--reanalyse", path(live.path() / "raw"), "--out",
                                   path(none.path() / "out"), "--temperature-compensation"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no temperature calibration"), std::string::npos) << r.out << r.err;
}

}  // namespace
