/*
 * Turns the index of a resonance into the frequency band to sweep and its smoothing settings.
 * Fixed rows hold offsets and settings per crystal, the caller supplies the measured peaks, and
 * OvertoneTable::row joins the two. OvertoneTables picks the crystal from the number of peaks
 * alone, so the row counts of the two tables decide which calibrations are accepted.
 */
#include "common/overtoneTables.h"

#include "common/constants.h"

#include <stdexcept>
#include <utility>

namespace {

using C = Constants;

// The order is part of the contract: row i pairs with peak i and with harmonic 2i + 1, so row 2 is
// the 5th. Adding a row also changes the peak count that selects this crystal.
constexpr OvertoneRow kRows5MHz[] = {
    {"fundamental", C::L5_fundamental, C::R5_fundamental, C::SG_window_size5_fundamental,
     C::Spline_factor5_fundamental},
    {"3th Overtone", C::L5_3th_overtone, C::R5_3th_overtone, C::SG_window_size5_3th_overtone,
     C::Spline_factor5_3th_overtone},
    {"5th Overtone", C::L5_5th_overtone, C::R5_5th_overtone, C::SG_window_size5_5th_overtone,
     C::Spline_factor5_5th_overtone},
    {"7th Overtone", C::L5_7th_overtone, C::R5_7th_overtone, C::SG_window_size5_7th_overtone,
     C::Spline_factor5_7th_overtone},
    {"9th Overtone", C::L5_9th_overtone, C::R5_9th_overtone, C::SG_window_size5_9th_overtone,
     C::Spline_factor5_9th_overtone},
};

constexpr OvertoneRow kRows10MHz[] = {
    {"fundamental", C::L10_fundamental, C::R10_fundamental, C::SG_window_size10_fundamental,
     C::Spline_factor10_fundamental},
    {"3th Overtone", C::L10_3th_overtone, C::R10_3th_overtone, C::SG_window_size10_3th_overtone,
     C::Spline_factor10_3th_overtone},
    {"5th Overtone", C::L10_5th_overtone, C::R10_5th_overtone, C::SG_window_size10_5th_overtone,
     C::Spline_factor10_5th_overtone},
};

// Taken from the arrays, so the bounds checks and the crystal choice follow the tables; the
// "(expected 5 or 3)" text below does not.
constexpr int kCount5MHz = int(sizeof kRows5MHz / sizeof kRows5MHz[0]);
constexpr int kCount10MHz = int(sizeof kRows10MHz / sizeof kRows10MHz[0]);

}  // namespace

// Compares the doubles exactly, without tolerance; a NaN in either window makes them unequal.
bool OvertoneWindow::operator==(const OvertoneWindow& o) const {
    return name == o.name && peak_frequency == o.peak_frequency && start == o.start &&
           stop == o.stop && sg_window == o.sg_window && spline_factor == o.spline_factor;
}

// The rows are borrowed and must outlive the table, as the static arrays above do; the peaks are
// owned.
OvertoneTable::OvertoneTable(const OvertoneRow* rows, int count,
                             std::vector<double> peak_frequencies)
    : rows_(rows), count_(count), peak_frequencies_(std::move(peak_frequencies)) {}

// Checks the index against the rows only. With too few peaks, an index that has a row but no peak
// throws std::out_of_range from row() instead of giving nullopt.
std::optional<OvertoneWindow> OvertoneTable::lookup(int index) const {
    if (index < 0 || index >= count_) return std::nullopt;
    return row(index);
}

OvertoneWindow OvertoneTable::row(int index) const {
    const OvertoneRow& r = rows_[index];
    // at() rather than []: a calibration with fewer peaks than the row needs must not
    // read past the list.
    const double peak = peak_frequencies_.at(static_cast<std::size_t>(index));
    // Both offsets are distances from the peak: with 1000 on the left and 2000 on the right, a
    // peak at 5000000 is swept from 4999000 to 5002000.
    return {r.name,      peak,           peak - r.left_offset, peak + r.right_offset,
            r.sg_window, r.spline_factor};
}

Overtone_Switcher_5MHz::Overtone_Switcher_5MHz(std::vector<double> peak_frequencies)
    : table_(kRows5MHz, kCount5MHz, std::move(peak_frequencies)) {}

std::optional<OvertoneWindow> Overtone_Switcher_5MHz::overtone5MHz_to_freq_range(int index) const {
    return table_.lookup(index);
}

Overtone_Switcher_10MHz::Overtone_Switcher_10MHz(std::vector<double> peak_frequencies)
    : table_(kRows10MHz, kCount10MHz, std::move(peak_frequencies)) {}

// Indices 3 and 4, which exist for the 5 MHz crystal, give nullopt here.
std::optional<OvertoneWindow> Overtone_Switcher_10MHz::overtone10MHz_to_freq_range(
    int index) const {
    return table_.lookup(index);
}

// Works only while the two tables differ in length; with equal counts the 5 MHz crystal would
// always win.
CrystalType OvertoneTables::crystal_for_peak_count(std::size_t count) {
    if (count == std::size_t(kCount5MHz)) return CrystalType::MHz5;
    if (count == std::size_t(kCount10MHz)) return CrystalType::MHz10;
    throw std::invalid_argument("unexpected number of peak frequencies: " + std::to_string(count) +
                                " (expected 5 or 3)");
}

// The count check ensures one peak per row, so the at() in row() cannot throw on this path. The
// switcher is a temporary, but the window returned owns its name.
std::optional<OvertoneWindow> OvertoneTables::window_for(
    const std::vector<double>& peak_frequencies, int index) {
    if (crystal_for_peak_count(peak_frequencies.size()) == CrystalType::MHz5)
        return Overtone_Switcher_5MHz(peak_frequencies).overtone5MHz_to_freq_range(index);
    return Overtone_Switcher_10MHz(peak_frequencies).overtone10MHz_to_freq_range(index);
}

// The peak count is judged first, so a wrong count throws even when the index is bad too. Index 4
// is harmonic 9 with 5 peaks and nullopt with 3.
std::optional<int> OvertoneTables::harmonic_for(std::size_t peak_count, int index) {
    const int rows =
        crystal_for_peak_count(peak_count) == CrystalType::MHz5 ? kCount5MHz : kCount10MHz;
    if (index < 0 || index >= rows) return std::nullopt;
    return harmonic_of_row(index);
}

// A count of neither table throws std::invalid_argument before a path is chosen.
const std::string& OvertoneTables::calibration_path_for(std::size_t peak_count) {
    return crystal_for_peak_count(peak_count) == CrystalType::MHz5
               ? Constants::csv_calibration_path()
               : Constants::csv_calibration_path10();
}
