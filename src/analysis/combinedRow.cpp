/*
 * Matches the readings of one cycle with the reference readings of the same harmonics and turns
 * each pair into values and shifts. Both public functions go through paired(), which sorts the two
 * lists with by_harmonic() and refuses duplicates and harmonics without a reference, so a row and
 * its shifts agree in order and in what they reject. Nothing is kept between calls.
 */
#include "analysis/combinedRow.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Takes the readings by value, so the sort leaves the caller's list as it was; what names the list
// in the error message.
std::vector<OvertoneReading> by_harmonic(std::vector<OvertoneReading> readings, const char* what) {
    std::sort(
        readings.begin(), readings.end(),
        [](const OvertoneReading& a, const OvertoneReading& b) { return a.harmonic < b.harmonic; });
    // Compares neighbours only, so it relies on the sort above: 3, 1, 3 becomes 1, 3, 3 and is
    // refused.
    const auto twice = std::adjacent_find(readings.begin(), readings.end(),
                                          [](const OvertoneReading& a, const OvertoneReading& b) {
                                              return a.harmonic == b.harmonic;
                                          });
    if (twice != readings.end())
        throw std::invalid_argument(std::string("harmonic ") + std::to_string(twice->harmonic) +
                                    " appears twice in the " + what);
    return readings;
}

// Each reading of the cycle with its reference, ascending.
std::vector<std::pair<OvertoneReading, OvertoneReading>> paired(
    const std::vector<OvertoneReading>& cycle, const std::vector<OvertoneReading>& reference) {
    const auto refs = by_harmonic(reference, "reference");
    std::vector<std::pair<OvertoneReading, OvertoneReading>> pairs;
    // The cycle drives the pairing: a reference harmonic the cycle lacks is passed over without an
    // error, and an empty cycle gives no pairs.
    for (const OvertoneReading& r : by_harmonic(cycle, "cycle")) {
        const auto ref = std::find_if(refs.begin(), refs.end(), [&](const OvertoneReading& x) {
            return x.harmonic == r.harmonic;
        });
        if (ref == refs.end())
            throw std::invalid_argument("harmonic " + std::to_string(r.harmonic) +
                                        " has no reference");
        pairs.emplace_back(r, *ref);
    }
    return pairs;
}

}  // namespace

std::vector<OvertoneRowValues> CombinedRow::values(const std::vector<OvertoneReading>& cycle,
                                                   const std::vector<OvertoneReading>& reference,
                                                   const SauerbreyRelation& sauerbrey) {
    std::vector<OvertoneRowValues> row;
    for (const auto& [now, ref] : paired(cycle, reference)) {
        OvertoneRowValues v;
        v.harmonic = now.harmonic;
        v.frequency_hz = now.frequency_hz;
        v.dissipation = now.dissipation;
        // A fall of 150 Hz on harmonic 3 is stored as -50 Hz.
        v.normalised_shift_hz = (now.frequency_hz - ref.frequency_hz) / now.harmonic;
        v.dissipation_shift = now.dissipation - ref.dissipation;
        v.half_bandwidth_hz = now.half_bandwidth_hz;
        v.half_bandwidth_shift_hz = now.half_bandwidth_hz - ref.half_bandwidth_hz;
        // A shift already divided by n is the shift of the fundamental.
        v.areal_mass_ng_per_cm2 = sauerbrey.areal_mass_ng_per_cm2(v.normalised_shift_hz, 1);
        row.push_back(v);
    }
    return row;
}

std::vector<OvertoneShift> CombinedRow::shifts(const std::vector<OvertoneReading>& cycle,
                                               const std::vector<OvertoneReading>& reference) {
    // The frequency shifts stay undivided by n here, unlike those in values(), because
    // FilmValidity divides them itself.
    std::vector<OvertoneShift> shifts;
    for (const auto& [now, ref] : paired(cycle, reference))
        shifts.push_back({now.harmonic, now.frequency_hz - ref.frequency_hz,
                          now.dissipation - ref.dissipation,
                          now.half_bandwidth_hz - ref.half_bandwidth_hz});
    return shifts;
}
