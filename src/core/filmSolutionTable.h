#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/solutionHarmonics.h"
#include "analysis/viscoelasticLoad.h"
#include "core/shiftTable.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a table of shifts is solved with.
struct FilmSolveSettings {
    SolutionHarmonics solution;
    ModulusModel model = ModulusModel::power_law;
    double fundamental_hz = 5e6;
    double quartz_impedance = 8.84e6;
    double film_density_g_per_cm3 = 1.0;  // for the thickness and G', G''
    // Over the film, when the shifts are against the crystal under this liquid.
    std::optional<NewtonianLiquid> liquid;
};

// A whole table of shifts solved row by row for the film, as the solutions file: the
// table's time column, then dρ, |G*₃|ρ and φ in the units of the literature's solution
// files, their 1σ uncertainties, the derived values and the row's status (columns()).
// The noise of the shifts is their row-to-row noise over the whole table. Every row of
// the table has its row; cells of a value a row does not have are empty. LF line ends.
class FilmSolutionTable {
  public:
    static std::vector<std::string> columns(const std::string& time_column);

    struct Outcome {
        std::string csv;
        std::size_t rows = 0;
        std::size_t solved = 0;
    };
    // ShiftTableError when the table lacks a harmonic the solution fits.
    static Outcome solve(const ShiftTable& table, const FilmSolveSettings& settings);
};
