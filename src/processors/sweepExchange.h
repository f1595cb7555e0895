#pragma once
#include "link/exchangeRecorder.h"
#include "link/serialLink.h"
#include "numerics/resonanceFit.h"
#include "protocol/sweepReply.h"

#include <atomic>
#include <cstddef>
#include <string>

struct ExchangeOptions {
    std::size_t samples = 501;
    bool read_temperature = true;                  // measurement reads it, calibration does not
    int timeout_ms = 20000;                        // bound of the reply wait
    int quiet_ms = QuietWait::quiet_default_ms;    // silence that resynchronises (settle)
    const std::atomic<bool>* stop_flag = nullptr;  // looked at every <= 100 ms while waiting
};

// One exchange over a link: the command (SweepCommand) written, the reply collected until
// its terminator within a bounded wait, then converted (SweepReply).
class SweepExchange {
  public:
    // Drops what is pending, sends the command and collects the reply until an "s"
    // appears, then converts it. Input still pending from before (bytes that came after
    // the terminator of the last reply) is dropped first, so it cannot pass for the start
    // of this reply.
    static ConvertedSweep run(SerialLink& link, const std::string& command,
                              const ExchangeOptions& options, ExchangeRecorder* recorder = nullptr);

    // After a failed exchange, and before the first of a run: drops pending input and
    // whatever arrives until the line has been quiet for `quiet_ms` (at most `timeout_ms`
    // in all, ending early on a stop request), so that the rest of a reply that went
    // wrong is not read as the next one. False when the line did not fall quiet; a link
    // error is left for the next exchange to meet and report.
    static bool settle(SerialLink& link, const ExchangeOptions& options);

    // A converted sweep as the resonance fit reads it: the converter's ends (the amplitude
    // there is the scale's, not the detector's) and one step of each reading. The arrays
    // are referred to, not copied.
    static ResonanceReadings resonance_readings(const std::vector<double>& frequency,
                                                const std::vector<double>& amplitude_db,
                                                const std::vector<double>& phase_deg);
};
