#pragma once
#include "link/exchangeRecorder.h"
#include "link/serialLink.h"
#include "numerics/resonanceFit.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Outcome of one command/reply exchange with the device.
enum class ExchangeStatus {
    ok,
    conversion_failure,  // a field that is not a number, or bytes that are not UTF-8
    exchange_failure,    // link error, a reply not of the sweep's shape (lines missing or
                         // too many, "s" not alone on the last line), line without phase,
                         // time-out, or a stop request while waiting
};

// The converted sweep. The arrays always hold exactly `samples` values. Only a sweep with
// status ok is whole; after a failure they hold what was converted before it, 0 beyond.
struct ConvertedSweep {
    std::vector<double> amplitude;      // dB
    std::vector<double> phase;          // degrees
    std::optional<double> temperature;  // measurement only, when its line was read
    ExchangeStatus status = ExchangeStatus::ok;
    std::string reason;      // for diagnostics: what failed
    bool port_gone = false;  // an exchange failure because the port itself has gone
    // When the reply was complete (or the exchange failed): local wall-clock time as if
    // UTC, whole microseconds. The sample of the sweep carries it, so a recording that
    // keeps it reproduces the sample's row.
    std::int64_t timestamp = 0;
};

struct ExchangeOptions {
    std::size_t samples = 501;
    bool read_temperature = true;                  // measurement reads it, calibration does not
    int timeout_ms = 20000;                        // bound of the reply wait
    int quiet_ms = QuietWait::quiet_default_ms;    // silence that resynchronises (settle)
    const std::atomic<bool>* stop_flag = nullptr;  // looked at every <= 100 ms while waiting
};

class SweepExchange {
  public:
    // "4989500.0;4997500.0;16\n": round-trip decimals, step truncated toward zero.
    static std::string measurement_command(double start, double stop, double step);
    // "1000000;6000000;1000\n"
    static std::string calibration_command(std::int64_t start, std::int64_t stop,
                                           std::int64_t step);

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

    // Conversion of a complete reply text (bytes as received, up to and including the
    // read that brought the "s"). Only a reply of exactly the sweep's shape is accepted:
    // `samples` data lines, the temperature line (read in a measurement only) and "s"
    // alone after the last line end. Pure: used by run(), re-analysis and the fuzz
    // targets.
    static ConvertedSweep convert(const std::string& reply_bytes, std::size_t samples,
                                  bool read_temperature);

    // Counts to physical units, in the device's exact operation order.
    static double amplitude_db(double count);
    // A converted sweep as the resonance fit reads it: the converter's ends (the amplitude
    // there is the scale's, not the detector's) and one step of each reading. The arrays
    // are referred to, not copied.
    static ResonanceReadings resonance_readings(const std::vector<double>& frequency,
                                                const std::vector<double>& amplitude_db,
                                                const std::vector<double>& phase_deg);
    static double phase_deg(double count);
};
