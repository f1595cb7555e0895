#pragma once
#include "analysis/filmValidity.h"
#include "analysis/shiftNoise.h"
#include "analysis/solutionHarmonics.h"
#include "analysis/viscoelasticLoad.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// Why a row has no film solution, or that it has one.
enum class FilmSolveStatus {
    solved,
    too_few_harmonics,          // a harmonic the solution fits has no values in the row
    no_solution_within_bounds,  // no film of areal mass and modulus within the bounds fits
    phase_at_bound,             // the fit wants φ at or beyond 0° or 90°
    uncertainty_too_large,      // the noise leaves dρ, |G*_3|ρ or φ undetermined (> 100 %)
};

// The film behind one row of shifts, SI as in FilmLayer. The values and their 1σ
// uncertainties are NaN unless the row is solved; the uncertainties are NaN also while the
// noise of the shifts is not known.
struct FilmSolution {
    FilmSolveStatus status = FilmSolveStatus::too_few_harmonics;
    std::string reason;  // empty when solved: "φ at 90°", "no solution within the bounds", ...
    FilmLayer film;
    FilmLayer uncertainty;

    bool solved() const { return status == FilmSolveStatus::solved; }
    // "solved", or "not solved: " and the reason.
    std::string status_text() const;
};

// The solution in the units users read, with the stated film density for the thickness
// and the moduli themselves: dρ in µm·g/cm³ (1e-3 kg/m²) and ng/cm², thickness in nm,
// |G*_3|ρ in Pa·g/cm³, G' and G'' at n = 3 in Pa, φ in degrees; NaN where the solution is.
struct FilmFigures {
    double areal_mass_um_g_per_cm3;
    double areal_mass_ng_per_cm2;
    double thickness_nm;
    double modulus_density_pa_g_per_cm3;
    double storage_modulus_pa;
    double loss_modulus_pa;
    double phase_deg;
    double areal_mass_sigma_um_g_per_cm3;
    double modulus_density_sigma_pa_g_per_cm3;
    double phase_sigma_deg;

    static FilmFigures of(const FilmSolution& solution, double density_g_per_cm3);
};

// What a solution may be: outside these the row is "no solution within the bounds".
struct FilmBounds {
    double smallest_areal_mass = 1e-9;      // kg/m², 0.1 ng/cm²
    double largest_areal_mass = 0.1;        // kg/m², 100 µm at 1 g/cm³
    double smallest_modulus_density = 1e3;  // Pa·kg/m³
    double largest_modulus_density = 1e16;  // Pa·kg/m³, well above quartz
    // Above this relative 1σ uncertainty a value is not determined by the row.
    double largest_relative_uncertainty = 1.0;
};

// Solves each row of shifts for the one-layer film (dρ, |G*_3|ρ, φ) that gives exactly the
// Δf and ΔΓ its solution fits (three equations, three unknowns; Newton's method with a
// step search). A row starts from the previous row's film, so a run follows one branch of
// the solutions; the first row, and a row the previous film does not lead to, start from
// the best point of a grid of thickness-to-wavelength ratio and φ. The 1σ uncertainties
// are the noise of the three fitted shifts carried through the inverse Jacobian. Every
// row gets a solution or a reason; a row without a film costs little (a shift that no film
// in air gives is refused at once, and the grid is not searched again for rows like one it
// found nothing for). Not thread-safe (it keeps the previous film); no
// exceptions.
class ViscoelasticSolver {
  public:
    ViscoelasticSolver(ViscoelasticLoad load, SolutionHarmonics harmonics, FilmBounds bounds = {});

    const ViscoelasticLoad& load() const { return _load; }
    const SolutionHarmonics& harmonics() const { return _harmonics; }

    // The row's shifts against the reference (Δf_n not divided by n, ΔΓ_n) and the noise
    // of those shifts.
    FilmSolution solve(const std::vector<OvertoneShift>& row, const ShiftNoise& noise);
    // Forget the previous film: the next row starts from the grid.
    void restart() {
        _previous.reset();
        _grid_failed_at.reset();
    }

  private:
    struct Fit;
    std::optional<FilmLayer> _newton(const Fit& fit, FilmLayer start) const;
    std::optional<FilmLayer> _from_grid(const Fit& fit) const;
    bool _within_bounds(const FilmLayer& film) const;
    bool _grid_is_due(const Fit& fit);

    ViscoelasticLoad _load;
    SolutionHarmonics _harmonics;
    FilmBounds _bounds;
    std::optional<FilmLayer> _previous;
    // The fitted values of the latest row the grid found no film for, and the rows since:
    // the grid, a thousand times the cost of a row that follows its predecessor, is tried
    // again only once the values have moved or some rows have passed, so that a run of
    // rows without a film (the bare crystal before a film is put on) costs little.
    std::optional<std::array<double, 3>> _grid_failed_at;
    int _rows_since_grid_failed = 0;
};
