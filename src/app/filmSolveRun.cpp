/*
 * Turns the command line's choices into solver settings, solves the shift table and writes the
 * result as a new file. Bad choices, an unreadable table and a failed write all end in failed(),
 * which logs the reason and gives exit status 1.
 */
#include "app/filmSolveRun.h"

#include "common/fileStorage.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "core/filmSolutionTable.h"

namespace {

constexpr double default_fundamental_hz = 5e6;

int failed(const std::string& why) {
    Logger::report_warning("Film solution failed: " + why);
    return 1;
}

}  // namespace

int FilmSolveRun::exec(const FilmSolveOptions& options) {
    const PhysicsChoice::Outcome choice = PhysicsChoice::read(options.choices);
    // Refused choices end the run before the shifts are read.
    if (choice.refusal) return failed(*choice.refusal);
    FilmSolveSettings settings;
    settings.solution = choice.solution;
    settings.model = choice.model;
    // Without a chosen fundamental, 5 MHz is used; the log line below shows the value in effect.
    settings.fundamental_hz = choice.fundamental_hz.value_or(default_fundamental_hz);
    settings.quartz_impedance = choice.physics.quartz.acoustic_impedance;
    settings.film_density_g_per_cm3 = choice.physics.film.density_g_per_cm3;
    settings.liquid = choice.physics.liquid;

    std::string liquid;
    // Stays empty without a liquid, so the log line then mentions none.
    if (settings.liquid)
        liquid = ", under " + NumberFormat::round_trip(settings.liquid->density_kg_per_m3) +
                 " kg/m³, " + NumberFormat::round_trip(settings.liquid->viscosity_pa_s) + " Pa s";
    Logger::report_info(
        "Solving film: " + options.shifts + " (solution " + settings.solution.name() + ", " +
        (settings.model == ModulusModel::voigt ? "Voigt" : "power law") + ", f1 " +
        NumberFormat::round_trip(settings.fundamental_hz) + " Hz, Z_q " +
        NumberFormat::round_trip(settings.quartz_impedance) + " kg/(m² s)" + liquid + ")");
    try {
        // The whole table is solved in memory before the output is created, so a ShiftTableError
        // leaves no file behind.
        const FilmSolutionTable::Outcome outcome =
            FilmSolutionTable::solve(ShiftTable::read(options.shifts), settings);
        FileStorage::create_file(options.out, outcome.csv);
        Logger::report_info("Film solutions: " + options.out);
        Logger::report_info("Film solution ended: " + std::to_string(outcome.rows) + " rows, " +
                            std::to_string(outcome.solved) + " solved");
        return 0;
    } catch (const ShiftTableError& e) {
        return failed(e.what());
    } catch (const FileStorageError& e) {
        return failed(e.what());
    }
}
