/*
 * Keeps no state of its own: discovery and the Qt link do the work, and each create call builds a
 * separate link.
 */
#include "link/systemSerialPorts.h"

#include "link/portDiscovery.h"
#include "link/qtSerialLink.h"

PortFamily SystemSerialPorts::family() const {
    return PortFamily::any();
}

std::vector<std::string> SystemSerialPorts::ports() const {
    return PortDiscovery::system_ports();
}

std::unique_ptr<SerialLink> SystemSerialPorts::create(const PortSettings& settings) const {
    return std::make_unique<QtSerialLink>(settings);
}
