/*
 * Passes each event of a run on to all added recorders, one after another on the calling thread.
 * An exception from one recorder keeps the later ones from seeing that event.
 */
#include "link/exchangeRecorders.h"

// Null recorders are dropped, so the loops can call each entry unchecked. The list has no lock:
// finish adding before runs use it.
void ExchangeRecorders::add(std::shared_ptr<ExchangeRecorder> recorder) {
    if (recorder) recorders_.push_back(std::move(recorder));
}

void ExchangeRecorders::record(const std::string& command, const std::string& reply_bytes,
                               const ExchangeTimes& times) {
    for (const auto& recorder : recorders_) recorder->record(command, reply_bytes, times);
}

void ExchangeRecorders::begin_run(const RunDescription& run) {
    for (const auto& recorder : recorders_) recorder->begin_run(run);
}

void ExchangeRecorders::end_run(const RunEnding& ending) {
    for (const auto& recorder : recorders_) recorder->end_run(ending);
}

void ExchangeRecorders::add_marker(const SessionMarker& marker) {
    for (const auto& recorder : recorders_) recorder->add_marker(marker);
}

void ExchangeRecorders::combined_change(const CombinedChange& change) {
    for (const auto& recorder : recorders_) recorder->combined_change(change);
}
