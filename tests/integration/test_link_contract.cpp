// The promises of SerialLink (src/link/serialLink.h), checked over every implementation:
// the simulated K-5 in-process, the replay of a recording, and the real serial port class
// on a pseudo-terminal served by the simulated K-5 program. Each link stands behind a rig
// that makes it; a new link joins by a rig and one line in the type lists at the end.
//
// Every rig answers the same commands with the same bytes: the simulated device with the
// same settings, whether in this process or in the device program, and a recording made
// from it for the replay. So one set of expected replies serves every link.
#include "link/qtSerialLink.h"
#include "link/rawRecording.h"
#include "link/replayLink.h"
#include "link/serialLink.h"
#include "protocol/sweepCommand.h"
#include "protocol/sweepReply.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"

#include "device_program.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Replies at once, so that a test waits for nothing but the link.
InstrumentSettings device_settings() {
    InstrumentSettings settings;
    settings.point_time_s = 0.0;
    return settings;
}

// The commands every test sends, in this order (a replay answers only them, and only so).
const std::vector<std::string>& commands() {
    static const std::vector<std::string> all{
        SweepCommand::measurement(4989500.0, 4997500.0, 16.0),
        SweepCommand::calibration(1000000, 1400000, 1000),
        SweepCommand::measurement(14977500.0, 14987500.0, 20.0),
    };
    return all;
}

// What the device answers to commands(), one reply each.
const std::vector<std::string>& replies() {
    static const std::vector<std::string> all = [] {
        SimulatedInstrument twin(device_settings());
        std::vector<std::string> bytes;
        for (const std::string& command : commands())
            bytes.push_back(twin.reply_to(command.substr(0, command.size() - 1)).bytes);
        return bytes;
    }();
    return all;
}

// A sweep long enough that its reply is still arriving when any test has ended:
// 200001 points, one a millisecond.
const std::string endless_command = SweepCommand::calibration(1000000, 1200000, 1);

class SimulatedRig {
  public:
    SimulatedRig() : instrument_(device_settings()) {
        absent_.set_port_present(false);
        InstrumentSettings slow = device_settings();
        slow.point_time_s = 0.001;
        sender_.configure(slow);
    }
    std::unique_ptr<SerialLink> link() { return std::make_unique<SimulatedLink>(instrument_); }
    std::unique_ptr<SerialLink> link_to_nothing() {
        return std::make_unique<SimulatedLink>(absent_);
    }
    std::unique_ptr<SerialLink> link_to_a_slow_device() {
        return std::make_unique<SimulatedLink>(sender_);
    }
    void unplug() { instrument_.set_port_present(false); }

  private:
    SimulatedInstrument instrument_;
    SimulatedInstrument absent_;
    SimulatedInstrument sender_;
};

class ReplayRig {
  public:
    ReplayRig() {
        RawRecording recording(recorded_.string());
        for (std::size_t i = 0; i < commands().size(); ++i)
            recording.record(commands()[i], replies()[i], {});
    }
    std::unique_ptr<SerialLink> link() { return std::make_unique<ReplayLink>(recorded_.string()); }
    std::unique_ptr<SerialLink> link_to_nothing() {
        return std::make_unique<ReplayLink>(dir_.path().string());
    }

  private:
    testsupport::TempDir dir_;
    std::filesystem::path recorded_ = dir_.path() / "recorded";
};

// The device program is reached through a symbolic link of its own, which it removes on
// the way out: an unplugged device's name then leads nowhere, even when the system gives
// its terminal to someone else.
class PtyRig {
  public:
    PtyRig() : device_(arguments("0", alias_)) {}
    std::unique_ptr<SerialLink> link() { return serial_link(alias_); }
    std::unique_ptr<SerialLink> link_to_nothing() {
        return serial_link(dir_.path() / "no-such-terminal");
    }
    std::unique_ptr<SerialLink> link_to_a_slow_device() {
        slow_ = std::make_unique<testsupport::DeviceProgram>(arguments("1", slow_alias_));
        return serial_link(slow_alias_);
    }
    void unplug() { device_.terminate(); }

  private:
    static QStringList arguments(const char* point_time_ms, const std::filesystem::path& alias) {
        return {"--point-time", point_time_ms, "--link", QString::fromStdString(alias.string())};
    }
    static std::unique_ptr<SerialLink> serial_link(const std::filesystem::path& path) {
        PortSettings settings;
        settings.name = path.string();
        return std::make_unique<QtSerialLink>(settings);
    }

    testsupport::TempDir dir_;
    std::filesystem::path alias_ = dir_.path() / "ttyK5";
    std::filesystem::path slow_alias_ = dir_.path() / "ttyK5slow";
    testsupport::DeviceProgram device_;
    std::unique_ptr<testsupport::DeviceProgram> slow_;
};

// Polls between the waits of a test; 300 of them bound a test that would otherwise hang
// on a link that breaks its promises.
constexpr int poll_ms = 100;
constexpr int most_polls = 300;

// Waits until input is pending, without reading it. (Only a wait with nothing pending need
// bring in more: the real port's count stays at what its last wait brought.)
void await_input(SerialLink& link) {
    for (int polls = 0; link.bytes_waiting() == 0 && polls < most_polls; ++polls)
        link.wait_for_input(poll_ms);
}

// Reads a reply of `size` bytes but for its last piece, which is left pending: the whole
// reply has then arrived.
std::string receive_all_but_the_end(SerialLink& link, std::size_t size) {
    std::string got;
    for (int polls = 0; polls < most_polls;) {
        const std::int64_t waiting = link.bytes_waiting();
        if (got.size() + std::size_t(waiting) >= size) break;
        if (waiting > 0) {
            got += link.read(waiting);
        } else {
            link.wait_for_input(poll_ms);
            ++polls;
        }
    }
    return got;
}

// Reads until `size` bytes have come, in pieces of at most `piece` bytes.
std::string receive(SerialLink& link, std::size_t size, std::int64_t piece = 1 << 30) {
    std::string got;
    for (int polls = 0; got.size() < size && polls < most_polls;) {
        const std::int64_t waiting = link.bytes_waiting();
        if (waiting == 0) {
            link.wait_for_input(poll_ms);
            ++polls;
            continue;
        }
        const std::string bytes = link.read(piece);
        EXPECT_EQ(bytes.size(), std::size_t(std::min(waiting, piece)));
        got += bytes;
    }
    return got;
}

template <class Rig>
class SerialLinkContract : public ::testing::Test {
  protected:
    Rig rig_;
};

// Links whose device sends over time and can go away: not a replay, where the whole reply
// is there at once and nothing can be unplugged.
template <class Rig>
class LiveLinkContract : public SerialLinkContract<Rig> {};

struct RigNames {
    template <class Rig>
    static std::string GetName(int) {
        if (std::is_same<Rig, SimulatedRig>()) return "Simulated";
        if (std::is_same<Rig, ReplayRig>()) return "Replay";
        if (std::is_same<Rig, PtyRig>()) return "QtSerialOnPty";
        return "Unnamed";
    }
};

using EveryLink = ::testing::Types<SimulatedRig, ReplayRig, PtyRig>;
using LiveLinks = ::testing::Types<SimulatedRig, PtyRig>;
TYPED_TEST_SUITE(SerialLinkContract, EveryLink, RigNames);
TYPED_TEST_SUITE(LiveLinkContract, LiveLinks, RigNames);

TYPED_TEST(SerialLinkContract, OpensClosesAndRefusesWorkWhileClosed) {
    auto link = this->rig_.link();
    EXPECT_FALSE(link->is_open());
    const auto refused = [&link](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_THROW(link->write(commands()[0]), SerialLinkError);
        EXPECT_THROW(link->bytes_waiting(), SerialLinkError);
        EXPECT_THROW(link->read(10), SerialLinkError);
        EXPECT_THROW(link->discard(), SerialLinkError);
        EXPECT_THROW(link->wait_for_input(1), SerialLinkError);
        EXPECT_THROW(link->discard_until_quiet(QuietWait{10, 100, nullptr}), SerialLinkError);
    };
    refused("before open");
    ASSERT_NO_THROW(link->open());
    EXPECT_TRUE(link->is_open());
    link->close();
    EXPECT_FALSE(link->is_open());
    EXPECT_NO_THROW(link->close());
    refused("after close");

    // Open again, the link works as before.
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    const ConvertedSweep sweep =
        SweepReply::convert(receive(*link, replies()[0].size()), 501, true);
    EXPECT_EQ(sweep.status, ExchangeStatus::ok) << sweep.reason;
}

TYPED_TEST(SerialLinkContract, OpeningALinkToNothingFails) {
    auto link = this->rig_.link_to_nothing();
    EXPECT_THROW(link->open(), SerialLinkError);
    EXPECT_FALSE(link->is_open());
    EXPECT_NO_THROW(link->close());
}

TYPED_TEST(SerialLinkContract, EachCommandIsAnsweredWithTheDevicesReplyInOrder) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    EXPECT_EQ(link->bytes_waiting(), 0);
    for (std::size_t i = 0; i < commands().size(); ++i) {
        SCOPED_TRACE(commands()[i]);
        link->write(commands()[i]);
        // Read in small pieces once, then whole.
        EXPECT_EQ(receive(*link, replies()[i].size(), i == 1 ? 7 : 1 << 30), replies()[i]);
        // Nothing follows a reply.
        link->wait_for_input(20);
        EXPECT_EQ(link->bytes_waiting(), 0);
    }
}

TYPED_TEST(SerialLinkContract, ReadTakesAtMostWhatIsAskedAndLeavesTheRest) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    const std::string& reply = replies()[0];
    await_input(*link);
    const std::int64_t pending = link->bytes_waiting();
    ASSERT_GE(pending, 2);
    EXPECT_EQ(link->read(0), "");
    EXPECT_EQ(link->read(-3), "");
    EXPECT_EQ(link->read(1), reply.substr(0, 1));
    EXPECT_EQ(link->bytes_waiting(), pending - 1);
    // More than is pending gives what is pending.
    EXPECT_EQ(link->read(std::int64_t(reply.size()) * 2), reply.substr(1, pending - 1));
    EXPECT_EQ(link->bytes_waiting(), 0);
    EXPECT_EQ(reply.substr(0, pending) + receive(*link, reply.size() - pending), reply);
}

TYPED_TEST(SerialLinkContract, DiscardDropsWhatIsPendingAndTheNextReplyIsWhole) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    // The whole reply is in, its end still pending, as after an exchange that gave up.
    const std::string got = receive_all_but_the_end(*link, replies()[0].size());
    EXPECT_EQ(got, replies()[0].substr(0, got.size()));
    ASSERT_GT(link->bytes_waiting(), 0);
    link->discard();
    EXPECT_EQ(link->bytes_waiting(), 0);
    link->write(commands()[1]);
    EXPECT_EQ(receive(*link, replies()[1].size()), replies()[1]);
}

TYPED_TEST(SerialLinkContract, WaitingForInputNeverFailsForATimeOut) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    // A quiet line: the wait ends without an error and nothing is pending.
    for (const int ms : {0, 1, 30}) {
        EXPECT_NO_THROW(link->wait_for_input(ms)) << ms;
        EXPECT_EQ(link->bytes_waiting(), 0) << ms;
    }
    // With input pending, the wait returns long before its bound (a minute) runs out.
    link->write(commands()[0]);
    await_input(*link);
    const auto started = std::chrono::steady_clock::now();
    link->wait_for_input(60000);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TYPED_TEST(SerialLinkContract, TheQuietWaitDropsTheRestOfAReply) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    await_input(*link);
    link->read(3);
    EXPECT_TRUE(link->discard_until_quiet(QuietWait{50, 20000, nullptr}));
    EXPECT_EQ(link->bytes_waiting(), 0);
    link->write(commands()[1]);
    EXPECT_EQ(receive(*link, replies()[1].size()), replies()[1]);
}

TYPED_TEST(SerialLinkContract, AStopRequestedFirstEndsTheQuietWaitUnquiet) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    await_input(*link);
    const std::atomic<bool> stop{true};
    // No bound: only the stop request can end this wait short of a quiet line.
    EXPECT_FALSE(link->discard_until_quiet(QuietWait{200, 0, &stop}));
}

TYPED_TEST(LiveLinkContract, ALineThatKeepsSendingIsNeverQuiet) {
    auto link = this->rig_.link_to_a_slow_device();
    ASSERT_NO_THROW(link->open());
    link->write(endless_command);
    await_input(*link);
    // The bound ends the wait.
    EXPECT_FALSE(link->discard_until_quiet(QuietWait{100, 500, nullptr}));
    // Without a bound, a stop request during the wait ends it. (The device would fall
    // silent only after its 200 s sweep, and the wait would then say the line is quiet.)
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    EXPECT_FALSE(link->discard_until_quiet(QuietWait{100, 0, &stop}));
    stopper.join();
    EXPECT_FALSE(receive(*link, 1).empty());  // and the bytes keep coming
}

TYPED_TEST(LiveLinkContract, AnUnpluggedPortFailsAsGone) {
    auto link = this->rig_.link();
    ASSERT_NO_THROW(link->open());
    link->write(commands()[0]);
    ASSERT_EQ(receive(*link, replies()[0].size()), replies()[0]);
    this->rig_.unplug();

    // The next exchange fails, and says the port has gone, rather than waiting for a
    // reply that cannot come.
    std::exception_ptr failure;
    try {
        link->write(commands()[1]);
        for (int polls = 0; polls < most_polls; ++polls) {
            link->read(link->bytes_waiting());
            link->wait_for_input(poll_ms);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "no error within " << most_polls << " polls";
    EXPECT_THROW(std::rethrow_exception(failure), SerialPortGone);
    EXPECT_NO_THROW(link->close());
    EXPECT_THROW(link->open(), SerialLinkError);
}

}  // namespace
