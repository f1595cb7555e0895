/*
 * Offers one shared simulated instrument as a serial port that is listed only while the instrument
 * reports it present.
 */
#include "simulator/simulatedPorts.h"

#include "simulator/simulatedLink.h"

SimulatedPorts::SimulatedPorts(std::shared_ptr<SimulatedInstrument> instrument)
    : instrument_(std::move(instrument)) {}

PortFamily SimulatedPorts::family() const {
    return PortFamily::named(SimulatedLink::port_name);
}

std::vector<std::string> SimulatedPorts::ports() const {
    if (!instrument_->port_present()) return {};
    return {SimulatedLink::port_name};
}

std::unique_ptr<SerialLink> SimulatedPorts::create(const PortSettings& /*settings*/) const {
    // The link keeps only a reference, so the instrument must outlive it.
    return std::make_unique<SimulatedLink>(*instrument_);
}
