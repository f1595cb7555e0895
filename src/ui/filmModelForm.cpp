/*
 * Converts the film model between the dialog's choice, the optional analysis a run takes, and the
 * keys and names kept as text. Sauerbrey maps to an empty optional in both directions.
 */
#include "ui/filmModelForm.h"

#include <iterator>

std::vector<std::string> FilmModelForm::solution_names() {
    std::vector<std::string> names;
    for (const SolutionHarmonics& s : SolutionHarmonics::offered()) names.push_back(s.name());
    return names;
}

std::vector<std::string> FilmModelForm::model_key_list() {
    return {std::begin(model_keys), std::end(model_keys)};
}

std::optional<FilmAnalysis> FilmModelForm::analysis(const Choice& choice) {
    if (choice.model == Model::sauerbrey) return std::nullopt;
    FilmAnalysis a;
    a.solution = choice.solution;
    a.model = choice.model == Model::voigt ? ModulusModel::voigt : ModulusModel::power_law;
    return a;
}

// Inverse of `analysis`, except that an empty analysis carries no harmonics, so the solution comes
// back as the default.
FilmModelForm::Choice FilmModelForm::choice(const std::optional<FilmAnalysis>& analysis) {
    Choice c;
    if (!analysis) return c;
    c.solution = analysis->solution;
    c.model = analysis->model == ModulusModel::voigt ? Model::voigt : Model::power_law;
    return c;
}

FilmModelForm::Choice FilmModelForm::read(const std::optional<std::string>& model_key,
                                          const std::optional<std::string>& solution_name) {
    Choice c;
    // The index of the matching key is cast to the enum, so `model_keys` must keep the order of
    // `Model`: "voigt" at index 2 gives Model::voigt.
    if (model_key)
        for (int i = 0; i < int(std::size(model_keys)); ++i)
            if (*model_key == model_keys[i]) c.model = Model(i);
    if (solution_name)
        if (const auto s = SolutionHarmonics::parse(*solution_name)) c.solution = *s;
    return c;
}
