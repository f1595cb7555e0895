#pragma once
#include <string>
#include <vector>

#include "common/architecture.h"

// Finds the system's candidate device ports. Linux: "/dev/ttyACM*", macOS:
// "/dev/tty.usbmodem*", both in listing order; other systems: ports with USB vendor 0x16C0
// and product 0x0483.
class PortDiscovery {
  public:
    // A port as the system enumerates it (name and hardware ids), for the id filter.
    struct PortInfo {
        std::string name;
        bool has_ids = false;
        unsigned vendor_id = 0;
        unsigned product_id = 0;
    };

    // The candidates on this machine now, by the rules of its platform.
    static std::vector<std::string> system_ports();

    // The rules on a given listing (tests inject listings here).
    static std::vector<std::string> select(OSType os, const std::vector<std::string>& device_names,
                                           const std::vector<PortInfo>& enumerated);
};
