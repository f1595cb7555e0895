/*
 * Checks the film model in both directions: ViscoelasticLoad turns a film into complex shifts,
 * frequency as the real part and half-bandwidth as the imaginary part, and ViscoelasticSolver
 * turns three of them back into areal mass, modulus times density and phase. Several tests build
 * the solver's input with the same forward model, so that model is pinned separately against the
 * simulated crystal and published solutions. ShiftNoise is fed rows before a solve; its level sets
 * the 1σ of the unknowns and can cause a row to be refused. The closed forms for a bulk liquid and
 * a thin film in air are checked without the solver.
 */
#include "analysis/bulkLiquid.h"
#include "analysis/kanazawaGordon.h"
#include "analysis/sauerbreyRelation.h"
#include "analysis/shiftNoise.h"
#include "analysis/solutionHarmonics.h"
#include "analysis/thinFilmInAir.h"
#include "analysis/viscoelasticLoad.h"
#include "analysis/viscoelasticSolver.h"
#include "simulator/crystalModel.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180;
const double nan = std::numeric_limits<double>::quiet_NaN();
// Used for the published solutions only; other solver tests take 8.834e6. The two differ by about
// 0.07 %, far more than the 1e-6 to which the published masses are compared, so they cannot be
// exchanged.
const double reference_zq = 8.84e6;

// The reference data's CSV (LF, a header line), column by column.
std::vector<std::vector<double>> csv_columns(const std::string& path) {
    // A file that cannot be opened gives no columns instead of an error, so callers must assert
    // the column count before they index.
    std::ifstream in(path);
    std::vector<std::vector<double>> columns;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t c = 0;
        for (std::string field; std::getline(fields, field, ','); ++c) {
            // Columns are created as fields turn up. A short line would leave its later columns
            // one value behind, so a row index only means the same row when all lines have equally
            // many fields.
            if (columns.size() <= c) columns.resize(c + 1);
            columns[c].push_back(std::stod(field));
        }
    }
    return columns;
}

std::string reference_file(const char* name) {
    return (testsupport::golden_dir() / ".." / "reference-data" / "viscoelastic" / name).string();
}

// The shifts a film gives each harmonic, as a row of the solver's input.
std::vector<OvertoneShift> shifts_of(const ViscoelasticLoad& load, const FilmLayer& film,
                                     std::vector<int> harmonics = {1, 3, 5, 7, 9}) {
    // The third member stays NaN, which shows that the solver works from the frequency and
    // half-bandwidth shifts alone. Positions follow the harmonics given: by default index 1 is n =
    // 3 and index 2 is n = 5, which later tests rely on.
    std::vector<OvertoneShift> row;
    for (int n : harmonics) {
        const auto shift = load.frequency_shift(n, film);
        row.push_back({n, shift.real(), nan, shift.imag()});
    }
    return row;
}

// No row is ever added, so it holds no noise estimate. A solve with it must still succeed, which
// lets tests look at the film alone.
const ShiftNoise no_noise;

// σ of white noise from the median second difference: 1.4826 median|d| / sqrt(6).
double sigma_of_median(double median) {
    // 1.4826 turns the median absolute value of a normal variable into its σ. A second difference
    // a - 2b + c of independent values has variance (1 + 4 + 1)σ², hence the √6. A median of 4
    // gives 1.4826 · 4 / 2.449 = 2.42.
    return 1.4826 * median / std::sqrt(6.0);
}

TEST(ViscoelasticSolver, ReproducesThePublishedSolutionOfThePolymerFilm) {
    const auto shifts = csv_columns(reference_file("polymer_film_shifts.csv"));
    const auto published = csv_columns(reference_file("polymer_film_solution_3.5_3.csv"));
    // These counts guard the indexing below: after column 0 the shifts come in pairs, Δf then ΔΓ,
    // for n = 1, 3 and 5. For k = 1 that is n = 3 in columns 3 and 4.
    ASSERT_EQ(shifts.size(), 7u);
    ASSERT_EQ(published.size(), 4u);
    ASSERT_EQ(published[0].size(), 10u);
    ASSERT_EQ(shifts[0].size(), published[0].size());

    // One solver serves all rows, in file order, as it would for a measured series.
    ViscoelasticSolver solver(ViscoelasticLoad(5e6, reference_zq), {3, 5, 3});
    for (std::size_t row = 0; row < shifts[0].size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        std::vector<OvertoneShift> input;
        for (int k = 0; k < 3; ++k)
            input.push_back({2 * k + 1, shifts[1 + 2 * k][row], nan, shifts[2 + 2 * k][row]});
        const FilmSolution solution = solver.solve(input, no_noise);
        ASSERT_TRUE(solution.solved()) << solution.status_text();
        const FilmFigures figures = FilmFigures::of(solution, 1.0);
        EXPECT_NEAR(figures.areal_mass_um_g_per_cm3, published[1][row], 1e-6 * published[1][row]);
        EXPECT_NEAR(figures.modulus_density_pa_g_per_cm3, published[2][row],
                    1e-6 * published[2][row]);
        EXPECT_NEAR(figures.phase_deg, published[3][row], 1e-4);
    }
}

// The forward model against the simulated crystal's own film impedance, written apart: a
// power-law modulus at harmonic n is a constant complex modulus there.
TEST(ViscoelasticLoad, AgreesWithTheSimulatedCrystalsFilmImpedance) {
    // The simulation works from its own impedance formula, so an error in the forward model cannot
    // cancel out here as it could in a round trip through the solver.
    const QuartzConstants quartz{8.84e6};
    for (const bool under_water : {false, true}) {
        const auto liquid =
            under_water ? std::optional(NewtonianLiquid::water_20c()) : std::nullopt;
        const ViscoelasticLoad load(5e6, quartz.acoustic_impedance, ModulusModel::power_law,
                                    liquid);
        const double density = 1100;
        const FilmLayer film{2e-3, 1e6 * density, 40 * deg};
        for (int n : {1, 3, 5, 7}) {
            SCOPED_TRACE("n = " + std::to_string(n) + (under_water ? " in water" : " in air"));
            // The load works with G*ρ and the simulated film with G* and ρ apart, so the density
            // is divided out. The factor 1e8 on the next line takes kg/m² to ng/cm²: 2e-3 becomes
            // 2e5.
            const std::complex<double> modulus = load.modulus_density(n, film) / density;
            const ViscoelasticFilm simulated{film.areal_mass * 1e8, density, modulus};
            const auto expected = CrystalModel::load_shift_hz(
                5e6, CrystalModel::film_impedance(5e6, n, simulated, liquid), quartz);
            // The load gives a film's shift relative to the crystal already in the liquid, while
            // the simulation gives film and liquid together. A film of zero mass yields the
            // liquid's part to subtract; in air there is none.
            const auto liquid_alone =
                under_water ? CrystalModel::load_shift_hz(
                                  5e6,
                                  CrystalModel::film_impedance(
                                      5e6, n, ViscoelasticFilm{0, density, modulus}, liquid),
                                  quartz)
                            : std::complex<double>{};
            const auto got = load.frequency_shift(n, film);
            // The tolerance is scaled by the whole shift, not by the difference, because the
            // rounding error comes from the two larger numbers being subtracted.
            EXPECT_NEAR(got.real(), (expected - liquid_alone).real(), 1e-9 * std::abs(expected));
            EXPECT_NEAR(got.imag(), (expected - liquid_alone).imag(), 1e-9 * std::abs(expected));
        }
    }
    // The limits: a stiff thin film is Sauerbrey's, and the Voigt form keeps G' constant.
    const ViscoelasticLoad voigt(5e6, quartz.acoustic_impedance, ModulusModel::voigt);
    // At n = 5 this film is only about 1/40000 of a shear wavelength thick, so its elasticity
    // hardly matters and the shift must be the pure mass shift.
    const FilmLayer stiff{1e-4, 1e16, 10 * deg};
    const SauerbreyRelation sauerbrey(5e6, quartz);
    EXPECT_NEAR(voigt.frequency_shift(5, stiff).real(), sauerbrey.frequency_shift(1e-4, 5), 1e-4);
    EXPECT_NEAR(voigt.modulus_density(9, stiff).real(), voigt.modulus_density(3, stiff).real(),
                1.0);
    // In the Voigt form the loss modulus grows in proportion to n, so from n = 3 to n = 9 it
    // triples while the storage modulus stays put.
    EXPECT_NEAR(voigt.modulus_density(9, stiff).imag(), 3 * voigt.modulus_density(3, stiff).imag(),
                1e3);
}

// Another test file has a FilmCase with other members. The unnamed namespace keeps the two types
// apart when both files are linked into one program, so this one must stay inside it.
struct FilmCase {
    const char* what;
    FilmLayer film;
    bool under_water;
    ModulusModel model;
    SolutionHarmonics solution;
};

// dρ in kg/m² (1e-3 is 1 µm at 1 g/cm³), |G*₃|ρ in Pa·kg/m³, φ. Thin films are a few
// percent of the shear wavelength thick, thick ones a fifth of it and more.
const FilmCase film_cases[] = {
    {"thin, nearly elastic", {0.5e-3, 1e12, 5 * deg}, false, ModulusModel::power_law, {3, 5, 3}},
    {"thin, 45°", {1e-3, 1e10, 45 * deg}, false, ModulusModel::power_law, {3, 5, 5}},
    {"thick, 20°", {3e-3, 2e10, 20 * deg}, false, ModulusModel::power_law, {3, 5, 3}},
    {"thick, 60°", {4e-3, 1e10, 60 * deg}, false, ModulusModel::power_law, {1, 3, 3}},
    {"thick, 85°", {5e-3, 2e10, 85 * deg}, false, ModulusModel::power_law, {3, 5, 3}},
    {"thin, 30°, 5.7_5", {1e-3, 1e11, 30 * deg}, false, ModulusModel::power_law, {5, 7, 5}},
    {"thin under water, 10°", {1e-3, 1e11, 10 * deg}, true, ModulusModel::power_law, {3, 5, 3}},
    {"thick under water, 50°", {3e-3, 1e10, 50 * deg}, true, ModulusModel::power_law, {3, 5, 5}},
    {"under water, 80°", {2e-3, 1e10, 80 * deg}, true, ModulusModel::power_law, {3, 5, 3}},
    {"Voigt in air, 30°", {2e-3, 1e10, 30 * deg}, false, ModulusModel::voigt, {3, 5, 3}},
    {"Voigt under water, 60°", {2e-3, 1e10, 60 * deg}, true, ModulusModel::voigt, {1, 3, 3}},
};

// The fixture holds no state; it exists so that each film in the table runs and fails as a test of
// its own.
class FilmRoundTrip : public ::testing::TestWithParam<FilmCase> {};

TEST_P(FilmRoundTrip, TheSolverFindsTheFilmThatGaveTheShifts) {
    const FilmCase& c = GetParam();
    const auto liquid = c.under_water ? std::optional(NewtonianLiquid::water_20c()) : std::nullopt;
    const ViscoelasticLoad load(5e6, 8.834e6, c.model, liquid);
    ViscoelasticSolver solver(load, c.solution);
    // The row carries five harmonics but the solver uses three shifts only: for {1, 3, 3} these
    // are Δf_1, Δf_3 and ΔΓ_3. Forward model and solver share one load, so what is tested is the
    // inversion, including that it lands on the right film when several could fit.
    const FilmSolution solution = solver.solve(shifts_of(load, c.film), no_noise);
    ASSERT_TRUE(solution.solved()) << solution.status_text();
    EXPECT_NEAR(solution.film.areal_mass, c.film.areal_mass, 1e-7 * c.film.areal_mass);
    EXPECT_NEAR(solution.film.modulus_density, c.film.modulus_density,
                1e-6 * c.film.modulus_density);
    EXPECT_NEAR(solution.film.phase, c.film.phase, 1e-7);
    // The unused harmonics follow from the film found.
    for (int n : {1, 3, 5, 7, 9})
        EXPECT_NEAR(
            std::abs(load.frequency_shift(n, solution.film) - load.frequency_shift(n, c.film)), 0.0,
            1e-6 * std::abs(load.frequency_shift(n, c.film)))
            << "n = " << n;
}

// A new film needs only a new line in the table, as the suite takes its cases from the array.
INSTANTIATE_TEST_SUITE_P(Films, FilmRoundTrip, ::testing::ValuesIn(film_cases));

// A film that changes from row to row is followed from each row's solution, every row.
TEST(ViscoelasticSolver, FollowsAGrowingFilmRowByRow) {
    const ViscoelasticLoad load(5e6, 8.834e6);
    // The solver is created once, outside the loop, so each solve follows on from the row before.
    // Between rows the mass grows by 0.05e-3 kg/m² and the phase by 1°, from 0.5e-3 and 10° to
    // 2.5e-3 and 50°.
    ViscoelasticSolver solver(load, {3, 5, 3});
    for (int k = 0; k <= 40; ++k) {
        // From a twentieth to about a ninth of the shear wavelength at n = 3.
        const FilmLayer film{0.5e-3 + k * 0.05e-3, 1e11, (10 + k) * deg};
        const FilmSolution solution = solver.solve(shifts_of(load, film), no_noise);
        ASSERT_TRUE(solution.solved()) << "row " << k << ": " << solution.status_text();
        EXPECT_NEAR(solution.film.areal_mass, film.areal_mass, 1e-7 * film.areal_mass) << k;
        EXPECT_NEAR(solution.film.phase, film.phase, 1e-7) << k;
    }
}

// Noise on one fitted shift alone: the 1σ of each unknown is its change for a change of
// that shift by its σ, as solving the shifted row shows.
TEST(ViscoelasticSolver, CarriesTheNoiseOfEachFittedShiftIntoTheUnknowns) {
    const ViscoelasticLoad load(5e6, 8.834e6);
    const FilmLayer film{1e-3, 1e11, 30 * deg};
    const auto row = shifts_of(load, film);
    const double delta = 2.0;  // Hz
    // Only one shift is noisy per pass, so the reported 1σ comes from that shift alone and can be
    // compared with a single pair of solves.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE("shift " + std::to_string(which));
        ShiftNoise noise;
        auto moved = row;
        // 0: Δf_3, 1: Δf_5, 2: ΔΓ_3 (the 3.5_3 solution's equations).
        OvertoneShift& target = moved[which == 1 ? 2 : 1];
        (which == 2 ? target.half_bandwidth_shift_hz : target.frequency_shift_hz) += delta;
        // One second difference of -2 delta.
        noise.add(row);
        noise.add(moved);
        noise.add(row);
        // The three rows give x - 2(x + delta) + x = -2 delta, so with delta = 2 Hz the median
        // size is 4 Hz and σ is about 2.42 Hz.
        const double sigma = sigma_of_median(2 * delta);

        ViscoelasticSolver solver(load, {3, 5, 3});
        const FilmSolution at = solver.solve(row, noise);
        ASSERT_TRUE(at.solved()) << at.status_text();
        // Half the difference between the solutions at +σ and -σ is a central difference, in which
        // the quadratic part of the curve cancels. What is left of the curvature has to fit in the
        // relative tolerance of 1e-3.
        auto up = row, down = row;
        OvertoneShift& u = up[which == 1 ? 2 : 1];
        OvertoneShift& d = down[which == 1 ? 2 : 1];
        (which == 2 ? u.half_bandwidth_shift_hz : u.frequency_shift_hz) += sigma;
        (which == 2 ? d.half_bandwidth_shift_hz : d.frequency_shift_hz) -= sigma;
        const FilmSolution high = solver.solve(up, no_noise);
        const FilmSolution low = solver.solve(down, no_noise);
        EXPECT_NEAR(at.uncertainty.areal_mass,
                    std::abs(high.film.areal_mass - low.film.areal_mass) / 2,
                    1e-3 * at.uncertainty.areal_mass);
        EXPECT_NEAR(at.uncertainty.modulus_density,
                    std::abs(high.film.modulus_density - low.film.modulus_density) / 2,
                    1e-3 * at.uncertainty.modulus_density);
        EXPECT_NEAR(at.uncertainty.phase, std::abs(high.film.phase - low.film.phase) / 2,
                    1e-3 * at.uncertainty.phase);
    }
}

// The text is compared as a prefix, so a message that ends in a computed figure can be listed up
// to its opening bracket.
struct UnsolvedCase {
    const char* what;
    std::vector<OvertoneShift> row;
    double noise_hz;  // row-to-row σ of every shift
    FilmSolveStatus status;
    const char* text;
};

// The phase is in radians and may exceed 90°: the forward model still gives shifts for it, and
// that is how the row beyond a liquid's loss is made.
std::vector<OvertoneShift> thin_film_row(double phase) {
    return shifts_of(ViscoelasticLoad(5e6, 8.834e6), {1e-3, 1e11, phase});
}

TEST(ViscoelasticSolver, SaysWhyARowIsNotSolved) {
    auto without_5 = thin_film_row(30 * deg);
    // Index 2 is n = 5. The 3.5_3 solution needs its Δf, so the status must name the missing
    // harmonic; in the next case the harmonic is there but its ΔΓ is NaN, which counts as missing
    // too.
    without_5.erase(without_5.begin() + 2);
    auto nan_3 = thin_film_row(30 * deg);
    nan_3[1].half_bandwidth_shift_hz = nan;
    // A loss that falls while the mass grows is no film; more loss than a liquid on a
    // film this thin is beyond 90°.
    auto negative_loss = thin_film_row(30 * deg);
    negative_loss[1].half_bandwidth_shift_hz = -negative_loss[1].half_bandwidth_shift_hz / 10;
    // Each status is reached for its own reason: missing input, frequency shifts that are positive
    // and so mean lost mass, a phase driven to either end of its range, and a film that can be
    // solved but whose phase is lost in the noise.
    const UnsolvedCase cases[] = {
        {"harmonic 5 not measured", without_5, 0, FilmSolveStatus::too_few_harmonics,
         "not solved: too few harmonics (the 3.5_3 solution needs n = 5)"},
        {"ΔΓ_3 missing", nan_3, 0, FilmSolveStatus::too_few_harmonics,
         "not solved: too few harmonics (the 3.5_3 solution needs n = 3)"},
        {"a mass loss",
         {{3, 300, nan, 1}, {5, 520, nan, 2}},
         0,
         FilmSolveStatus::no_solution_within_bounds,
         "not solved: no solution within the bounds"},
        {"loss falling under a film", negative_loss, 0, FilmSolveStatus::phase_at_bound,
         "not solved: φ at 0°"},
        {"beyond a liquid's loss", thin_film_row(100 * deg), 0, FilmSolveStatus::phase_at_bound,
         "not solved: φ at 90°"},
        {"noise larger than the film's loss", thin_film_row(2 * deg), 20,
         FilmSolveStatus::uncertainty_too_large,
         "not solved: relative uncertainty of φ above 100 % ("},
    };
    for (const UnsolvedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows alternating by ±a about the row: second differences of ±4a.
        ShiftNoise noise;
        // Rows at ±a give a σ of a · 1.4826 · 4 / √6, so dividing by that factor yields the wanted
        // level: 20 Hz needs a of about 8.26 Hz. With no noise a is 0 and the three rows are
        // identical.
        const double a = c.noise_hz / sigma_of_median(4);
        for (int k = 0; k < 3; ++k) {
            auto other = c.row;
            for (auto& s : other) {
                s.frequency_shift_hz += k % 2 ? a : -a;
                s.half_bandwidth_shift_hz += k % 2 ? a : -a;
            }
            noise.add(other);
        }
        ViscoelasticSolver solver(ViscoelasticLoad(5e6, 8.834e6), {3, 5, 3});
        // The undisturbed row is solved, so the noise acts only through the uncertainty and does
        // not shift the input.
        const FilmSolution solution = solver.solve(c.row, noise);
        EXPECT_EQ(solution.status, c.status);
        EXPECT_EQ(solution.status_text().substr(0, std::string(c.text).size()), c.text);
        // A refused row carries NaN in both the film and its uncertainty, so a caller that ignores
        // the status cannot plot a plausible number. This holds for the noisy film as well,
        // although a solution was found for it.
        EXPECT_TRUE(std::isnan(solution.film.areal_mass));
        EXPECT_TRUE(std::isnan(solution.uncertainty.phase));
    }
}

TEST(ViscoelasticSolver, SolvesTheRowAfterOneItCouldNotSolve) {
    const ViscoelasticLoad load(5e6, 8.834e6);
    ViscoelasticSolver solver(load, {3, 5, 3});
    const FilmLayer film{1e-3, 1e11, 30 * deg};
    EXPECT_TRUE(solver.solve(shifts_of(load, film), no_noise).solved());
    // The positive shifts of a mass loss make this solve fail between two good ones. Whatever the
    // solver keeps from row to row must not be spoilt by it, or the third solve would start from a
    // bad place.
    EXPECT_FALSE(solver.solve({{3, 300, nan, 1}, {5, 520, nan, 2}}, no_noise).solved());
    const FilmSolution again = solver.solve(shifts_of(load, film), no_noise);
    ASSERT_TRUE(again.solved());
    EXPECT_NEAR(again.film.areal_mass, film.areal_mass, 1e-7 * film.areal_mass);
}

TEST(ShiftNoise, EstimatesTheNoiseOfARowFromSecondDifferencesWhateverTheDriftOrAStep) {
    // A steady drift of 5 Hz a row under an alternating ±1 Hz: second differences of ±4,
    // the drift left out; a step of 1 kHz in Δf at row 6 (a film put on) moves two of the
    // eight differences and not their median.
    ShiftNoise independent;
    // For running means over m rows, a second difference is four single values over m, with
    // variance 4σ²/m² against the mean's own σ²/m. Dividing by √6 alone is therefore too small by
    // √(1.5 m), which is √24 or about 4.9 for m = 16.
    ShiftNoise running_means(0, 16);
    // Keeps the two latest second differences only. Over the whole run the sizes for Γ are 0, 0,
    // 0, 0, 2, 6, 8, 8 with a median of 1, so a result of 8 proves that the older ones were left
    // out.
    ShiftNoise latest(2);
    for (int k = 0; k < 10; ++k) {
        const double x = 5.0 * k + (k % 2 ? 1.0 : -1.0) + (k >= 6 ? -1000.0 : 0.0);
        // The last rows alternate by ±2 Hz in Γ: the window's two second differences are 8.
        const double g = k < 6 ? 0.0 : (k % 2 ? 2.0 : -2.0);
        for (ShiftNoise* noise : {&independent, &running_means, &latest})
            noise->add({{3, 100 + x, nan, 10 + g}, {5, nan, nan, nan}});
    }
    EXPECT_NEAR(independent.level(3).frequency_hz, sigma_of_median(4), 1e-12);
    EXPECT_NEAR(running_means.level(3).frequency_hz, sigma_of_median(4) * std::sqrt(1.5 * 16),
                1e-12);
    EXPECT_NEAR(latest.level(3).half_bandwidth_hz, sigma_of_median(8), 1e-12);
    // Harmonic 5 was in every row but never with a number, and harmonic 7 was in none. Both give
    // NaN, not zero, so an unknown noise cannot pass for a perfect measurement.
    EXPECT_TRUE(std::isnan(independent.level(5).frequency_hz));
    EXPECT_TRUE(std::isnan(independent.level(7).half_bandwidth_hz));
}

// The name reads as first.second_dissipation: two harmonics for the frequency shifts and one for
// the half-bandwidth shift.
TEST(SolutionHarmonics, ReadsTheUsualNamesOnly) {
    const auto s = SolutionHarmonics::parse("3.5_3");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 3);
    EXPECT_EQ(s->second, 5);
    EXPECT_EQ(s->dissipation, 3);
    // The list is what has to be measured, ascending and without repeats: 3.5_3 uses harmonic 3
    // twice but names it once, while 1.3_5 needs three.
    EXPECT_EQ(s->harmonics(), (std::vector<int>{3, 5}));
    EXPECT_EQ(SolutionHarmonics::parse("5.7_5")->name(), "5.7_5");
    EXPECT_EQ(SolutionHarmonics::parse("1.3_5")->harmonics(), (std::vector<int>{1, 3, 5}));
    // Rejected are missing parts, swapped separators, two equal frequency harmonics, even numbers,
    // signs, leading zeros and trailing characters, so a harmonic set has a single accepted
    // spelling.
    for (const char* bad : {"", "3.5", "3_5.3", "3.3_3", "2.5_3", "3.5_4", "-3.5_3", "03.5_3",
                            "3.5_3 ", "a.b_c", "3.5_"})
        EXPECT_FALSE(SolutionHarmonics::parse(bad)) << bad;
}

TEST(ClosedForms, ABulkLiquidGivesBackItsDensityTimesViscosity) {
    const QuartzConstants quartz{};
    const NewtonianLiquid glycerol_mix{1150.0, 8e-3};
    // The shifts come from the Kanazawa-Gordon formula, so the inversion is checked against
    // separate code. A Newtonian liquid is pure loss, hence the phase of exactly 90°.
    const KanazawaGordon liquid(5e6, glycerol_mix, quartz);
    for (int n : {1, 3, 5}) {
        const BulkLiquidLoad bulk =
            BulkLiquid::from_shift(5e6, quartz.acoustic_impedance, n, liquid.frequency_shift(n),
                                   liquid.half_bandwidth_shift(n));
        EXPECT_NEAR(bulk.density_viscosity, 1150.0 * 8e-3, 1e-9 * 1150.0 * 8e-3) << n;
        EXPECT_NEAR(bulk.phase, pi / 2, 1e-12) << n;
    }
    // A semi-infinite viscoelastic medium: its modulus and loss angle.
    const double gd = 1e9;  // |G*|ρ, Pa·kg/m³
    // The medium's impedance is the root of G*ρ, which halves the angle from 60° to 30°. The
    // factor i in the next line turns it to 120°, giving a negative Δf of about -2850 Hz and a
    // positive ΔΓ of about 4930 Hz. No n appears in that shift.
    const std::complex<double> z = std::sqrt(std::polar(gd, 60 * deg));
    const auto shift = 5e6 * std::complex<double>(0, 1) * z / (pi * quartz.acoustic_impedance);
    const BulkLiquidLoad gel =
        BulkLiquid::from_shift(5e6, quartz.acoustic_impedance, 3, shift.real(), shift.imag());
    EXPECT_NEAR(gel.modulus_density, gd, 1e-9 * gd);
    EXPECT_NEAR(gel.phase, 60 * deg, 1e-12);
}

TEST(ClosedForms, AThinFilmInAirGivesItsMassAndCompliance) {
    const ViscoelasticLoad load(5e6, 8.834e6, ModulusModel::voigt);
    const double density = 1200;
    // G' constant and G'' ∝ n would give a J' that changes with n; a nearly elastic film
    // keeps both J' and J'' nearly constant, which the expansion assumes.
    const FilmLayer film{0.3e-3, 2e9 * density, 2 * deg};
    const ThinFilmLoad thin =
        ThinFilmInAir::from_shifts(5e6, 8.834e6, shifts_of(load, film, {3, 5, 7}), density);
    const double g = film.modulus_density / density;
    EXPECT_NEAR(thin.areal_mass, film.areal_mass, 1e-4 * film.areal_mass);
    // cos φ / |G*| is the storage compliance, here about 5.0e-10 1/Pa for 2e9 Pa. It is a small
    // correction to the mass shift in so thin a film, so it is held to 2 % while the mass is held
    // to 1e-4.
    EXPECT_NEAR(thin.storage_compliance, std::cos(film.phase) / g, 0.02 / g);
    EXPECT_GT(thin.loss_compliance, 0.0);
    // One harmonic cannot separate the mass from the compliance, so the mass comes back as NaN and
    // not as a guess.
    EXPECT_TRUE(std::isnan(
        ThinFilmInAir::from_shifts(5e6, 8.834e6, shifts_of(load, film, {3}), density).areal_mass));
}

}  // namespace
