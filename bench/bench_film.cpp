// The viscoelastic film solution: one row of a three-harmonic 3.5_3 solution started from
// the previous row's film, as a live run or a re-analysis solves it, and a whole 24-hour
// table of one row a second (86400 rows, read from its CSV text and written as the
// solutions file).
#include "analysis/shiftNoise.h"
#include "analysis/viscoelasticSolver.h"
#include "common/numberFormat.h"
#include "core/filmSolutionTable.h"
#include "core/shiftTable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double deg = 3.14159265358979323846 / 180;

// A polymer film swelling slowly over the rows (dρ from 2.0 to 2.2 µm·g/cm³, φ from 8° to
// 12°), with 0.1 Hz of noise on every shift.
std::vector<std::vector<OvertoneShift>> swelling_film(std::size_t rows) {
    const ViscoelasticLoad load(5e6, 8.84e6);
    std::mt19937_64 rng(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<std::vector<OvertoneShift>> table;
    table.reserve(rows);
    for (std::size_t k = 0; k < rows; ++k) {
        const double x = double(k) / double(rows);
        const FilmLayer film{2.0e-3 + 0.2e-3 * x, 1.386e12 * (1 - 0.2 * x), (8 + 4 * x) * deg};
        std::vector<OvertoneShift> row;
        for (int n : {1, 3, 5}) {
            const auto s = load.frequency_shift(n, film);
            row.push_back({n, s.real() + noise(rng), NAN, s.imag() + noise(rng)});
        }
        table.push_back(std::move(row));
    }
    return table;
}

void BM_FilmSolutionPerRow(benchmark::State& state) {
    const auto table = swelling_film(10000);
    ShiftNoise noise;
    for (const auto& row : table) noise.add(row);
    ViscoelasticSolver solver(ViscoelasticLoad(5e6, 8.84e6), {3, 5, 3});
    std::size_t k = 0, solved = 0, rows = 0;
    for (auto _ : state) {
        const FilmSolution s = solver.solve(table[k], noise);
        benchmark::DoNotOptimize(s.film.areal_mass);
        solved += s.solved();
        ++rows;
        k = (k + 1) % table.size();
        if (k == 0) solver.restart();
    }
    state.counters["solved_share"] = double(solved) / double(rows);
}
BENCHMARK(BM_FilmSolutionPerRow)->Unit(benchmark::kMicrosecond);

// The bare crystal before a film is put on: shifts of noise alone (0.05 Hz), no film to
// find; each row must still cost little.
void BM_FilmSolutionBareCrystal(benchmark::State& state) {
    std::mt19937_64 rng(5);
    std::normal_distribution<double> noise_hz(0.0, 0.05);
    std::vector<std::vector<OvertoneShift>> table(2000);
    for (auto& row : table)
        for (int n : {1, 3, 5}) row.push_back({n, n * noise_hz(rng), NAN, noise_hz(rng)});
    ShiftNoise noise(30, 5);
    ViscoelasticSolver solver(ViscoelasticLoad(5e6, 8.84e6), {3, 5, 3});
    std::size_t k = 0;
    for (auto _ : state) {
        noise.add(table[k]);
        benchmark::DoNotOptimize(solver.solve(table[k], noise).status);
        k = (k + 1) % table.size();
    }
}
BENCHMARK(BM_FilmSolutionBareCrystal)->Unit(benchmark::kMicrosecond);

void BM_FilmSolutionTable24h(benchmark::State& state) {
    const std::size_t rows = 86400;
    const auto table = swelling_film(rows);
    std::string text = "t_s,delf1_hz,delg1_hz,delf3_hz,delg3_hz,delf5_hz,delg5_hz\n";
    for (std::size_t k = 0; k < rows; ++k) {
        text += std::to_string(k);
        for (const OvertoneShift& s : table[k])
            text += "," + NumberFormat::round_trip(s.frequency_shift_hz) + "," +
                    NumberFormat::round_trip(s.half_bandwidth_shift_hz);
        text += "\n";
    }
    std::size_t solved = 0;
    for (auto _ : state) {
        const auto outcome =
            FilmSolutionTable::solve(ShiftTable::parse(text, "24h.csv"), FilmSolveSettings{});
        benchmark::DoNotOptimize(outcome.csv.data());
        solved = outcome.solved;
    }
    state.counters["rows"] = double(rows);
    state.counters["solved"] = double(solved);
}
BENCHMARK(BM_FilmSolutionTable24h)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
