// Any bytes as the reply to a sweep command: a measurement sweep (501 points and a
// temperature line) or, built with LUNARO_FUZZ_CALIBRATION=1, a calibration section (5001
// points, no temperature). The conversion must stay inside its arrays, never invent a
// value for a point no data line reached, take only replies of the sweep's exact shape,
// and say why whenever it fails.
#include "fuzzCheck.h"
#include "link/replyText.h"
#include "processors/sweepExchange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
#if LUNARO_FUZZ_CALIBRATION
constexpr std::size_t samples = 5001;
constexpr bool read_temperature = false;
#else
constexpr std::size_t samples = 501;
constexpr bool read_temperature = true;
#endif
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const ConvertedSweep sweep = SweepExchange::convert(reply, samples, read_temperature);

    FUZZ_CHECK(sweep.amplitude.size() == samples, "amplitude holds exactly the sweep's points");
    FUZZ_CHECK(sweep.phase.size() == samples, "phase holds exactly the sweep's points");
    FUZZ_CHECK((sweep.status == ExchangeStatus::ok) == sweep.reason.empty(),
               "a failure names its reason, a success has none");
    if (!read_temperature) FUZZ_CHECK(!sweep.temperature, "calibration reads no temperature");
    if (sweep.status == ExchangeStatus::ok && read_temperature)
        FUZZ_CHECK(sweep.temperature.has_value(), "a whole measurement reply has a temperature");

    const bool utf8 = ReplyText::check_utf8(reply) == ReplyText::Utf8::valid;
    if (!utf8) FUZZ_CHECK(sweep.status == ExchangeStatus::conversion_failure, "bad UTF-8 refused");

    // Points beyond the data lines (all pieces but the last two) stay 0; so does every
    // point of a reply with more pieces than room.
    const std::size_t pieces =
        static_cast<std::size_t>(std::count(reply.begin(), reply.end(), '\n')) + 1;
    std::size_t data_lines = pieces >= 2 ? pieces - 2 : 0;
    if (pieces > samples + 2) {
        if (utf8) FUZZ_CHECK(sweep.status == ExchangeStatus::exchange_failure, "too many lines");
        data_lines = 0;
    }
    if (!utf8) data_lines = 0;
    // Only a whole reply is taken: every point's line, the temperature line, and its one
    // "s" alone after the last line end.
    if (sweep.status == ExchangeStatus::ok) {
        FUZZ_CHECK(pieces == samples + 2, "a whole reply has a line for every point");
        FUZZ_CHECK(reply.find('s') == reply.size() - 1 && reply.size() >= 2 &&
                       reply[reply.size() - 2] == '\n',
                   "its only \"s\" stands alone at its end");
    }
    for (std::size_t i = data_lines; i < samples; ++i)
        FUZZ_CHECK(sweep.amplitude[i] == 0.0 && sweep.phase[i] == 0.0,
                   "no value where no data line arrived");
    return 0;
}
