// The simulated device writes its replies in the wire protocol's form, character for
// character: a test that reads the simulator's text through the protocol cannot pass on
// a form the real device does not use.
#include "protocol/replyText.h"
#include "protocol/sweepCommand.h"
#include "protocol/sweepReply.h"
#include "simulator/simulatedInstrument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The reply rebuilt from the numbers it holds, line by line through SweepReply.
std::string rewritten(const std::string& reply) {
    const auto pieces = ReplyText::split(reply, '\n');
    std::string text;
    for (std::size_t i = 0; i + 2 < pieces.size(); ++i) {
        const auto fields = ReplyText::split(pieces[i], ';');
        double amplitude = 0, phase = 0;
        EXPECT_TRUE(fields.size() == 2 && ReplyText::parse_number(fields[0], amplitude) &&
                    ReplyText::parse_number(fields[1], phase))
            << "line " << i;
        text += SweepReply::data_line(int(amplitude), int(phase));
    }
    double temperature = 0;
    EXPECT_TRUE(ReplyText::parse_number(pieces[pieces.size() - 2], temperature));
    return text + SweepReply::temperature_line(temperature) + SweepReply::terminator;
}

TEST(SimulatedReply, IsWrittenInTheProtocolsForm) {
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    for (const double drift : {0.0, -0.5}) {
        settings.mass_rate_hz_per_s = drift;
        SimulatedInstrument instrument(settings);
        for (const std::string& command : {SweepCommand::measurement(4989500.0, 4997500.0, 16.0),
                                           SweepCommand::calibration(1000000, 6000000, 1000)}) {
            const std::string reply =
                instrument.reply_to(command.substr(0, command.size() - 1)).bytes;
            EXPECT_EQ(reply, rewritten(reply)) << command;
        }
    }
}

}  // namespace
