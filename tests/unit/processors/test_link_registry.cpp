// The link registry: the port list its providers give, and which provider makes the link
// for a port name.
#include "link/linkRegistry.h"

#include "link/qtSerialLink.h"
#include "link/replayLink.h"
#include "link/replayPorts.h"
#include "link/systemSerialPorts.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"
#include "test_ports.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using testsupport::TestPorts;

// Only the name is filled in, because the registry chooses the provider by name and the links made
// in these tests are never opened.
PortSettings named(const std::string& name) {
    PortSettings settings;
    settings.name = name;
    return settings;
}

// GoogleTest builds a new fixture for each test, so ports removed in one test are back in the
// next.
class LinkRegistryTest : public ::testing::Test {
  protected:
    std::shared_ptr<SimulatedInstrument> instrument = std::make_shared<SimulatedInstrument>();
    Names machine{"/dev/ttyACM0", "/dev/ttyACM1"};  // what the stand-in for the system finds
    // The function reads machine when it is called, not when it is built. A test can therefore
    // plug and unplug devices by assigning to machine after the provider has been added.
    std::shared_ptr<TestPorts> system = std::make_shared<TestPorts>([this] { return machine; });
};

TEST_F(LinkRegistryTest, ListsEveryProvidersPortsInTheOrderTheyWereAdded) {
    LinkRegistry links;
    EXPECT_TRUE(links.ports().empty()) << "an empty registry offers nothing";
    links.add(std::make_shared<ReplayPorts>("raw-1"));
    links.add(std::make_shared<SimulatedPorts>(instrument));
    links.add(system);
    EXPECT_EQ(links.ports(),
              (Names{"REPLAY:raw-1", "SIMULATED-K5", "/dev/ttyACM0", "/dev/ttyACM1"}));

    // Every listing asks afresh: an unplugged device and a vanished simulated port go.
    machine = {"/dev/ttyACM1"};
    // The provider already in the registry shares this instrument, so the change reaches it
    // without adding it again.
    instrument->set_port_present(false);
    EXPECT_EQ(links.ports(), (Names{"REPLAY:raw-1", "/dev/ttyACM1"}));
}

TEST_F(LinkRegistryTest, AvailabilityIsAWholeNameOfTheListingNow) {
    LinkRegistry links;
    links.add(std::make_shared<SimulatedPorts>(instrument));
    links.add(system);
    // The refused names are near misses: a beginning of a listed name, the empty name, and a
    // well-formed replay port for which no provider was added.
    const struct {
        const char* name;
        bool available;
    } cases[] = {{"/dev/ttyACM1", true},
                 {"/dev/ttyACM", false},
                 {"SIMULATED-K5", true},
                 {"SIMULATED-K", false},
                 {"", false},
                 {"REPLAY:raw-1", false}};
    for (const auto& c : cases) EXPECT_EQ(links.is_available(c.name), c.available) << c.name;
    machine.clear();
    instrument->set_port_present(false);
    EXPECT_FALSE(links.is_available("/dev/ttyACM1"));
    EXPECT_FALSE(links.is_available("SIMULATED-K5"));
}

// The narrowest family makes the link, whatever the order the providers were added in: a
// provider of any name never takes the simulated or the replay port.
TEST_F(LinkRegistryTest, TheNarrowestFamilyMakesTheLinkInAnyOrder) {
    const auto simulated = std::make_shared<SimulatedPorts>(instrument);
    const auto replay = std::make_shared<ReplayPorts>("raw-1");
    const auto serial = std::make_shared<SystemSerialPorts>();
    using Providers = std::vector<std::shared_ptr<const LinkProvider>>;
    // Three of the six possible orders are enough to put the provider of any name last, first and
    // in the middle.
    for (const Providers& order :
         {Providers{replay, simulated, serial}, Providers{serial, simulated, replay},
          Providers{simulated, serial, replay}}) {
        LinkRegistry links;
        for (const auto& provider : order) links.add(provider);
        // The link returned by create() lives until the end of the full expression, so the cast
        // pointer may be compared here but must not be kept.
        EXPECT_NE(dynamic_cast<SimulatedLink*>(links.create(named("SIMULATED-K5")).get()), nullptr);
        // The provider lists raw-1, yet it also makes the link for raw-2: creating goes by the
        // family of the name, not by the current listing as is_available() does.
        EXPECT_NE(dynamic_cast<ReplayLink*>(links.create(named("REPLAY:raw-2")).get()), nullptr);
        EXPECT_NE(dynamic_cast<QtSerialLink*>(links.create(named("/dev/ttyACM0")).get()), nullptr);
        EXPECT_NE(dynamic_cast<QtSerialLink*>(links.create(named("SIMULATED-K55")).get()), nullptr)
            << "only the exact name is the simulated port";
    }
}

TEST_F(LinkRegistryTest, ANameNoFamilyHoldsHasNoLink) {
    LinkRegistry links;
    EXPECT_THROW(links.create(named("/dev/ttyACM0")), SerialLinkError);
    links.add(std::make_shared<SimulatedPorts>(instrument));
    // A provider being present is not enough; the name has to belong to its family, otherwise the
    // error is the same as for an empty registry.
    EXPECT_THROW(links.create(named("/dev/ttyACM0")), SerialLinkError);
    EXPECT_NO_THROW(links.create(named("SIMULATED-K5")));
}

// A run works on a copy of its context: the copy reaches the same devices.
TEST_F(LinkRegistryTest, ACopySharesTheProviders) {
    LinkRegistry links;
    links.add(system);
    const LinkRegistry copy = links;
    // Changed after the copy was made, so the copy can only see it by asking the shared provider;
    // a copied list of names would still hold the two old ports.
    machine = {"/dev/ttyACM7"};
    EXPECT_EQ(copy.ports(), machine);
}

// An exact name tolerates neither a missing nor an extra character, not even a trailing blank. A
// prefix is case-sensitive and holds itself with nothing after it. The family of any name holds
// even the empty one, although the registry never reports that as available.
TEST(PortFamily, HoldsItsNames) {
    const struct {
        PortFamily family;
        const char* name;
        bool held;
    } cases[] = {
        {PortFamily::named("SIMULATED-K5"), "SIMULATED-K5", true},
        {PortFamily::named("SIMULATED-K5"), "SIMULATED-K", false},
        {PortFamily::named("SIMULATED-K5"), "SIMULATED-K5 ", false},
        {PortFamily::prefixed("REPLAY:"), "REPLAY:", true},
        {PortFamily::prefixed("REPLAY:"), "REPLAY:/tmp/raw", true},
        {PortFamily::prefixed("REPLAY:"), "REPLAY", false},
        {PortFamily::prefixed("REPLAY:"), "replay:/tmp/raw", false},
        {PortFamily::any(), "", true},
        {PortFamily::any(), "COM3", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.family.holds(c.name), c.held) << c.name;
}

}  // namespace
