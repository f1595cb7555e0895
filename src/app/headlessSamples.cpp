#include "app/headlessSamples.h"

#include <vector>

void HeadlessSamples::keep_oldest(ChannelSet& channels, std::size_t keep) {
    std::vector<PublishedSweep> sweeps;
    while (auto m = channels.sweeps.take()) sweeps.push_back(std::move(*m));
    std::size_t samples = 0;
    for (auto& sweep : sweeps) {
        if (sweep.sample) {
            if (samples == keep) break;
            ++samples;
        }
        channels.sweeps.put(std::move(sweep));
    }
}
