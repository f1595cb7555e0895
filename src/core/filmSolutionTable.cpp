/*
 * Solves a table of shifts row by row for the film and returns the result as CSV text with counts,
 * leaving it to the caller to store it. The harmonics are checked first, then the table is walked
 * twice: once to gather the noise of the shifts, once to solve each row with that noise.
 */
#include "core/filmSolutionTable.h"

#include "analysis/shiftNoise.h"
#include "analysis/viscoelasticSolver.h"
#include "common/fileStorage.h"
#include "common/numberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN and infinity become an empty string. The caller still writes the comma, so the later columns
// keep their places.
std::string cell(double value) {
    return std::isfinite(value) ? NumberFormat::round_trip(value) : std::string();
}

}  // namespace

// The order is bound to solve(): the time, the ten values of its inner loop, then the status. A
// column added here needs its value at the same position there.
std::vector<std::string> FilmSolutionTable::columns(const std::string& time_column) {
    return {time_column,
            "drho_um_g_per_cm3",
            "grho3_pa_g_per_cm3",
            "phi_deg",
            "drho_sigma_um_g_per_cm3",
            "grho3_sigma_pa_g_per_cm3",
            "phi_sigma_deg",
            "drho_ng_per_cm2",
            "thickness_nm",
            "g_storage3_pa",
            "g_loss3_pa",
            "status"};
}

FilmSolutionTable::Outcome FilmSolutionTable::solve(const ShiftTable& table,
                                                    const FilmSolveSettings& settings) {
    std::string missing;
    // The binary search relies on the table's harmonics being ascending. If the solution needs 3
    // and 5 and the table has 1 and 3, the message lists 5 as needed and 1, 3 as present.
    for (int n : settings.solution.harmonics())
        if (!std::binary_search(table.harmonics().begin(), table.harmonics().end(), n))
            missing += (missing.empty() ? "" : ", ") + std::to_string(n);
    if (!missing.empty()) {
        std::string present;
        for (int n : table.harmonics())
            present += (present.empty() ? "" : ", ") + std::to_string(n);
        throw ShiftTableError("the " + settings.solution.name() + " solution needs n = " + missing +
                              ", and the table has n = " + present);
    }

    // The noise needs its own pass before any solving. Gathered inside the loop below, it would
    // give early rows an estimate from only the rows before them.
    ShiftNoise noise;
    for (std::size_t row = 0; row < table.size(); ++row) noise.add(table.shifts(row));
    ViscoelasticSolver solver(ViscoelasticLoad(settings.fundamental_hz, settings.quartz_impedance,
                                               settings.model, settings.liquid),
                              settings.solution);

    Outcome outcome;
    std::string& csv = outcome.csv;
    for (const std::string& name : columns(table.time_column()))
        csv += (csv.empty() ? "" : ",") + FileStorage::csv_field(name);
    csv += "\n";
    for (std::size_t row = 0; row < table.size(); ++row) {
        const FilmSolution solution = solver.solve(table.shifts(row), noise);
        const FilmFigures f = FilmFigures::of(solution, settings.film_density_g_per_cm3);
        csv += FileStorage::csv_field(table.time(row));
        for (double value : {f.areal_mass_um_g_per_cm3, f.modulus_density_pa_g_per_cm3, f.phase_deg,
                             f.areal_mass_sigma_um_g_per_cm3, f.modulus_density_sigma_pa_g_per_cm3,
                             f.phase_sigma_deg, f.areal_mass_ng_per_cm2, f.thickness_nm,
                             f.storage_modulus_pa, f.loss_modulus_pa})
            csv += "," + cell(value);
        csv += "," + FileStorage::csv_field(solution.status_text()) + "\n";
        // An unsolved row is counted here too, since its line is written with its status; only the
        // second counter depends on the outcome.
        ++outcome.rows;
        if (solution.solved()) ++outcome.solved;
    }
    return outcome;
}
