#pragma once
#include "processors/channels.h"

#include <cstddef>
#include <vector>

// Counting and limiting the samples a run without windows stores. The Worker stores one
// sample (a measurement-log row) per channel-5 message it drains and appends that
// message's timestamp to its newest-first timestamp history; these helpers work from the
// outside with what the Worker offers, so that the Worker stays the one place that stores.
class HeadlessSamples {
  public:
    // How many entries were put in front of a newest-first history between two snapshots
    // of it (NaN where unfilled). The history is bounded, so the count is found by where
    // the earlier newest entries reappear, not by the number of filled places.
    static std::size_t appended(const std::vector<double>& before,
                                const std::vector<double>& after);

    // With no producer left on the channels: keeps only the oldest `keep` samples waiting
    // on channel 5 and drops the newer ones together with their messages on channels 1 to
    // 4, so that a drain stores exactly `keep` more rows, each with its own sweep, frequency
    // and dissipation. Channel 6 (status only) stays whole.
    static void keep_oldest(ChannelSet& channels, std::size_t keep);
};
