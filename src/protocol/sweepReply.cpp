#include "protocol/sweepReply.h"

#include "protocol/converterCounts.h"
#include "protocol/replyText.h"

#include <cmath>
#include <cstdlib>

namespace {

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

}  // namespace

std::string SweepReply::data_line(int amplitude_count, int phase_count) {
    return std::to_string(amplitude_count) + ";" + std::to_string(phase_count) + "\n";
}

std::string SweepReply::temperature_line(double celsius) {
    const long long hundredths = std::llround(celsius * 100);
    const long long whole = std::llabs(hundredths) / 100;
    const long long fraction = std::llabs(hundredths) % 100;
    return std::string(hundredths < 0 ? "-" : "") + std::to_string(whole) + "." +
           (fraction < 10 ? "0" : "") + std::to_string(fraction) + "\n";
}

ConvertedSweep SweepReply::convert(const std::string& reply_bytes, std::size_t samples,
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
    if (reply_bytes.find(terminator) != reply_bytes.size() - 1 || pieces.back() != "s")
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
        sweep.amplitude[i] = ConverterCounts::to_gain_db(count_value);
        if (fields.size() < 2)
            return fail(sweep, ExchangeStatus::exchange_failure,
                        "line " + std::to_string(i) + ": no phase field");
        if (!ReplyText::parse_number(fields[1], count_value))
            return fail(sweep, ExchangeStatus::conversion_failure,
                        "line " + std::to_string(i) + ": phase is not a number");
        sweep.phase[i] = ConverterCounts::to_phase_deg(count_value);
    }

    if (read_temperature) {
        double temperature = 0.0;
        if (!ReplyText::parse_number(ReplyText::split(pieces[count - 2], ';')[0], temperature))
            return fail(sweep, ExchangeStatus::conversion_failure, "temperature is not a number");
        sweep.temperature = temperature;
    }
    return sweep;
}
