#pragma once
#include "analysis/combinedRow.h"
#include "analysis/driftLine.h"

#include <cstddef>
#include <optional>
#include <vector>

// How still a baseline must be before an experiment starts on it: the drift of f_n / n and
// of D_n per hour and the noise (standard deviation about the drift line) of each. The
// defaults are the guidance for a 5 MHz crystal at n = 3 and 25 °C; f_n / n and D_n are
// compared on every harmonic alike.
struct StabilityLimits {
    double drift_hz_per_h = 0.5;
    double drift_d_per_h = 2e-8;
    double noise_hz = 0.2;
    double noise_d = 0.05e-6;

    // In air, and under a liquid (which lets the baseline drift three times as far in
    // frequency and ten times as far in dissipation).
    static StabilityLimits air();
    static StabilityLimits liquid();
    static StabilityLimits for_medium(bool under_liquid);
    bool operator==(const StabilityLimits& other) const;
};

// What the user chose for the stability judgement and what follows from it.
struct StabilitySettings {
    static constexpr double default_window_s = 600.0;
    double window_s = default_window_s;  // the sliding window, seconds of the log's clock
    // Set the reference by itself once every harmonic has been stable this long (seconds of
    // the log's clock); none: only the user sets it.
    std::optional<double> auto_reference_s;
    // Subtract each harmonic's baseline line, as fitted over the window that ended at the
    // reference, from the shifts after it.
    bool drift_correction = false;
    bool operator==(const StabilitySettings& other) const {
        return window_s == other.window_s && auto_reference_s == other.auto_reference_s &&
               drift_correction == other.drift_correction;
    }
};

// settling: the harmonic has not yet been measured for a whole window, so its figures are
// provisional; stable: every figure within its limit; unstable: one or more beyond.
enum class StabilityVerdict { settling, stable, unstable };
const char* verdict_name(StabilityVerdict verdict);  // "settling", "stable", "unstable"

// One harmonic's baseline over the window that ends at its latest row.
struct HarmonicStability {
    int harmonic = 1;
    std::size_t points = 0;
    double span_s = 0.0;                     // from the window's first row to its last
    double drift_hz_per_h = DriftLine::nan;  // of f_n / n
    double drift_se_hz_per_h = DriftLine::nan;
    double noise_hz = DriftLine::nan;  // standard deviation of f_n / n about the line
    double drift_d_per_h = DriftLine::nan;
    double drift_d_se_per_h = DriftLine::nan;
    double noise_d = DriftLine::nan;
    StabilityVerdict verdict = StabilityVerdict::settling;
    // The lines themselves: f_n / n (Hz), D_n and Γ_n (Hz) against the log's clock (s). Γ_n
    // is not judged; its line is what a drift correction takes off ΔΓ_n.
    DriftLine frequency_line;
    DriftLine dissipation_line;
    DriftLine bandwidth_line;
};

// The baseline's line of one harmonic, taken over a window of its rows (the one that ended at
// the reference, or one chosen after the fact), which the shifts have subtracted: each
// quantity loses its own line's slope × (t - reference_t), so that the correction is nothing
// at the reference: Δf_n/n loses slope_hz_per_s, ΔD_n slope_d_per_s, ΔΓ_n slope_gamma_hz_per_s.
struct DriftCorrection {
    int harmonic = 1;
    double reference_t = 0.0;  // s, the log's clock
    double slope_hz_per_s = 0.0;
    double slope_se_hz_per_s = 0.0;
    double slope_d_per_s = 0.0;
    double slope_d_se_per_s = 0.0;
    double slope_gamma_hz_per_s = 0.0;
    double slope_gamma_se_hz_per_s = 0.0;
    std::size_t points = 0;
    double span_s = 0.0;

    // From a harmonic's stability at the reference; none without a slope to subtract.
    static std::optional<DriftCorrection> of(const HarmonicStability& stability, double t);
    // From the three lines of one harmonic (f_n / n, D_n, Γ_n) fitted over `points` rows
    // spanning `span_s`; none without a slope to subtract.
    static std::optional<DriftCorrection> of(int harmonic, const DriftLine& frequency,
                                             const DriftLine& dissipation,
                                             const DriftLine& bandwidth, std::size_t points,
                                             double span_s, double t);
    // What the correction takes off at t.
    double frequency_at(double t) const { return slope_hz_per_s * (t - reference_t); }
    double dissipation_at(double t) const { return slope_d_per_s * (t - reference_t); }
    double bandwidth_at(double t) const { return slope_gamma_hz_per_s * (t - reference_t); }
};

// The live stability of every harmonic of a run: fed with each combined row (the resonance
// model's f_n and D_n of the harmonics that have values in it, in the order of the rows),
// it keeps the rows of the last `window_s` seconds per harmonic and their drift lines by
// least squares over the whole window (SlidingLine: a constant cost per row, and the same
// bits whenever the same rows come in the same order, as in a re-analysis). A harmonic is
// judged once its first row lies a whole window back. Memory grows with the rows of one
// window (96 bytes a row and harmonic, SlidingLine::max_points rows at most). Not thread-safe; no
// exceptions but std::invalid_argument from the constructor for a window that is not a positive
// finite number of seconds.
class BaselineStability {
  public:
    BaselineStability(StabilitySettings settings, StabilityLimits limits);

    // New limits (the medium changed) from the next row on.
    void set_limits(const StabilityLimits& limits) { _limits = limits; }
    const StabilityLimits& limits() const { return _limits; }
    const StabilitySettings& settings() const { return _settings; }

    // One row at `time_s`. Answers the harmonics whose verdict changed with it, ascending
    // (a harmonic that is still settling has not changed).
    std::vector<HarmonicStability> add(double time_s, const std::vector<OvertoneReading>& readings);

    // Every harmonic seen so far, ascending.
    const std::vector<HarmonicStability>& harmonics() const { return _results; }

  private:
    struct History {
        int harmonic = 1;
        double first_t = 0.0;
        SlidingLine frequency, dissipation, bandwidth;  // f_n / n, D_n and Γ_n
    };
    StabilitySettings _settings;
    StabilityLimits _limits;
    std::vector<History> _histories;  // ascending harmonic, as _results
    std::vector<HarmonicStability> _results;

    StabilityVerdict _judge(const HarmonicStability& s, bool whole_window) const;
};
