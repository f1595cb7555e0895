#pragma once
#include "link/linkProvider.h"
#include "simulator/simulatedInstrument.h"

#include <memory>

// Offers the simulated K-5 as the port "SIMULATED-K5", registered in a run context like
// the system's serial ports. The port is listed while the instrument's port is present;
// every link it creates talks to the same instrument.
class SimulatedPorts : public LinkProvider {
  public:
    explicit SimulatedPorts(std::shared_ptr<SimulatedInstrument> instrument);

    PortFamily family() const override;
    std::vector<std::string> ports() const override;
    std::unique_ptr<SerialLink> create(const PortSettings& settings) const override;

    SimulatedInstrument& instrument() const { return *instrument_; }

  private:
    std::shared_ptr<SimulatedInstrument> instrument_;
};
