#pragma once
#include "link/linkProvider.h"

// The machine's own serial ports: the candidates PortDiscovery finds, each reached
// through QtSerialLink. Its family is any name, so a port typed by hand that no other
// provider claims is tried as a serial port too.
class SystemSerialPorts : public LinkProvider {
  public:
    PortFamily family() const override;
    std::vector<std::string> ports() const override;
    std::unique_ptr<SerialLink> create(const PortSettings& settings) const override;
};
