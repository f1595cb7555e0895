/*
 * Turns rows of overtone shifts into a noise level for each harmonic, holding a separate track per
 * harmonic that appears in the rows. add() compares each new shift with the two before it and
 * stores the absolute second differences; level() later reduces them to a scaled median. The
 * result is cached in the track and discarded when a new difference arrives, so even the const
 * level() writes to shared state.
 */
#include "analysis/shiftNoise.h"

#include <algorithm>
#include <cmath>
#include <limits>

// With 6 sweeps per mean the factor is sqrt(1.5 · 6) = 3; 0 and 1 both leave the estimate
// unscaled.
ShiftNoise::ShiftNoise(std::size_t window, std::size_t sweeps_per_mean)
    : _window(window),
      _scale(sweeps_per_mean > 1 ? std::sqrt(1.5 * double(sweeps_per_mean)) : 1.0) {}

void ShiftNoise::add(const std::vector<OvertoneShift>& row) {
    for (const OvertoneShift& shift : row) {
        Track& track = _tracks[shift.harmonic];
        const bool usable =
            std::isfinite(shift.frequency_shift_hz) && std::isfinite(shift.half_bandwidth_shift_hz);
        if (usable && track.last && track.before_last) {
            const auto second = [&](double OvertoneShift::*value) {
                return std::abs(shift.*value - 2 * (*track.last).*value +
                                (*track.before_last).*value);
            };
            track.frequency.push_back(second(&OvertoneShift::frequency_shift_hz));
            track.half_bandwidth.push_back(second(&OvertoneShift::half_bandwidth_shift_hz));
            // Both deques grow and shrink together, so level() need test only one of them for
            // emptiness.
            if (_window > 0 && track.frequency.size() > _window) {
                track.frequency.pop_front();
                track.half_bandwidth.pop_front();
            }
            track.level.reset();
        }
        // before_last must take the old last before that is overwritten. An unusable value empties
        // both, so three usable rows are needed before the next difference.
        track.before_last = usable ? track.last : std::nullopt;
        track.last = usable ? std::optional(shift) : std::nullopt;
    }
}

ShiftNoiseLevel ShiftNoise::level(int harmonic) const {
    constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const auto found = _tracks.find(harmonic);
    if (found == _tracks.end() || found->second.frequency.empty())
        return {not_a_number, not_a_number};
    const Track& track = found->second;
    if (!track.level) {
        // 1.4826 turns the median absolute value of normal noise into its σ.
        const auto sigma = [this](const std::deque<double>& values) {
            std::vector<double> sorted(values.begin(), values.end());
            const std::size_t half = sorted.size() / 2;
            // Nothing before position half exceeds the value there, so for an even count the
            // largest of that part is the other middle value: {7, 1, 4, 2} gives (4 + 2) / 2 = 3.
            std::nth_element(sorted.begin(), sorted.begin() + long(half), sorted.end());
            double median = sorted[half];
            if (sorted.size() % 2 == 0)
                median =
                    (median + *std::max_element(sorted.begin(), sorted.begin() + long(half))) / 2;
            return _scale * 1.4826 * median / std::sqrt(6.0);
        };
        track.level = ShiftNoiseLevel{sigma(track.frequency), sigma(track.half_bandwidth)};
    }
    return *track.level;
}
