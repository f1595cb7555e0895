#include "link/serialLink.h"

#include "device/simulatedLink.h"
#include "link/portDiscovery.h"
#include "link/qtSerialLink.h"
#include "link/replayLink.h"

#include <mutex>

namespace {

// The override is installed on the test thread and read on acquisition threads.
std::mutex override_mutex;
SerialLinkFactory::Override& override_maker() {
    static SerialLinkFactory::Override maker;
    return maker;
}

}  // namespace

void SerialLinkFactory::set_override(Override maker) {
    std::lock_guard<std::mutex> lock(override_mutex);
    override_maker() = std::move(maker);
}

std::unique_ptr<SerialLink> SerialLinkFactory::create(const PortSettings& settings) {
    Override maker;
    {
        std::lock_guard<std::mutex> lock(override_mutex);
        maker = override_maker();
    }
    if (maker) return maker(settings);
    if (auto directory = ReplayLink::directory_of(settings.name))
        return std::make_unique<ReplayLink>(std::move(*directory));
    if (PortDiscovery::simulation() && settings.name == PortDiscovery::simulated_port_name())
        return std::make_unique<SimulatedLink>(SimulatedInstrument::shared());
    return std::make_unique<QtSerialLink>(settings);
}
