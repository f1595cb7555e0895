// The reply wait of one sweep exchange, fed as a serial port feeds it: the reply bytes in
// pieces of any size (empty polls included), then the device either falls silent until
// STOP or vanishes. The input's front is the reply; its last bytes choose the mode, the
// ending and the piece sizes, so a plain reply file is a useful seed.
//
// Properties: the collection reads whole pieces up to the first one that brings an "s" or
// spoils the UTF-8, or to the end of what the device sent; what it hands to the
// conversion (seen by the recorder) is exactly that prefix; and the outcome is the
// conversion of that prefix, or an exchange failure with nothing kept.
#include "fuzzCheck.h"
#include "processors/sweepExchange.h"
#include "protocol/replyText.h"
#include "protocol/sweepCommand.h"
#include "protocol/sweepReply.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// Delivers its pieces one per poll that finds nothing pending; once they are used up it
// requests STOP (a silent device) or fails (a vanished port). Never sleeps.
class PieceLink : public SerialLink {
  public:
    PieceLink(std::vector<std::string> pieces, bool vanish, std::atomic<bool>& stop)
        : pieces_(pieces.begin(), pieces.end()), vanish_(vanish), stop_(stop) {}

    void open() override {}
    void close() override {}
    bool is_open() const override { return true; }
    void write(const std::string& bytes) override { written += bytes; }
    std::int64_t bytes_waiting() override {
        if (pending_.empty()) {
            if (pieces_.empty()) {
                if (vanish_) throw SerialLinkError("device gone");
                stop_ = true;
                return 0;
            }
            pending_ = pieces_.front();
            pieces_.pop_front();
            ++delivered;
        }
        return static_cast<std::int64_t>(pending_.size());
    }
    std::string read(std::int64_t count) override {
        FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= pending_.size(),
                   "reads only what is waiting");
        const std::string bytes = pending_.substr(0, static_cast<std::size_t>(count));
        pending_.erase(0, bytes.size());
        return bytes;
    }
    void discard() override { pending_.clear(); }
    void wait_for_input(int timeout_ms) override {
        FUZZ_CHECK(timeout_ms >= 0 && timeout_ms <= 100, "waits stay short enough for STOP");
    }

    std::string written;
    std::size_t delivered = 0;

  private:
    std::deque<std::string> pieces_;
    bool vanish_;
    std::atomic<bool>& stop_;
    std::string pending_;
};

class Recorder : public ExchangeRecorder {
  public:
    void record(const std::string& command, const std::string& reply_bytes,
                const ExchangeTimes& /*times*/) override {
        ++calls;
        this->command = command;
        reply = reply_bytes;
    }
    int calls = 0;
    std::string command, reply;
};

bool same(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    const bool calibration = flags & 1;
    const bool vanish = flags & 2;
    const std::size_t largest_piece = (flags & 4) ? 4 : 300;

    std::vector<std::string> pieces;
    std::string sent;
    while (input.remaining_bytes() > 0 && pieces.size() < 100000) {
        const auto length = input.ConsumeIntegralInRange<std::size_t>(0, largest_piece);
        pieces.push_back(input.ConsumeBytesAsString(length));
        sent += pieces.back();
    }

    std::atomic<bool> stop{false};
    PieceLink link(pieces, vanish, stop);
    Recorder recorder;
    ExchangeOptions options;
    options.samples = calibration ? 5001 : 501;
    options.read_temperature = !calibration;
    options.timeout_ms = 3600000;  // never reached: the link ends every wait by itself
    options.stop_flag = &stop;
    const std::string command = calibration ? SweepCommand::calibration(1000000, 6000000, 1000)
                                            : SweepCommand::measurement(4989500, 4997500, 16);
    const ConvertedSweep sweep = SweepExchange::run(link, command, options, &recorder);

    FUZZ_CHECK(link.written == command, "the command goes out once, whole");
    FUZZ_CHECK(recorder.calls == 1 && recorder.command == command, "every exchange is recorded");

    // The collected bytes are the delivered pieces, whole, in order.
    std::string expected;
    for (std::size_t i = 0; i < link.delivered; ++i) expected += pieces[i];
    FUZZ_CHECK(recorder.reply == expected, "the collection keeps exactly what it read");

    // It stopped at the first piece that completed the reply or spoilt the text, or
    // read everything the device sent.
    std::string before_last;
    for (std::size_t i = 0; i + 1 < link.delivered; ++i) before_last += pieces[i];
    FUZZ_CHECK(before_last.find('s') == std::string::npos, "no reading past the terminator");
    FUZZ_CHECK(ReplyText::check_utf8(before_last) != ReplyText::Utf8::invalid,
               "no reading past bytes that are not UTF-8");
    const bool ended = expected.find('s') != std::string::npos ||
                       ReplyText::check_utf8(expected) == ReplyText::Utf8::invalid;

    if (!ended) {
        FUZZ_CHECK(link.delivered == pieces.size(), "waits for all the device sends");
        FUZZ_CHECK(sweep.status == ExchangeStatus::exchange_failure, "a reply cut off fails");
        FUZZ_CHECK(sweep.reason == (vanish ? "device gone" : "stopped"), "and says why");
        const std::vector<double> zeros(options.samples, 0.0);
        FUZZ_CHECK(same(sweep.amplitude, zeros) && same(sweep.phase, zeros),
                   "a cut-off reply keeps nothing");
        FUZZ_CHECK(!sweep.temperature, "a cut-off reply has no temperature");
        return 0;
    }
    const ConvertedSweep direct =
        SweepReply::convert(expected, options.samples, options.read_temperature);
    FUZZ_CHECK(sweep.status == direct.status && sweep.reason == direct.reason,
               "the outcome is the conversion of what was collected");
    FUZZ_CHECK(same(sweep.amplitude, direct.amplitude) && same(sweep.phase, direct.phase),
               "the values are the conversion of what was collected");
    FUZZ_CHECK(sweep.temperature.has_value() == direct.temperature.has_value() &&
                   (!sweep.temperature ||
                    std::memcmp(&*sweep.temperature, &*direct.temperature, sizeof(double)) == 0),
               "the temperature is the conversion of what was collected");
    return 0;
}
