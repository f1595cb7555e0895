#pragma once
#include "simulator/simulatedInstrument.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <random>
#include <string>

// The instrument's end of one connection: it takes command bytes as they arrive, answers
// every complete command line, and hands the reply bytes out over the sweep time, in the
// delivery pattern of the instrument's settings. Replies queue behind each other, as the
// device sweeps one command at a time. Used by one thread.
class DeviceSession {
  public:
    using Clock = std::chrono::steady_clock;

    explicit DeviceSession(SimulatedInstrument& instrument) : instrument_(instrument) {}

    void receive(const std::string& bytes, Clock::time_point now);

    // The bytes that reach the receiver at this poll (possibly none).
    std::string transmit(Clock::time_point now);

    // When transmit() will have something: `now` when it has at once, Clock::time_point::max()
    // when no reply is under way.
    Clock::time_point next_transmission(Clock::time_point now) const;

    bool idle() const { return outgoing_.empty(); }
    std::size_t replies() const { return replies_; }
    void forget_commands() { command_.clear(); }

  private:
    struct Outgoing {
        ReplyPlan plan;
        Clock::time_point start;
        Clock::duration duration;
        std::size_t sent = 0;
        std::mt19937_64 chunk_rng;
    };
    // How many bytes of the reply the sweep has produced by `now`.
    static std::size_t produced(const Outgoing& reply, Clock::time_point now);
    // How many bytes one poll may hand out, whatever has been produced.
    static std::size_t per_poll(Outgoing& reply);

    SimulatedInstrument& instrument_;
    std::string command_;
    std::deque<Outgoing> outgoing_;
    std::size_t replies_ = 0;
};
