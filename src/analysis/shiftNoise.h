#pragma once
#include "analysis/filmValidity.h"

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <vector>

// The 1σ noise of one harmonic's shifts, Hz; NaN while it is not known.
struct ShiftNoiseLevel {
    double frequency_hz;
    double half_bandwidth_hz;
};

// The noise of Δf_n and ΔΓ_n from row to row, estimated from successive differences,
// σ² = Σ(x_k - x_{k-1})² / (2m), which a slow drift hardly touches. Rows that are running
// means over the last N sweeps (as a measurement publishes them) differ by only one sweep
// in N: their differences show σ_sweep / N, so the noise of one row, σ_sweep / sqrt(N),
// is that estimate times sqrt(N). A NaN value breaks the chain of differences without
// entering it. Not thread-safe; no exceptions.
class ShiftNoise {
  public:
    // window: how many of the latest differences count (0: all); sweeps_per_mean: the N
    // of the rows' running means (1 for independent rows).
    explicit ShiftNoise(std::size_t window = 0, std::size_t sweeps_per_mean = 1);

    void add(const std::vector<OvertoneShift>& row);
    // NaN for a harmonic with fewer than two successive values.
    ShiftNoiseLevel level(int harmonic) const;
    void clear() { _tracks.clear(); }

  private:
    struct Track {
        std::optional<OvertoneShift> last;
        std::deque<std::pair<double, double>> squares;  // (Δf, ΔΓ) differences squared
        double frequency_sum = 0.0;
        double half_bandwidth_sum = 0.0;
    };
    std::size_t _window;
    double _scale;
    std::map<int, Track> _tracks;
};
