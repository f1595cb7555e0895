/*
 * Converts between the text form "a.b_c" and the three harmonics of a solution, and lists the
 * harmonics a solution needs. Parsing splits the text at its separators and passes each piece
 * through one strict check, so accepted text is exactly what name() writes back.
 */
#include "analysis/solutionHarmonics.h"

#include <algorithm>
#include <cctype>

namespace {

// An odd harmonic written with digits only, no sign and no leading zero.
std::optional<int> harmonic_of(const std::string& text) {
    // Three digits at most keep std::stoi from overflowing and limit harmonics to 999.
    if (text.empty() || text.size() > 3 || text[0] == '0') return std::nullopt;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int n = std::stoi(text);
    if (n % 2 == 0) return std::nullopt;
    return n;
}

}  // namespace

std::optional<SolutionHarmonics> SolutionHarmonics::parse(const std::string& text) {
    const std::size_t dot = text.find('.');
    const std::size_t bar = text.find('_');
    // Only the first dot and underscore split the text; a further one ends up inside a piece and
    // fails the digit check.
    if (dot == std::string::npos || bar == std::string::npos || bar < dot) return std::nullopt;
    const auto a = harmonic_of(text.substr(0, dot));
    const auto b = harmonic_of(text.substr(dot + 1, bar - dot - 1));
    const auto c = harmonic_of(text.substr(bar + 1));
    if (!a || !b || !c || *a == *b) return std::nullopt;
    return SolutionHarmonics{*a, *b, *c};
}

std::string SolutionHarmonics::name() const {
    return std::to_string(first) + "." + std::to_string(second) + "_" + std::to_string(dissipation);
}

std::vector<int> SolutionHarmonics::harmonics() const {
    std::vector<int> all{first, second, dissipation};
    std::sort(all.begin(), all.end());
    // std::unique removes only neighbouring duplicates, hence the sort: 3, 5, 3 becomes 3, 3, 5
    // and then 3, 5.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::vector<SolutionHarmonics> SolutionHarmonics::offered() {
    return {{3, 5, 3}, {3, 5, 5}, {1, 3, 3}, {1, 3, 1}, {5, 7, 5}, {5, 7, 7}, {3, 7, 3}};
}
