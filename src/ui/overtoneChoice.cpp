/*
 * Pairs each entry of the resonance list with its row and harmonic, and turns a stored choice into
 * rows and button text. The button text goes through rows(), so it names harmonics only when at
 * least two of them are on offer.
 */
#include "ui/overtoneChoice.h"

#include "common/overtoneTables.h"

#include <algorithm>

std::vector<OvertoneChoice::Resonance> OvertoneChoice::resonances(
    const std::vector<std::string>& highest_first) {
    std::vector<Resonance> ascending;
    const int count = int(highest_first.size());
    // The list is read from its end: with three entries, row 0 takes index 2 and row 2 takes index
    // 0.
    for (int row = 0; row < count; ++row)
        ascending.push_back({row, OvertoneTables::harmonic_of_row(row),
                             highest_first[std::size_t(count - 1 - row)]});
    return ascending;
}

std::vector<int> OvertoneChoice::rows(const std::vector<Resonance>& offered) const {
    if (!several) return {};
    std::vector<int> rows;
    for (const Resonance& r : offered)
        if (std::find(harmonics.begin(), harmonics.end(), r.harmonic) != harmonics.end())
            rows.push_back(r.row);
    // Harmonics 3 and 5 against an offer of 1 and 3 match row 1 alone, which counts as no choice.
    if (rows.size() < 2) return {};
    return rows;
}

std::string OvertoneChoice::harmonics_text(const std::vector<int>& harmonics) {
    std::string text = "n = ";
    for (std::size_t i = 0; i < harmonics.size(); ++i)
        text += (i ? ", " : "") + std::to_string(harmonics[i]);
    return text;
}

std::string OvertoneChoice::button_text(const std::vector<Resonance>& offered) const {
    const std::vector<int> tracked = rows(offered);
    if (tracked.empty()) return invitation;
    std::vector<int> harmonics;
    for (int row : tracked) harmonics.push_back(OvertoneTables::harmonic_of_row(row));
    return harmonics_text(harmonics) + " (N = " + std::to_string(average) + ")";
}
