#include "analysis/viscoelasticSolver.h"

#include "analysis/physicalUnits.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
constexpr FilmLayer unknown_film{not_a_number, not_a_number, not_a_number};

// Residuals below this (relative to each fitted value) are round-off: the complex shift
// carries about 1e-16 of its magnitude, and ΔΓ can be a thousandth of Δf.
constexpr double converged_residual = 1e-11;
// A root is a root when its residuals are at most this.
constexpr double accepted_residual = 1e-8;
constexpr int most_iterations = 80;
// The finite-difference step of the Jacobians, relative to each coordinate's size.
constexpr double jacobian_step = 1e-6;
// φ within this of 0 or π/2 (rad) counts as at the bound.
constexpr double phase_margin = 1e-7;

using Vector = Eigen::Vector3d;
using Matrix = Eigen::Matrix3d;

// The search works in ln dρ and q = D_3² = (ω_3 dρ)² / (G*_3 ρ) written as
// (|q| cos φ, |q| sin φ): a film's shift is Sauerbrey's times 1 + (n/3)² q / 3 + ... while
// it is thin, nearly linear in these coordinates, where in |G*|ρ and φ the equations of a
// thin film bend into a narrow curved valley that Newton's method crawls along.
struct SearchPoint {
    double omega3;
    FilmLayer layer(const Vector& p) const {
        const double q = std::hypot(p[1], p[2]);
        const double mass = std::exp(p[0]);
        return {mass, omega3 * omega3 * mass * mass / q, std::atan2(p[2], p[1])};
    }
    Vector point(const FilmLayer& film) const {
        const double q = std::pow(omega3 * film.areal_mass, 2) / film.modulus_density;
        return {std::log(film.areal_mass), q * std::cos(film.phase), q * std::sin(film.phase)};
    }
};

// The film's own coordinates, for the uncertainties: ln dρ, ln |G*_3|ρ, φ.
FilmLayer natural_layer(const Vector& p) {
    return {std::exp(p[0]), std::exp(p[1]), p[2]};
}

Vector natural_point(const FilmLayer& film) {
    return {std::log(film.areal_mass), std::log(film.modulus_density), film.phase};
}

std::string percent(double fraction) {
    if (!std::isfinite(fraction)) return "undetermined";
    return std::to_string(static_cast<long long>(std::llround(fraction * 100))) + " %";
}

}  // namespace

// The three equations of one row: Δf at two harmonics and ΔΓ at one, each residual taken
// relative to the measured value so that Δf and a much smaller ΔΓ weigh alike.
struct ViscoelasticSolver::Fit {
    const ViscoelasticLoad& load;
    std::array<int, 3> harmonic;
    std::array<bool, 3> imaginary;
    Vector measured;
    Vector scale;
    const std::vector<OvertoneShift>* row;

    Vector predicted(const FilmLayer& film) const {
        Vector out;
        for (int k = 0; k < 3; ++k) {
            const auto shift = load.frequency_shift(harmonic[k], film);
            out[k] = imaginary[k] ? shift.imag() : shift.real();
        }
        return out;
    }
    Vector residual(const FilmLayer& film) const {
        return (predicted(film) - measured).cwiseQuotient(scale);
    }
    // The sum of squares of the relative misfits of every value of the row (the fitted
    // ones and the others), which tells two roots of the three equations apart.
    double misfit_of_row(const FilmLayer& film) const {
        double sum = 0;
        for (const OvertoneShift& s : *row) {
            const auto shift = load.frequency_shift(s.harmonic, film);
            for (const auto& [model, value] : {std::pair{shift.real(), s.frequency_shift_hz},
                                               std::pair{shift.imag(), s.half_bandwidth_shift_hz}})
                if (std::isfinite(value))
                    sum += std::pow((model - value) / std::max(std::abs(value), 1e-3), 2);
        }
        return sum;
    }
    // d residual / d p by central differences, p mapped to a film by `layer`, each step
    // relative to the size of its coordinate (at least `floor`).
    template <class Layer>
    Matrix jacobian(const Vector& p, Layer layer, const Vector& floor) const {
        Matrix j;
        for (int c = 0; c < 3; ++c) {
            const double h = jacobian_step * std::max(std::abs(p[c]), floor[c]);
            Vector up = p, down = p;
            up[c] += h;
            down[c] -= h;
            j.col(c) = (residual(layer(up)) - residual(layer(down))) / (2 * h);
        }
        return j;
    }
};

std::string FilmSolution::status_text() const {
    return solved() ? "solved" : "not solved: " + reason;
}

FilmFigures FilmFigures::of(const FilmSolution& s, double density_g_per_cm3) {
    using namespace PhysicalUnits;
    constexpr double kg_per_m2_per_um_g_per_cm3 = 1e-6 * kg_per_m3_per_g_per_cm3;
    const double density = density_g_per_cm3 * kg_per_m3_per_g_per_cm3;
    const double modulus = s.film.modulus_density / density;
    return {s.film.areal_mass / kg_per_m2_per_um_g_per_cm3,
            s.film.areal_mass / kg_per_m2_per_ng_per_cm2,
            s.film.areal_mass / density / m_per_nm,
            s.film.modulus_density / kg_per_m3_per_g_per_cm3,
            modulus * std::cos(s.film.phase),
            modulus * std::sin(s.film.phase),
            s.film.phase * 180 / pi,
            s.uncertainty.areal_mass / kg_per_m2_per_um_g_per_cm3,
            s.uncertainty.modulus_density / kg_per_m3_per_g_per_cm3,
            s.uncertainty.phase * 180 / pi};
}

ViscoelasticSolver::ViscoelasticSolver(ViscoelasticLoad load, SolutionHarmonics harmonics,
                                       FilmBounds bounds)
    : _load(std::move(load)), _harmonics(harmonics), _bounds(bounds) {}

std::optional<FilmLayer> ViscoelasticSolver::_newton(const Fit& fit, FilmLayer start) const {
    const SearchPoint search{2 * pi * 3 * _load.fundamental_hz()};
    const auto layer = [&](const Vector& p) { return search.layer(p); };
    // The iteration may leave the bounds by some way (a later step can come back), but not
    // into regions where the model overflows.
    const double lowest_mass = std::log(_bounds.smallest_areal_mass) - 5;
    const double highest_mass = std::log(_bounds.largest_areal_mass) + 5;
    Vector p = search.point(start);
    Vector r = fit.residual(layer(p));
    if (!r.allFinite()) return std::nullopt;
    double norm_before = r.squaredNorm();
    for (int iteration = 0; iteration < most_iterations; ++iteration) {
        if (r.cwiseAbs().maxCoeff() < converged_residual) break;
        // Newton's method near a root halves the residual at every step at the least: one
        // that has not fallen to a tenth in sixteen steps is crawling along a valley of no
        // root.
        if (iteration % 16 == 0) {
            if (iteration > 0 && r.squaredNorm() > 0.01 * norm_before) break;
            norm_before = r.squaredNorm();
        }
        const double q = std::hypot(p[1], p[2]);
        Vector step = fit.jacobian(p, layer, {1.0, q, q}).partialPivLu().solve(-r);
        if (!step.allFinite()) return std::nullopt;
        // dρ by at most a factor e, and q by at most most of its size, so that a step
        // never passes through q = 0 (an infinitely stiff film).
        const double reach = std::max(std::abs(step[0]), std::hypot(step[1], step[2]) / (0.8 * q));
        if (reach > 1) step /= reach;
        double length = 1.0;
        Vector next, next_r;
        for (int halving = 0; halving < 30; ++halving, length /= 2) {
            next = p + length * step;
            next[0] = std::clamp(next[0], lowest_mass, highest_mass);
            next_r = fit.residual(layer(next));
            if (next_r.allFinite() && next_r.squaredNorm() < r.squaredNorm()) break;
        }
        if (!next_r.allFinite() || next_r.squaredNorm() >= r.squaredNorm()) break;
        p = next;
        r = next_r;
    }
    if (!(r.cwiseAbs().maxCoeff() <= accepted_residual)) return std::nullopt;
    return layer(p);
}

std::optional<FilmLayer> ViscoelasticSolver::_from_grid(const Fit& fit) const {
    // For a given ratio of thickness to shear wavelength d/λ_3 and φ, the shift of a film
    // in air is proportional to dρ (|G*|ρ grows as dρ²): scale a unit film to the first
    // fitted Δf, and rank the points by the other residuals. Under a liquid the scaling is
    // only a start.
    struct Start {
        double misfit;
        FilmLayer film;
    };
    std::vector<Start> starts;
    const double f3 = 3 * _load.fundamental_hz();
    for (int ip = 1; ip < 45; ++ip) {
        const double phase = ip * pi / 90;
        for (int id = 0; id < 40; ++id) {
            const double d_over_lambda = 1e-3 * std::pow(10.0, id * 2.7 / 39);
            FilmLayer film{1.0, std::pow(f3 * std::cos(phase / 2) / d_over_lambda, 2), phase};
            const auto shift = _load.frequency_shift(fit.harmonic[0], film);
            const double unit = fit.imaginary[0] ? shift.imag() : shift.real();
            const double scale = fit.measured[0] / unit;
            if (!(scale > 0)) continue;
            film.areal_mass *= scale;
            film.modulus_density *= scale * scale;
            const double misfit = fit.residual(film).squaredNorm() + fit.misfit_of_row(film);
            if (std::isfinite(misfit)) starts.push_back({misfit, film});
        }
    }
    const std::size_t tries = std::min<std::size_t>(12, starts.size());
    std::partial_sort(starts.begin(), starts.begin() + tries, starts.end(),
                      [](const Start& a, const Start& b) { return a.misfit < b.misfit; });
    // Three equations can have more than one root, a thick film above all. Of the roots
    // the best starts lead to, a physical one (within the bounds, 0 < φ < 90°) comes
    // first, and of those the one that also predicts the row's other values best; one that
    // predicts them all to round-off is the film.
    std::optional<FilmLayer> best;
    double best_rank = 0;
    for (std::size_t k = 0; k < tries; ++k) {
        const auto found = _newton(fit, starts[k].film);
        if (!found) continue;
        const bool physical = _within_bounds(*found) && found->phase > 0 && found->phase < pi / 2;
        const double rank = (physical ? 0 : 1e300) + fit.misfit_of_row(*found);
        if (!best || rank < best_rank) {
            best = found;
            best_rank = rank;
        }
        if (best_rank < 1e-16) break;
    }
    return best;
}

bool ViscoelasticSolver::_grid_is_due(const Fit& fit) {
    if (!_grid_failed_at) return true;
    // Ten rows, or a change of a twentieth and a hertz in any fitted value (more than the
    // noise of a bare crystal), since it last failed.
    if (++_rows_since_grid_failed >= 10) return true;
    for (int k = 0; k < 3; ++k)
        if (std::abs(fit.measured[k] - (*_grid_failed_at)[k]) >
            0.05 * std::abs((*_grid_failed_at)[k]) + 1.0)
            return true;
    return false;
}

bool ViscoelasticSolver::_within_bounds(const FilmLayer& film) const {
    return film.areal_mass >= _bounds.smallest_areal_mass &&
           film.areal_mass <= _bounds.largest_areal_mass &&
           film.modulus_density >= _bounds.smallest_modulus_density &&
           film.modulus_density <= _bounds.largest_modulus_density;
}

FilmSolution ViscoelasticSolver::solve(const std::vector<OvertoneShift>& row,
                                       const ShiftNoise& noise) {
    FilmSolution solution;
    solution.film = unknown_film;
    solution.uncertainty = unknown_film;

    const std::array<int, 3> harmonic{_harmonics.first, _harmonics.second, _harmonics.dissipation};
    const std::array<bool, 3> imaginary{false, false, true};
    Fit fit{_load, harmonic, imaginary, {}, {}, &row};
    Vector sigma;
    std::vector<int> missing;
    for (int k = 0; k < 3; ++k) {
        const auto found = std::find_if(row.begin(), row.end(), [&](const OvertoneShift& s) {
            return s.harmonic == harmonic[k];
        });
        const double value = found == row.end() ? not_a_number
                             : imaginary[k]     ? found->half_bandwidth_shift_hz
                                                : found->frequency_shift_hz;
        if (!std::isfinite(value)) {
            if (std::find(missing.begin(), missing.end(), harmonic[k]) == missing.end())
                missing.push_back(harmonic[k]);
            continue;
        }
        fit.measured[k] = value;
        // A ΔΓ of exactly zero still needs a scale: a millihertz is far below any noise.
        fit.scale[k] = std::max(std::abs(value), 1e-3);
        const ShiftNoiseLevel level = noise.level(harmonic[k]);
        sigma[k] = imaginary[k] ? level.half_bandwidth_hz : level.frequency_hz;
    }
    if (!missing.empty()) {
        std::sort(missing.begin(), missing.end());
        std::string names;
        for (int n : missing) names += (names.empty() ? "" : ", ") + std::to_string(n);
        solution.status = FilmSolveStatus::too_few_harmonics;
        solution.reason =
            "too few harmonics (the " + _harmonics.name() + " solution needs n = " + names + ")";
        return solution;
    }

    // A film in air thinner than a quarter of its shear wavelength lowers every resonance,
    // and any passive load widens it (ΔΓ is the real part of its impedance): a rise of both
    // fitted Δf, or a narrowing, has no film behind it, whatever a search would find.
    if (!_load.liquid() && fit.measured[0] >= 0 && fit.measured[1] >= 0) {
        solution.status = FilmSolveStatus::no_solution_within_bounds;
        solution.reason = "no solution within the bounds";
        return solution;
    }
    if (!_load.liquid() && fit.measured[2] < 0) {
        solution.status = FilmSolveStatus::phase_at_bound;
        solution.reason = "φ at 0°";
        return solution;
    }

    std::optional<FilmLayer> found;
    if (_previous) found = _newton(fit, *_previous);
    if (!found && _grid_is_due(fit)) {
        found = _from_grid(fit);
        if (found) {
            _grid_failed_at.reset();
        } else {
            _grid_failed_at =
                std::array<double, 3>{fit.measured[0], fit.measured[1], fit.measured[2]};
            _rows_since_grid_failed = 0;
        }
    }
    if (!found || !_within_bounds(*found)) {
        solution.status = FilmSolveStatus::no_solution_within_bounds;
        solution.reason = "no solution within the bounds";
        return solution;
    }
    if (found->phase < phase_margin || found->phase > pi / 2 - phase_margin) {
        solution.status = FilmSolveStatus::phase_at_bound;
        solution.reason = found->phase < pi / 4 ? "φ at 0°" : "φ at 90°";
        return solution;
    }
    _previous = found;

    // The Jacobian of the measured values in the film's own units: d residual / d ln x
    // times the residual's scale, divided by x.
    Matrix j = fit.jacobian(natural_point(*found), natural_layer, {1.0, 1.0, 1e-3});
    j = fit.scale.asDiagonal() * j;
    j.col(0) /= found->areal_mass;
    j.col(1) /= found->modulus_density;
    const Matrix inverse = j.inverse();
    const Matrix covariance =
        inverse * sigma.cwiseProduct(sigma).asDiagonal() * inverse.transpose();
    const Vector spread = covariance.diagonal().cwiseSqrt();
    solution.film = *found;
    solution.uncertainty = {spread[0], spread[1], spread[2]};

    const std::array<std::pair<const char*, double>, 3> relative{{
        {"dρ", spread[0] / found->areal_mass},
        {"|G*₃|ρ", spread[1] / found->modulus_density},
        {"φ", spread[2] / found->phase},
    }};
    // Without a known noise the values stand unjudged; with it, a value whose 1σ exceeds
    // the limit (or cannot be computed: a singular Jacobian) is not determined by the row.
    for (const auto& [name, fraction] : relative) {
        if (!sigma.allFinite() || fraction <= _bounds.largest_relative_uncertainty) continue;
        solution.status = FilmSolveStatus::uncertainty_too_large;
        solution.reason = std::string("relative uncertainty of ") + name + " above " +
                          percent(_bounds.largest_relative_uncertainty) + " (" + percent(fraction) +
                          ")";
        solution.film = unknown_film;
        solution.uncertainty = unknown_film;
        return solution;
    }
    solution.status = FilmSolveStatus::solved;
    return solution;
}
