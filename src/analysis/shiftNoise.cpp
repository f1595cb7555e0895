#include "analysis/shiftNoise.h"

#include <cmath>
#include <limits>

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
                return shift.*value - 2 * (*track.last).*value + (*track.before_last).*value;
            };
            const double df = second(&OvertoneShift::frequency_shift_hz);
            const double dg = second(&OvertoneShift::half_bandwidth_shift_hz);
            track.squares.emplace_back(df * df, dg * dg);
            track.frequency_sum += df * df;
            track.half_bandwidth_sum += dg * dg;
            if (_window > 0 && track.squares.size() > _window) {
                track.frequency_sum -= track.squares.front().first;
                track.half_bandwidth_sum -= track.squares.front().second;
                track.squares.pop_front();
            }
        }
        track.before_last = usable ? track.last : std::nullopt;
        track.last = usable ? std::optional(shift) : std::nullopt;
    }
}

ShiftNoiseLevel ShiftNoise::level(int harmonic) const {
    constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const auto found = _tracks.find(harmonic);
    if (found == _tracks.end() || found->second.squares.empty())
        return {not_a_number, not_a_number};
    const Track& track = found->second;
    const double m = double(track.squares.size());
    // The running sums may drift below zero by rounding once large terms have left.
    const auto sigma = [&](double sum) { return _scale * std::sqrt(std::max(sum, 0.0) / (6 * m)); };
    return {sigma(track.frequency_sum), sigma(track.half_bandwidth_sum)};
}
