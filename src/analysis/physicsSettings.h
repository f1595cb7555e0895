#pragma once
#include "analysis/newtonianLiquid.h"
#include "analysis/quartzConstants.h"
#include "analysis/sauerbreyRelation.h"

#include <optional>

// Everything the user states about the crystal and its load for the conversion of shifts
// into mass and thickness and for the check of that conversion: one value for the whole
// program, held by the settings dialog, used by the information window and written into the
// combined overtone file's description.
struct PhysicsSettings {
    QuartzConstants quartz;
    FilmProperties film;
    // The liquid on the crystal, when there is one: the measured shifts are then also set
    // against the Kanazawa-Gordon values of that liquid.
    std::optional<NewtonianLiquid> liquid;
};
