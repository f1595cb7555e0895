#pragma once
#include "analysis/filmAnalysis.h"
#include "analysis/physicsSettings.h"
#include "analysis/solutionHarmonics.h"
#include "analysis/viscoelasticLoad.h"
#include "core/referenceChoice.h"

#include <optional>
#include <string>

// The physical constants and the film analysis as a command line states them, checked
// with the bounds of the constants dialog. A value not given keeps its default; a value
// given and refused is the run's refusal, one line that names the option and the text.
class PhysicsChoice {
  public:
    struct Texts {
        std::optional<std::string> quartz_impedance;  // --zq, kg m⁻² s⁻¹
        std::optional<std::string> film_density;      // --film-density, g/cm³
        std::optional<std::string> electrode_area;    // --electrode-area, cm²
        std::optional<std::string> liquid;            // --liquid water|none|RHO,ETA
        std::optional<std::string> solution;          // --solution 3.5_3
        std::optional<std::string> model;             // --model sla|voigt
        std::optional<std::string> film_model;        // --film-model sauerbrey|sla|voigt
        std::optional<std::string> fundamental;       // --f1, Hz
        std::optional<std::string> reference;         // --reference first|at:S|mean:A-B
    };
    struct Outcome {
        PhysicsSettings physics;
        SolutionHarmonics solution;
        ModulusModel model = ModulusModel::power_law;
        // A viscoelastic film analysis was asked for (--film-model sla or voigt).
        bool viscoelastic = false;
        std::optional<double> fundamental_hz;
        std::optional<ReferenceChoice> reference;
        std::optional<std::string> refusal;  // "--zq: must be from 8.0e6 to 9.5e6: '7'"
    };
    static Outcome read(const Texts& texts);
    // The film analysis the outcome asks for (--film-model sla or voigt), if any.
    static std::optional<FilmAnalysis> film_analysis(const Outcome& outcome);
};
