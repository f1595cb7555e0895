#include "numerics/resonanceFit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace {

using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;
constexpr double db_per_neper = 20.0 / 2.302585092994045684;  // 20 / ln 10
constexpr double deg_per_rad = 180.0 / pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The parameters: f_s in Hz, the positive ones as logarithms (they stay positive and a
// step means the same at every scale), g in dB.
enum Parameter { series = 0, log_r = 1, log_l = 2, log_c = 3, gain = 4, parameter_count = 5 };
using Parameters = std::array<double, parameter_count>;

struct Weights {
    double amplitude = 1.0;  // 1 / sigma
    double phase = 1.0;
};

// Amplitude and phase of the model at one frequency, and their derivatives.
struct Point {
    double amplitude_db;
    double phase_deg;
    std::array<double, parameter_count> d_amplitude;
    std::array<double, parameter_count> d_phase;
};

// Complex arithmetic without the NaN and infinity care of std::complex's operators, which
// costs a library call per product here; the values of the model are always finite.
struct Cx {
    double re, im;
};
inline Cx operator+(Cx a, Cx b) {
    return {a.re + b.re, a.im + b.im};
}
inline Cx operator*(Cx a, Cx b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Cx operator*(Cx a, double b) {
    return {a.re * b, a.im * b};
}
inline Cx inverse(Cx a) {
    const double d = a.re * a.re + a.im * a.im;
    return {a.re / d, -a.im / d};
}

// The model at one set of parameters.
class Curve {
  public:
    explicit Curve(const Parameters& p)
        : p_(p),
          ws_(2 * pi * p[series]),
          r_(std::exp(p[log_r])),
          l_(std::exp(p[log_l])),
          c_(std::exp(p[log_c])) {}
    Point at(double frequency_hz, bool derivatives) const;

  private:
    Parameters p_;
    double ws_, r_, l_, c_;
};

Point Curve::at(double frequency_hz, bool derivatives) const {
    const Parameters& p = p_;
    const double w = 2 * pi * frequency_hz;
    const double ws = ws_, r = r_, l = l_, c = c_;
    // (w - ws)(w + ws) / w rather than w - ws²/w: the difference is small against w.
    const double detuning = (w - ws) * (w + ws) / w;
    const Cx motional{r, l * detuning};
    const Cx y_motional = inverse(motional);
    const Cx z = inverse({y_motional.re, y_motional.im + w * c});
    const Cx u{1.0 + z.re, z.im};
    const double log_abs_u = 0.5 * std::log(u.re * u.re + u.im * u.im);
    // Re z >= 0 for a passive circuit, so u lies in the right half plane.
    const double arg_u = std::atan(u.im / u.re);
    Point point;
    point.amplitude_db = p[gain] - db_per_neper * log_abs_u;
    point.phase_deg = 90.0 - deg_per_rad * std::fabs(arg_u);
    if (!derivatives) return point;

    // d log u = dz / u; dz = z² dZ_m / Z_m² for the motional parameters, -z² dY for c.
    const Cx inverse_u = inverse(u);
    const Cx zy = z * y_motional;
    const Cx through_motional = zy * zy * inverse_u;  // z² / (Z_m² u)
    std::array<Cx, parameter_count> d_log_u;
    d_log_u[series] = through_motional * Cx{0, -l * 2 * ws * 2 * pi / w};
    d_log_u[log_r] = through_motional * r;
    d_log_u[log_l] = through_motional * Cx{0, l * detuning};
    d_log_u[log_c] = z * z * inverse_u * Cx{0, -w * c};
    d_log_u[gain] = {0.0, 0.0};
    const double fold = arg_u < 0 ? -1.0 : 1.0;
    for (int k = 0; k < parameter_count; ++k) {
        point.d_amplitude[k] = -db_per_neper * d_log_u[k].re;
        point.d_phase[k] = -deg_per_rad * fold * d_log_u[k].im;
    }
    point.d_amplitude[gain] = 1.0;
    point.d_phase[gain] = 0.0;
    return point;
}

// The readings the fit uses, and their weights.
class Problem {
  public:
    Problem(const ResonanceReadings& readings, Weights weights)
        : readings_(readings), weights_(weights) {
        const std::size_t n = readings.frequency_hz.size();
        if (readings.amplitude_db.size() != n || readings.phase_deg.size() != n)
            throw std::invalid_argument(
                "resonance fit: frequency, amplitude and phase differ in length");
        for (std::size_t i = 0; i < n; ++i) {
            const double a = readings.amplitude_db[i];
            const bool amplitude_usable = std::isfinite(a) && a > readings.amplitude_floor_db &&
                                          a < readings.amplitude_ceiling_db;
            const bool phase_usable = std::isfinite(readings.phase_deg[i]);
            if (!std::isfinite(readings.frequency_hz[i])) continue;
            if (amplitude_usable) amplitude_rows_.push_back(i);
            if (phase_usable) phase_rows_.push_back(i);
        }
    }

    std::size_t rows() const { return amplitude_rows_.size() + phase_rows_.size(); }
    const std::vector<std::size_t>& amplitude_rows() const { return amplitude_rows_; }
    const std::vector<std::size_t>& phase_rows() const { return phase_rows_; }
    const ResonanceReadings& readings() const { return readings_; }
    void set_weights(Weights weights) { weights_ = weights; }
    Weights weights() const { return weights_; }

    // Weighted residuals (model - reading), and their Jacobian over the free parameters.
    double residuals(const Parameters& p, const std::vector<int>& free, Eigen::VectorXd* e,
                     Eigen::MatrixXd* jacobian) const {
        const std::size_t m = rows();
        if (e) e->resize(static_cast<Eigen::Index>(m));
        if (jacobian) jacobian->resize(static_cast<Eigen::Index>(m), Eigen::Index(free.size()));
        double cost = 0.0;
        Eigen::Index row = 0;
        auto put = [&](double value, const std::array<double, parameter_count>& d, double w) {
            const double weighted = w * value;
            cost += weighted * weighted;
            if (e) (*e)[row] = weighted;
            if (jacobian)
                for (std::size_t k = 0; k < free.size(); ++k)
                    (*jacobian)(row, Eigen::Index(k)) = w * d[std::size_t(free[k])];
            ++row;
        };
        const Curve curve(p);
        // Each frequency is evaluated once for both readings where both are usable.
        std::size_t ia = 0, ip = 0;
        const auto& ar = amplitude_rows_;
        const auto& pr = phase_rows_;
        while (ia < ar.size() || ip < pr.size()) {
            const std::size_t i =
                std::min(ia < ar.size() ? ar[ia] : SIZE_MAX, ip < pr.size() ? pr[ip] : SIZE_MAX);
            const Point point = curve.at(readings_.frequency_hz[i], jacobian != nullptr);
            if (ia < ar.size() && ar[ia] == i) {
                put(point.amplitude_db - readings_.amplitude_db[i], point.d_amplitude,
                    weights_.amplitude);
                ++ia;
            }
            if (ip < pr.size() && pr[ip] == i) {
                put(point.phase_deg - readings_.phase_deg[i], point.d_phase, weights_.phase);
                ++ip;
            }
        }
        return cost;
    }

    // Root mean square of the unweighted residuals of each reading.
    std::pair<double, double> rms(const Parameters& p) const {
        const Curve curve(p);
        double sa = 0.0, sp = 0.0;
        for (std::size_t i : amplitude_rows_) {
            const double d =
                curve.at(readings_.frequency_hz[i], false).amplitude_db - readings_.amplitude_db[i];
            sa += d * d;
        }
        for (std::size_t i : phase_rows_) {
            const double d =
                curve.at(readings_.frequency_hz[i], false).phase_deg - readings_.phase_deg[i];
            sp += d * d;
        }
        return {amplitude_rows_.empty() ? nan : std::sqrt(sa / double(amplitude_rows_.size())),
                phase_rows_.empty() ? nan : std::sqrt(sp / double(phase_rows_.size()))};
    }

  private:
    const ResonanceReadings& readings_;
    Weights weights_;
    std::vector<std::size_t> amplitude_rows_;
    std::vector<std::size_t> phase_rows_;
};

struct Minimum {
    Parameters p{};
    double cost = std::numeric_limits<double>::infinity();
    bool converged = false;
    int iterations = 0;
    Eigen::MatrixXd curvature;  // J'J over the free parameters at the minimum
};

// Levenberg-Marquardt with Marquardt's scaling (the damping follows the diagonal of J'J, so
// Hz, dB and logarithms need no common scale). Steps of the logarithms are bounded so that
// one step cannot throw r, l or c by orders of magnitude.
Minimum levenberg_marquardt(const Problem& problem, Parameters p, const std::vector<int>& free,
                            int max_iterations) {
    Minimum result;
    Eigen::VectorXd e, trial_e;
    Eigen::MatrixXd jacobian, trial_jacobian;
    double cost = problem.residuals(p, free, &e, &jacobian);
    if (!std::isfinite(cost)) return result;
    double lambda = 1e-3;
    const auto k = Eigen::Index(free.size());
    for (int it = 0; it < max_iterations; ++it) {
        result.iterations = it + 1;
        const Eigen::MatrixXd h = jacobian.transpose() * jacobian;
        const Eigen::VectorXd g = jacobian.transpose() * e;
        bool accepted = false;
        double new_cost = cost;
        Parameters trial = p;
        Eigen::VectorXd step;
        while (lambda < 1e16) {
            Eigen::MatrixXd damped = h;
            for (Eigen::Index i = 0; i < k; ++i) damped(i, i) += lambda * std::max(h(i, i), 1e-300);
            step = damped.ldlt().solve(-g);
            trial = p;
            for (Eigen::Index i = 0; i < k; ++i) {
                const int q = free[std::size_t(i)];
                double s = step[i];
                if (q == log_r || q == log_l || q == log_c) s = std::clamp(s, -1.0, 1.0);
                trial[std::size_t(q)] += s;
            }
            // The Jacobian comes with the trial: most trials are taken, and the model
            // evaluated once per step is the whole cost of the fit.
            new_cost = problem.residuals(trial, free, &trial_e, &trial_jacobian);
            if (std::isfinite(new_cost) && new_cost < cost) {
                accepted = true;
                break;
            }
            lambda *= 4;
        }
        if (!accepted) {
            // No step lowers the cost: this is the minimum (or as close as doubles get).
            result.converged = true;
            break;
        }
        const double decrease = (cost - new_cost) / cost;
        // A step far below the parameters' own uncertainty ends the fit as well: one more
        // step would change nothing that the noise does not hide.
        bool tiny = true;
        const Eigen::MatrixXd inverse = h.ldlt().solve(Eigen::MatrixXd::Identity(k, k));
        for (Eigen::Index i = 0; i < k; ++i)
            tiny = tiny && std::fabs(step[i]) < 0.02 * std::sqrt(std::fabs(inverse(i, i)));
        p = trial;
        cost = new_cost;
        std::swap(e, trial_e);
        std::swap(jacobian, trial_jacobian);
        lambda = std::max(lambda / 5, 1e-12);
        // A decrease this small moves the parameters by far less than their noise.
        if (decrease < 1e-7 || tiny) {
            result.converged = true;
            break;
        }
    }
    result.p = p;
    result.cost = cost;
    result.curvature = jacobian.transpose() * jacobian;
    return result;
}

// Where the amplitude is largest.
std::size_t amplitude_peak(const Problem& problem) {
    const auto& rows = problem.amplitude_rows();
    const auto& a = problem.readings().amplitude_db;
    std::size_t best = rows.front();
    for (std::size_t i : rows)
        if (a[i] > a[best]) best = i;
    return best;
}

// The r that gives the observed peak height above g, for a given c: |1 + z| at f_s, with
// z = r / (1 + j w c r), grows with r from 1 towards the background |1 + 1/(j w c)|.
double resistance_for_peak(double peak_db, double gain_db, double w, double c) {
    const double target = std::pow(10.0, (gain_db - peak_db) / 20.0);
    auto level = [&](double r) { return std::abs(1.0 + r / Complex(1.0, w * c * r)); };
    double lo = std::log(1e-4), hi = std::log(1e4);
    if (level(std::exp(lo)) >= target) return std::exp(lo);
    if (level(std::exp(hi)) <= target) return std::exp(hi);
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (level(std::exp(mid)) < target ? lo : hi) = mid;
    }
    return std::exp(0.5 * (lo + hi));
}

double median(std::vector<double> v) {
    if (v.empty()) return nan;
    const auto mid = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// A start from the shape of the sweep alone, for a given shunt c: g from the level far from
// the peak, f_s at the peak, r from the peak's height and Γ from its width in linear power.
Parameters start_from_shape(const Problem& problem, double c) {
    const ResonanceReadings& in = problem.readings();
    const auto& rows = problem.amplitude_rows();
    const std::size_t peak = amplitude_peak(problem);
    const std::size_t n = in.frequency_hz.size();
    const std::size_t edge = std::max<std::size_t>(n / 20, 2);
    std::vector<double> edge_amplitude;
    for (std::size_t i : rows)
        if (i < edge || i + edge >= n) edge_amplitude.push_back(in.amplitude_db[i]);
    const double f_peak = in.frequency_hz[peak];
    const double w = 2 * pi * f_peak;
    const double amplitude_edge =
        edge_amplitude.empty() ? in.amplitude_db[peak] - 40 : median(edge_amplitude);
    const double g = amplitude_edge + 10 * std::log10(1 + 1 / (w * c * w * c));
    const double r = resistance_for_peak(in.amplitude_db[peak], g, w, c);

    // Half the power above the background: the loaded width, about Γ (1 + r) / r.
    const double background = std::pow(10.0, amplitude_edge / 10);
    const double excess = std::pow(10.0, in.amplitude_db[peak] / 10) - background;
    auto below_half = [&](std::size_t i) {
        return std::pow(10.0, in.amplitude_db[i] / 10) - background < excess / 2;
    };
    const auto at_peak = std::find(rows.begin(), rows.end(), peak);
    double left = in.frequency_hz[rows.front()], right = in.frequency_hz[rows.back()];
    for (auto it = at_peak; it != rows.begin(); --it)
        if (below_half(*it)) {
            left = in.frequency_hz[*it];
            break;
        }
    for (auto it = at_peak; it != rows.end(); ++it)
        if (below_half(*it)) {
            right = in.frequency_hz[*it];
            break;
        }
    const double step = std::fabs(in.frequency_hz[n - 1] - in.frequency_hz[0]) / double(n - 1);
    const double gamma = std::max(0.5 * std::fabs(right - left) * r / (1 + r), step);
    Parameters p;
    p[series] = f_peak;
    p[log_r] = std::log(r);
    p[log_l] = std::log(r / (4 * pi * gamma));
    p[log_c] = std::log(c);
    p[gain] = g;
    return p;
}

// The shunt as the phase far from the peak shows it: there the path is mainly the
// susceptance B, and the reading is atan(B). The motional branch still adds to it where
// the peak is wide, so this is an upper bound more than an estimate.
double shunt_from_edges(const Problem& problem) {
    const ResonanceReadings& in = problem.readings();
    const std::size_t n = in.frequency_hz.size();
    const std::size_t edge = std::max<std::size_t>(n / 20, 2);
    std::vector<double> edge_phase;
    for (std::size_t i = 0; i < n; ++i)
        if ((i < edge || i + edge >= n) && std::isfinite(in.phase_deg[i]))
            edge_phase.push_back(in.phase_deg[i]);
    const double phase_edge = std::clamp(median(edge_phase), 0.05, 60.0);
    const double w = 2 * pi * in.frequency_hz[amplitude_peak(problem)];
    return std::tan(phase_edge / deg_per_rad) / w;
}

bool inside_band(const Problem& problem, double f) {
    const auto& fr = problem.readings().frequency_hz;
    return f >= std::min(fr.front(), fr.back()) && f <= std::max(fr.front(), fr.back());
}

// The judgement of a minimum: the reason it cannot be used, or empty.
std::string judge(const Problem& problem, const Minimum& m, const std::vector<int>& free,
                  ResonanceFit& fit) {
    const ResonanceReadings& in = problem.readings();
    const double r = std::exp(m.p[log_r]);
    const double l = std::exp(m.p[log_l]);
    fit.series_hz = m.p[series];
    fit.resistance = r;
    fit.gain_db = m.p[gain];
    fit.half_bandwidth_hz = r / (4 * pi * l);
    fit.iterations = m.iterations;
    const double dof = double(problem.rows()) - double(free.size());
    fit.residual = std::sqrt(m.cost / std::max(dof, 1.0));

    // Covariance from the curvature, widened when the residuals exceed the noise.
    const Eigen::MatrixXd& h = m.curvature;
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(h);
    const auto& sv = svd.singularValues();
    const bool singular = !(sv[sv.size() - 1] > sv[0] * 1e-15);
    if (!singular) {
        const Eigen::MatrixXd covariance = h.inverse() * std::max(1.0, fit.residual * fit.residual);
        auto at = [&](int q) {
            return Eigen::Index(std::find(free.begin(), free.end(), q) - free.begin());
        };
        fit.series_sigma_hz = std::sqrt(covariance(at(series), at(series)));
        double var = covariance(at(log_r), at(log_r));
        if (std::find(free.begin(), free.end(), log_l) != free.end())
            var += covariance(at(log_l), at(log_l)) - 2 * covariance(at(log_r), at(log_l));
        fit.half_bandwidth_sigma_hz = fit.half_bandwidth_hz * std::sqrt(std::max(var, 0.0));
    }

    const std::size_t n = in.frequency_hz.size();
    const double first = std::min(in.frequency_hz.front(), in.frequency_hz.back());
    const double last = std::max(in.frequency_hz.front(), in.frequency_hz.back());
    const double step = (last - first) / double(n - 1);
    if (!m.converged) return "the fit did not converge";
    if (!std::isfinite(fit.series_hz) || !std::isfinite(fit.half_bandwidth_hz))
        return "the fit diverged";
    if (fit.series_hz < first || fit.series_hz > last)
        return "the series resonance lies outside the swept band";
    // The curve the detector sees is wider than the crystal's own by (1 + r) / r: the
    // source and load damp it. Its half width must span a step at least.
    if (step > fit.half_bandwidth_hz * (1 + r) / r) {
        fit.status = ResonanceFitStatus::unresolved;
        return "the sweep's step is wider than the resonance";
    }
    if (singular || !(fit.series_sigma_hz < 0.25 * fit.half_bandwidth_hz) ||
        !(fit.half_bandwidth_sigma_hz < 0.25 * fit.half_bandwidth_hz)) {
        fit.status = ResonanceFitStatus::ill_conditioned;
        return "the readings do not determine the resonance";
    }
    return {};
}

ResonanceFit finish(const Problem& problem, const Minimum& m, const std::vector<int>& free,
                    ResonanceCircuit circuit) {
    ResonanceFit fit;
    fit.status = ResonanceFitStatus::failed;
    const std::string reason = judge(problem, m, free, fit);
    fit.reason = reason;
    if (reason.empty()) fit.status = ResonanceFitStatus::ok;
    fit.circuit = circuit;
    return fit;
}

constexpr std::size_t minimum_readings = 16;

ResonanceFit too_few() {
    ResonanceFit fit;
    fit.reason = "too few readings within the converter's range";
    return fit;
}

}  // namespace

ResonanceFit identify_resonance(const ResonanceReadings& readings) {
    Problem problem(readings,
                    {1 / readings.amplitude_resolution_db, 1 / readings.phase_resolution_deg});
    if (problem.amplitude_rows().size() < minimum_readings ||
        problem.phase_rows().size() < minimum_readings)
        return too_few();
    const std::vector<int> all{series, log_r, log_l, log_c, gain};
    // The shape gives rough starts only where C0 and a wide peak distort it: a few shunts
    // below the bound from the edges and a few widths around the one seen, each fitted a
    // little, and the best (with its resonance inside the band) fitted to the end.
    const double shunt = shunt_from_edges(problem);
    Minimum best;
    for (double smaller : {1.0, 0.5, 0.25, 0.12}) {
        const Parameters shape = start_from_shape(problem, shunt * smaller);
        for (double widen : {1.0, 0.3, 3.0}) {
            Parameters start = shape;
            start[log_l] -= std::log(widen);
            const Minimum m = levenberg_marquardt(problem, start, all, 30);
            if (m.cost < best.cost && inside_band(problem, m.p[series])) best = m;
        }
    }
    if (!std::isfinite(best.cost)) {
        ResonanceFit fit;
        fit.reason = "no start leads to a resonance inside the swept band";
        return fit;
    }
    best = levenberg_marquardt(problem, best.p, all, 200);
    // The noise of each reading from the residuals, never below the converter's step; the
    // fit again with those weights, so that amplitude and phase count by their information.
    const auto [amplitude_rms, phase_rms] = problem.rms(best.p);
    Weights weights;
    const double amplitude_sigma =
        std::max(amplitude_rms, readings.amplitude_resolution_db / std::sqrt(12.0));
    const double phase_sigma = std::max(phase_rms, readings.phase_resolution_deg / std::sqrt(12.0));
    weights.amplitude = 1 / amplitude_sigma;
    weights.phase = 1 / phase_sigma;
    problem.set_weights(weights);
    best = levenberg_marquardt(problem, best.p, all, 200);

    ResonanceCircuit circuit;
    circuit.inductance_s = std::exp(best.p[log_l]);
    circuit.shunt_s = std::exp(best.p[log_c]);
    circuit.series_hz = best.p[series];
    circuit.resistance = std::exp(best.p[log_r]);
    circuit.gain_db = best.p[gain];
    circuit.amplitude_sigma_db = amplitude_sigma;
    circuit.phase_sigma_deg = phase_sigma;
    return finish(problem, best, all, circuit);
}

ResonanceFit fit_resonance(const ResonanceReadings& readings, const ResonanceCircuit& circuit) {
    Problem problem(readings, {1 / circuit.amplitude_sigma_db, 1 / circuit.phase_sigma_deg});
    if (problem.amplitude_rows().size() < minimum_readings) return too_few();
    const std::vector<int> moving{series, log_r, gain};

    // Start at the peak, with r from its height, then move f_s by the distance between the
    // model's own peak and its f_s (C0 pulls the peak away from f_s as r grows).
    const std::size_t peak = amplitude_peak(problem);
    const double f_peak = readings.frequency_hz[peak];
    const double w = 2 * pi * f_peak;
    Parameters start;
    start[series] = f_peak;
    start[log_l] = std::log(circuit.inductance_s);
    start[log_c] = std::log(circuit.shunt_s);
    start[gain] = circuit.gain_db;
    start[log_r] = std::log(
        resistance_for_peak(readings.amplitude_db[peak], circuit.gain_db, w, circuit.shunt_s));
    {
        double best = -std::numeric_limits<double>::infinity();
        double best_f = f_peak;
        const Curve curve(start);
        for (std::size_t i : problem.amplitude_rows()) {
            const double a = curve.at(readings.frequency_hz[i], false).amplitude_db;
            if (a > best) {
                best = a;
                best_f = readings.frequency_hz[i];
            }
        }
        start[series] = f_peak - (best_f - f_peak);
    }
    Minimum m = levenberg_marquardt(problem, start, moving, 100);
    ResonanceFit fit = finish(problem, m, moving, circuit);
    if (fit.status == ResonanceFitStatus::failed) {
        // Once more from the identification's own state.
        Parameters again = start;
        again[series] = circuit.series_hz;
        again[log_r] = std::log(circuit.resistance);
        const Minimum m2 = levenberg_marquardt(problem, again, moving, 100);
        if (m2.cost < m.cost) fit = finish(problem, m2, moving, circuit);
    }
    return fit;
}
