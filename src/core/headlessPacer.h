#pragma once
#include "processors/sweepExchange.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// Keeps an acquisition no more than one sample ahead of the drains of a run without
// windows. Installed as an exchange recorder, it holds the acquisition thread after each
// exchange, before the sweep is processed, until the condition allows it to go on (the
// previous sample has been drained) or until it is released for good.
//
// Why: a drain gives every row it writes the frequency and dissipation of the newest
// sample it finds. A device (or a replay) faster than the drain period would otherwise
// write rows that carry a later sample's values, and a replay of a recording would not
// reproduce the recorded run's rows.
class ExchangePacer : public ExchangeRecorder {
public:
    explicit ExchangePacer(std::function<bool()> may_go_on);

    // Acquisition thread: returns once the condition holds or the pacer is released.
    void record(const std::string& command, const std::string& reply_bytes) override;

    // Main thread: the condition may have changed (after a drain).
    void wake();
    // Main thread: never hold again (the run is being stopped; a held thread must reach
    // its stop check).
    void release();

private:
    std::function<bool()> may_go_on_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};
