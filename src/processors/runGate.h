#pragma once
#include "processors/channels.h"

// Flow control between a measurement run and whoever drains its channels: the run loop
// passes the gate after each exchange, before the sweep is processed, and waits there as
// long as the gate holds it. A gate sees the run's own channels, so it can hold the run
// while samples wait undrained. Called on the acquisition thread; an implementation
// guards its own state and must let the thread go once the run is being stopped, or the
// run never reaches its stop check. A run without a gate never waits.
class RunGate {
  public:
    virtual ~RunGate() = default;
    virtual void pass(const ChannelSet& channels) = 0;
};
