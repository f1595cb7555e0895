#pragma once
#include "analysis/filmAnalysis.h"

#include <optional>
#include <string>
#include <vector>

// The film model as the constants dialog and the settings file state it: Sauerbrey's rigid
// film (no viscoelastic analysis), the power-law film or the Voigt film, and for the two
// viscoelastic ones the harmonics their solution fits. The keys are those of the command
// line's --film-model, so that a run started from the windows and one started headless
// name the same analysis the same way.
class FilmModelForm {
  public:
    enum class Model { sauerbrey, power_law, voigt };
    static constexpr const char* model_keys[] = {"sauerbrey", "sla", "voigt"};
    static constexpr const char* model_captions[] = {"Sauerbrey (rigid film)",
                                                     "Viscoelastic power law (SLA)", "Voigt"};

    // The user's choice; the solution is kept while Sauerbrey is chosen, so that switching
    // back to a viscoelastic model offers the harmonics chosen before.
    struct Choice {
        Model model = Model::sauerbrey;
        SolutionHarmonics solution;
    };

    // The solutions offered, by name ("3.5_3"), in the lists' order.
    static std::vector<std::string> solution_names();
    static std::vector<std::string> model_key_list();

    // The analysis a run is given: none for Sauerbrey.
    static std::optional<FilmAnalysis> analysis(const Choice& choice);
    static Choice choice(const std::optional<FilmAnalysis>& analysis);
    // From the settings file's texts; a missing or unknown text keeps the default.
    static Choice read(const std::optional<std::string>& model_key,
                       const std::optional<std::string>& solution_name);
    static const char* key(Model model) { return model_keys[int(model)]; }
};
