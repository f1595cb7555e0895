#pragma once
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

// The device's reply to one sweep command: one line "amplitude;phase" of converter counts
// per point, then the temperature line ("25.03", two decimals), then the terminator "s"
// with no line end after it. Both ends of the wire use this class: the device to write a
// reply line by line, the application to convert one.
class SweepReply {
  public:
    static constexpr char terminator = 's';

    // "4096;4100\n"
    static std::string data_line(int amplitude_count, int phase_count);
    // "25.03\n", "-0.50\n": rounded to hundredths, built from integers so that no locale
    // can turn the point into a comma.
    static std::string temperature_line(double celsius);

    // Conversion of a complete reply text (bytes as received, up to and including the
    // read that brought the "s"). Only a reply of exactly the sweep's shape is accepted:
    // `samples` data lines, the temperature line (read in a measurement only) and "s"
    // alone after the last line end. Pure: used by the sweep exchange, re-analysis and the
    // fuzz targets.
    static ConvertedSweep convert(const std::string& reply_bytes, std::size_t samples,
                                  bool read_temperature);
};
