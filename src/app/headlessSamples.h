#pragma once
#include "processors/channels.h"

#include <cstddef>
#include <optional>

// Limiting the samples a run without windows stores: the Worker stores every sample it
// drains, so what waits beyond the sample count is dropped before the last drain.
class HeadlessSamples {
  public:
    // With no producer left on the channels: keeps the waiting sweeps up to and including
    // the `keep`-th sample and drops the newer ones, so that a drain stores exactly `keep`
    // more rows, each with its own sweep. The status stays whole.
    // With several resonances tracked, only the samples of `counted_track` (the highest,
    // which close the combined rows) are counted.
    static void keep_oldest(ChannelSet& channels, std::size_t keep,
                            std::optional<std::size_t> counted_track = std::nullopt);
};
