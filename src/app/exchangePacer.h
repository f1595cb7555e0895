#pragma once
#include "processors/runGate.h"

#include <condition_variable>
#include <functional>
#include <mutex>

// Keeps a measurement without windows one sample ahead of the drains at most, and keeps
// the drains out of the stretch in which a sweep is processed and published.
//
// Why: a device (or a replay) faster than the drain period would otherwise run sweeps
// ahead of the drains, which a sample count or an interrupt then drops unstored; held
// here, the run asks the device for hardly more than it stores.
//
// The run's gate: the acquisition thread passes it after every exchange, before the sweep
// is processed. There the thread waits while a drain is going on or asked for, and while
// the condition (no undrained sample) does not hold. Between leaving the gate and coming
// back to it after the next exchange, the sweep is "in flight"; a drain asked for then is
// done when the thread is back at the gate.
class ExchangePacer : public RunGate {
  public:
    // `may_go_on`: the thread may leave the gate, judged from the run's channels (asked
    // under the pacer's lock, from the acquisition thread). `drain_awaited`: called on the
    // acquisition thread when it is back at the gate and a drain waits for it; it must
    // hand the drain to the main thread.
    ExchangePacer(std::function<bool(const ChannelSet&)> may_go_on,
                  std::function<void()> drain_awaited);

    // Acquisition thread: the gate.
    void pass(const ChannelSet& channels) override;

    // Main thread. True: drain now, then end_drain(). False: a sweep is in flight; the
    // drain is due when drain_awaited is called, through begin_awaited_drain().
    bool begin_drain();
    // True when the awaited drain is to be done now (then end_drain()).
    bool begin_awaited_drain();
    void end_drain();
    // Never hold again (the run is being stopped; a held thread must reach its stop
    // check). Drains are then done directly, once the run's thread has been joined.
    void release();

  private:
    std::function<bool(const ChannelSet&)> may_go_on_;
    std::function<void()> drain_awaited_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool in_flight_ = false;
    bool draining_ = false;
    bool drain_due_ = false;
    bool released_ = false;
};
