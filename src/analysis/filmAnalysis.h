#pragma once
#include "analysis/solutionHarmonics.h"
#include "analysis/viscoelasticLoad.h"

// The viscoelastic analysis a run is asked for: which harmonics the film solution fits and
// how the film's modulus changes with the harmonic. Without one a run gives Sauerbrey's
// rigid film only.
struct FilmAnalysis {
    SolutionHarmonics solution;
    ModulusModel model = ModulusModel::power_law;

    // "power law" or "Voigt".
    const char* model_name() const { return model == ModulusModel::voigt ? "Voigt" : "power law"; }
};
