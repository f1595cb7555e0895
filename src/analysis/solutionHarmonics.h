#pragma once
#include <optional>
#include <string>
#include <vector>

// Which measured values a three-unknown film solution fits, named as the QCM-D literature
// names them: "a.b_c" fits Δf at harmonics a and b and ΔΓ at harmonic c ("3.5_3": Δf_3,
// Δf_5 and ΔΓ_3). a and b are distinct odd harmonics, c an odd harmonic.
struct SolutionHarmonics {
    int first = 3;
    int second = 5;
    int dissipation = 3;

    // "3.5_3" and the like; nothing for any other text.
    static std::optional<SolutionHarmonics> parse(const std::string& text);
    std::string name() const;
    // The harmonics it needs, ascending, each once.
    std::vector<int> harmonics() const;

    // The solutions offered in the lists: the usual choices of the literature.
    static std::vector<SolutionHarmonics> offered();
};
