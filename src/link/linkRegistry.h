#pragma once
#include "link/linkProvider.h"

#include <memory>
#include <string>
#include <vector>

// The device links a run may use. Its port list is every provider's ports, provider by
// provider in the order they were added; a port's link comes from the provider of the
// narrowest family that holds the name. A copy shares the providers, so a run's copy sees
// the same devices as the windows that configured it. An empty registry lists no port.
class LinkRegistry {
  public:
    void add(std::shared_ptr<const LinkProvider> provider);
    bool empty() const { return providers_.empty(); }

    // Asks every provider afresh on each call: ports come and go.
    std::vector<std::string> ports() const;
    // Whether the name is one of ports() right now (whole names only).
    bool is_available(const std::string& port_name) const;
    // SerialLinkError when no provider's family holds the name.
    std::unique_ptr<SerialLink> create(const PortSettings& settings) const;

  private:
    std::vector<std::shared_ptr<const LinkProvider>> providers_;
};
