#include "processors/sweepExchange.h"

#include "common/localClock.h"
#include "common/numberFormat.h"
#include "link/replyText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

// Volts per converter count and the detector's two output scalings.
constexpr double volts_per_count = 3.3 / 8192;
constexpr double max_count = 8191;  // the 13-bit converter's top
constexpr double centre_voltage = 0.9;
constexpr double amplitude_divider = 2;
constexpr double amplitude_slope = 0.03;  // V per dB
constexpr double phase_divider = 1.5;
constexpr double phase_slope = 0.01;  // V per degree

// The longest single wait, so that a stop request is seen within this time.
constexpr int stop_poll_ms = 100;

ConvertedSweep empty_sweep(std::size_t samples) {
    ConvertedSweep sweep;
    sweep.amplitude.assign(samples, 0.0);
    sweep.phase.assign(samples, 0.0);
    return sweep;
}

ConvertedSweep& fail(ConvertedSweep& sweep, ExchangeStatus status, std::string reason) {
    sweep.status = status;
    sweep.reason = std::move(reason);
    return sweep;
}

// The reply as collected, and whether collection ended short of the terminator.
struct Collected {
    std::string bytes;
    ExchangeStatus status = ExchangeStatus::ok;
    std::string reason;
};

class ReplyCollector {
  public:
    ReplyCollector(SerialLink& link, const ExchangeOptions& options)
        : link_(link), options_(options), started_(Clock::now()) {}

    // Reads what is waiting until the text holds an "s" anywhere. Bytes that are not
    // UTF-8 end the wait at once, as the device will not repair them. Link errors pass
    // through; what arrived before them stays in result().
    void collect() {
        Collected& c = result_;
        for (;;) {
            const std::int64_t waiting = link_.bytes_waiting();
            if (waiting > 0) {
                const std::string chunk = link_.read(waiting);
                c.bytes += chunk;
                // 's' is ASCII, so it never occurs inside a multi-byte character.
                if (chunk.find('s') != std::string::npos) return;
                if (!still_utf8()) return;
            }
            if (options_.stop_flag && options_.stop_flag->load()) {
                fail_with("stopped");
                return;
            }
            const int left = remaining_ms();
            if (left == 0) {
                fail_with("time-out: no complete reply within " +
                          std::to_string(options_.timeout_ms) + " ms");
                return;
            }
            if (waiting <= 0) link_.wait_for_input(std::min(left, stop_poll_ms));
        }
    }

    void fail_with(std::string reason) {
        result_.status = ExchangeStatus::exchange_failure;
        result_.reason = std::move(reason);
    }
    const Collected& result() const { return result_; }

  private:
    using Clock = std::chrono::steady_clock;

    // Checks only what arrived since the last whole character, so that a reply read in
    // many small pieces costs no more than one read at once.
    bool still_utf8() {
        std::size_t complete = 0;
        const auto state =
            ReplyText::check_utf8(std::string_view(result_.bytes).substr(checked_), &complete);
        checked_ += complete;
        return state != ReplyText::Utf8::invalid;
    }

    // Milliseconds left of the bound; a bound of 0 or less means no bound.
    int remaining_ms() const {
        if (options_.timeout_ms <= 0) return stop_poll_ms;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
        return static_cast<int>(std::max<std::int64_t>(0, options_.timeout_ms - elapsed));
    }

    SerialLink& link_;
    const ExchangeOptions& options_;
    Clock::time_point started_;
    Collected result_;
    std::size_t checked_ = 0;  // length of the text known to be whole UTF-8 characters
};

}  // namespace

std::string SweepExchange::measurement_command(double start, double stop, double step) {
    // The device takes a whole-number step; a step that is not a finite number has no
    // whole part to send.
    if (!std::isfinite(step) || std::fabs(step) >= 9.2e18)
        throw std::invalid_argument("sweep step is not a usable number");
    const auto whole_step = static_cast<std::int64_t>(std::trunc(step));
    return NumberFormat::round_trip(start) + ";" + NumberFormat::round_trip(stop) + ";" +
           std::to_string(whole_step) + "\n";
}

std::string SweepExchange::calibration_command(std::int64_t start, std::int64_t stop,
                                               std::int64_t step) {
    return std::to_string(start) + ";" + std::to_string(stop) + ";" + std::to_string(step) + "\n";
}

double SweepExchange::amplitude_db(double count) {
    return (count * volts_per_count / amplitude_divider - centre_voltage) / amplitude_slope;
}

ResonanceReadings SweepExchange::resonance_readings(const std::vector<double>& frequency,
                                                    const std::vector<double>& amplitude_db,
                                                    const std::vector<double>& phase_deg) {
    ResonanceReadings readings{frequency, amplitude_db, phase_deg};
    // Half a step inside the ends: the readings there are whole counts.
    readings.amplitude_floor_db = SweepExchange::amplitude_db(0.5);
    readings.amplitude_ceiling_db = SweepExchange::amplitude_db(max_count - 0.5);
    readings.amplitude_resolution_db =
        SweepExchange::amplitude_db(1) - SweepExchange::amplitude_db(0);
    readings.phase_resolution_deg = SweepExchange::phase_deg(1) - SweepExchange::phase_deg(0);
    return readings;
}

double SweepExchange::phase_deg(double count) {
    return (count * volts_per_count / phase_divider - centre_voltage) / phase_slope;
}

ConvertedSweep SweepExchange::run(SerialLink& link, const std::string& command,
                                  const ExchangeOptions& options, ExchangeRecorder* recorder) {
    ReplyCollector collector(link, options);
    bool port_gone = false;
    try {
        link.discard();
        link.write(command);
        collector.collect();
    } catch (const SerialPortGone& error) {
        port_gone = true;
        collector.fail_with(error.what());
    } catch (const SerialLinkError& error) {
        collector.fail_with(error.what());
    }
    const std::int64_t timestamp = LocalClock::now_as_if_utc_us();
    const std::int64_t monotonic = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
    const Collected& collected = collector.result();
    if (recorder) recorder->record(command, collected.bytes, ExchangeTimes{timestamp, monotonic});
    if (collected.status != ExchangeStatus::ok) {
        ConvertedSweep sweep = empty_sweep(options.samples);
        sweep.port_gone = port_gone;
        sweep.timestamp = timestamp;
        return fail(sweep, collected.status, collected.reason);
    }
    ConvertedSweep sweep = convert(collected.bytes, options.samples, options.read_temperature);
    sweep.timestamp = timestamp;
    return sweep;
}

bool SweepExchange::settle(SerialLink& link, const ExchangeOptions& options) {
    try {
        return link.discard_until_quiet(
            QuietWait{options.quiet_ms, options.timeout_ms, options.stop_flag});
    } catch (const SerialLinkError&) {
        return false;
    }
}

ConvertedSweep SweepExchange::convert(const std::string& reply_bytes, std::size_t samples,
                                      bool read_temperature) {
    ConvertedSweep sweep = empty_sweep(samples);
    // Once the whole text is known to be UTF-8, splitting the raw bytes at the ASCII
    // separators is the same as splitting the decoded text.
    if (ReplyText::check_utf8(reply_bytes) != ReplyText::Utf8::valid)
        return fail(sweep, ExchangeStatus::conversion_failure, "reply is not UTF-8");

    // The whole sweep or nothing: one data line per point, the temperature line, and the
    // terminator alone after the last line end. Lines missing or too many, or an "s" that
    // came early, mean bytes lost or gained on the way or a reply to another command;
    // the points would then sit at the wrong frequencies or be missing.
    const auto pieces = ReplyText::split(reply_bytes, '\n');
    const std::size_t count = pieces.size();
    if (reply_bytes.find('s') != reply_bytes.size() - 1 || pieces.back() != "s")
        return fail(sweep, ExchangeStatus::exchange_failure,
                    "\"s\" is not alone on the last line of the reply");
    if (count != samples + 2)
        return fail(sweep, ExchangeStatus::exchange_failure,
                    "the reply has " + std::to_string(count - 1) + " lines before \"s\", " +
                        std::to_string(samples + 1) + " expected");

    // Every piece but the last two is a data line: the last holds the terminator, the
    // one before it the temperature.
    const std::size_t data_lines = samples;
    for (std::size_t i = 0; i < data_lines; ++i) {
        const auto fields = ReplyText::split(pieces[i], ';');
        double count_value = 0.0;
        if (!ReplyText::parse_number(fields[0], count_value))
            return fail(sweep, ExchangeStatus::conversion_failure,
                        "line " + std::to_string(i) + ": amplitude is not a number");
        sweep.amplitude[i] = amplitude_db(count_value);
        if (fields.size() < 2)
            return fail(sweep, ExchangeStatus::exchange_failure,
                        "line " + std::to_string(i) + ": no phase field");
        if (!ReplyText::parse_number(fields[1], count_value))
            return fail(sweep, ExchangeStatus::conversion_failure,
                        "line " + std::to_string(i) + ": phase is not a number");
        sweep.phase[i] = phase_deg(count_value);
    }

    if (read_temperature) {
        double temperature = 0.0;
        if (!ReplyText::parse_number(ReplyText::split(pieces[count - 2], ';')[0], temperature))
            return fail(sweep, ExchangeStatus::conversion_failure, "temperature is not a number");
        sweep.temperature = temperature;
    }
    return sweep;
}
