#pragma once
#include "link/sessionManifest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a finished measurement (live or re-analysed) leaves for its figures: the combined
// log, the run's markers, and the time stamp at which the log's relative time is zero, so
// that a marker stamped in wall-clock time finds its place on the log's time axis.
struct FinishedRun {
    std::string combined_log;
    std::vector<SessionMarker> markers;
    std::optional<std::int64_t> clock_start_us;
};
