#include "app/headlessSamples.h"

#include <vector>

void HeadlessSamples::keep_oldest(ChannelSet& channels, std::size_t keep,
                                  std::optional<std::size_t> counted_track) {
    std::vector<PublishedSweep> sweeps;
    while (auto m = channels.sweeps.take()) sweeps.push_back(std::move(*m));
    std::size_t samples = 0;
    for (auto& sweep : sweeps) {
        // Beyond the last counted sample nothing is kept: with several resonances, the
        // lower ones' samples of a cycle that gives no row stay out of their logs.
        if (sweep.sample && samples == keep) break;
        if (sweep.sample && (!counted_track || sweep.track == *counted_track)) ++samples;
        channels.sweeps.put(std::move(sweep));
    }
}
