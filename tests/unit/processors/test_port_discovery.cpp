/*
 * Checks which ports PortDiscovery::select offers for a platform, given a list of device names and
 * a list of enumerated ports. Both lists go into each call, and the platform decides which of them
 * counts: names on Linux and macOS, enumerated entries elsewhere. The result keeps the order of
 * the list it came from, unsorted.
 */
#include "link/portDiscovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;
using Info = PortDiscovery::PortInfo;

const Names device_names = {"/dev/ttyACM1",           "/dev/ttyS0",
                            "/dev/ttyACM0",           "/dev/ttyUSB0",
                            "/dev/tty.usbmodem14101", "/dev/cu.usbmodem14101",
                            "/dev/ttyACM0/x",         "/dev/tty.usbmodemA"};
// COM4 differs from COM3 in its last number, COM1 in both and COM5 in its flag, so each is dropped
// for a different reason.
const std::vector<Info> enumerated = {
    {"COM3", true, 0x16C0, 0x0483}, {"COM4", true, 0x16C0, 0x0484}, {"COM5", false, 0x16C0, 0x0483},
    {"COM1", true, 0x2341, 0x0043}, {"COM7", true, 0x16C0, 0x0483},
};

TEST(PortSelection, ByPlatform) {
    struct Case {
        OSType os;
        Names expected;
    };
    const Case cases[] = {
        // Names in listing order, with no id filter: any matching device is a candidate.
        {OSType::linux, {"/dev/ttyACM1", "/dev/ttyACM0"}},
        {OSType::macosx, {"/dev/tty.usbmodem14101", "/dev/tty.usbmodemA"}},
        // Elsewhere only the K-5's vendor and product ids count, in enumeration order.
        {OSType::windows, {"COM3", "COM7"}},
        {OSType::unknown, {"COM3", "COM7"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortDiscovery::select(c.os, device_names, enumerated), c.expected)
            << static_cast<int>(c.os);
}

TEST(PortSelection, NothingMatchingGivesAnEmptyList) {
    EXPECT_TRUE(PortDiscovery::select(OSType::linux, {"/dev/ttyS0"}, enumerated).empty());
    EXPECT_TRUE(PortDiscovery::select(OSType::windows, device_names, {}).empty());
}

}  // namespace
