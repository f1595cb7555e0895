#pragma once
#include "link/exchangeRecorder.h"

#include <memory>
#include <vector>

// The recorders that see every exchange and marker of a run (the raw recording), called
// in the order they were added. A copy shares the recorders, so every
// copy of a run context feeds the same recording; each recorder guards its own state,
// since runs call it on their acquisition threads.
class ExchangeRecorders : public ExchangeRecorder {
  public:
    void add(std::shared_ptr<ExchangeRecorder> recorder);
    bool empty() const { return recorders_.empty(); }

    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes& times) override;
    void begin_run(const RunDescription& run) override;
    void end_run(const RunEnding& ending) override;
    void add_marker(const SessionMarker& marker) override;
    void combined_change(const CombinedChange& change) override;

  private:
    std::vector<std::shared_ptr<ExchangeRecorder>> recorders_;
};
