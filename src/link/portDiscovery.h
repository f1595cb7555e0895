#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/architecture.h"

// Finds the candidate device ports. Linux: "/dev/ttyACM*", macOS: "/dev/tty.usbmodem*",
// both in listing order; other systems: ports with USB vendor 0x16C0 and product 0x0483.
// With simulation on (program option --simulate) the simulated K-5 is offered as well,
// first in the list; with a replay directory set, the replay port is offered.
class PortDiscovery {
  public:
    // A port as the system enumerates it (name and hardware ids), for the id filter.
    struct PortInfo {
        std::string name;
        bool has_ids = false;
        unsigned vendor_id = 0;
        unsigned product_id = 0;
    };

    static std::vector<std::string> get_ports();
    static bool is_port_available(const std::string& port);

    // The rules on a given listing (tests inject listings here).
    static std::vector<std::string> select(OSType os, const std::vector<std::string>& device_names,
                                           const std::vector<PortInfo>& enumerated);

    // Replaces the system listing (tests); an empty function restores it. The lister
    // stands for the platform's whole candidate list (what select() gives on the real
    // system); the simulated port is still put in front when simulation is on.
    using Lister = std::function<std::vector<std::string>()>;
    static void set_lister(Lister lister);

    // Every call may come from the user-interface thread or an acquisition thread.
    static void set_simulation(bool on);
    static bool simulation();
    static const char* simulated_port_name();  // "SIMULATED-K5"
};
