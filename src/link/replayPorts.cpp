/*
 * Presents one recording directory as a port; every link made by create() shares this provider's
 * progress object.
 */
#include "link/replayPorts.h"

ReplayPorts::ReplayPorts(std::string directory)
    : directory_(std::move(directory)), progress_(std::make_shared<ReplayProgress>()) {}

PortFamily ReplayPorts::family() const {
    return PortFamily::prefixed(port_prefix);
}

std::string ReplayPorts::port_name() const {
    return port_prefix + directory_;
}

std::vector<std::string> ReplayPorts::ports() const {
    return {port_name()};
}

// The name must begin with the prefix, since its length is cut off unchecked.
std::unique_ptr<SerialLink> ReplayPorts::create(const PortSettings& settings) const {
    const std::string prefix = port_prefix;
    return std::make_unique<ReplayLink>(settings.name.substr(prefix.size()), progress_);
}
