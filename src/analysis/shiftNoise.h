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

// The noise of Δf_n and ΔΓ_n from row to row, estimated from second differences
// d_k = x_{k+1} - 2x_k + x_{k-1}, which a steady drift (a film growing, a temperature
// settling) does not touch: white noise of σ gives d of σ sqrt(6). Their median absolute
// value, σ = 1.4826 median|d| / sqrt(6), is not moved by the few rows of a step (a film put
// on, a liquid let in) that an r.m.s. would take for noise. Rows that are running means
// over the last N sweeps (as a measurement publishes them) differ by only a few sweeps:
// their second differences have the spread 2σ_sweep / N, so the noise of one row,
// σ_sweep / sqrt(N), is the estimate times sqrt(1.5 N). A NaN value breaks the chain of
// differences without entering it. Not thread-safe; no exceptions.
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
        // The two values before this row, the later first.
        std::optional<OvertoneShift> last, before_last;
        std::deque<double> frequency, half_bandwidth;  // |second differences|
        // The levels of the differences held, until the next one comes.
        mutable std::optional<ShiftNoiseLevel> level;
    };
    std::size_t _window;
    double _scale;
    std::map<int, Track> _tracks;
};
