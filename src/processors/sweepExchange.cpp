#include "processors/sweepExchange.h"

#include "common/localClock.h"
#include "protocol/converterCounts.h"
#include "protocol/replyText.h"

#include <algorithm>
#include <chrono>

namespace {

// The longest single wait, so that a stop request is seen within this time.
constexpr int stop_poll_ms = 100;

ConvertedSweep empty_sweep(std::size_t samples) {
    ConvertedSweep sweep;
    sweep.amplitude.assign(samples, 0.0);
    sweep.phase.assign(samples, 0.0);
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
                if (chunk.find(SweepReply::terminator) != std::string::npos) return;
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

ResonanceReadings SweepExchange::resonance_readings(const std::vector<double>& frequency,
                                                    const std::vector<double>& amplitude_db,
                                                    const std::vector<double>& phase_deg) {
    ResonanceReadings readings{frequency, amplitude_db, phase_deg};
    // Half a step inside the ends: the readings there are whole counts.
    readings.amplitude_floor_db = ConverterCounts::to_gain_db(0.5);
    readings.amplitude_ceiling_db = ConverterCounts::to_gain_db(ConverterCounts::max_count - 0.5);
    readings.amplitude_resolution_db =
        ConverterCounts::to_gain_db(1) - ConverterCounts::to_gain_db(0);
    readings.phase_resolution_deg =
        ConverterCounts::to_phase_deg(1) - ConverterCounts::to_phase_deg(0);
    return readings;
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
        sweep.status = collected.status;
        sweep.reason = collected.reason;
        return sweep;
    }
    ConvertedSweep sweep =
        SweepReply::convert(collected.bytes, options.samples, options.read_temperature);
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
