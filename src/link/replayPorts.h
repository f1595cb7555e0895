#pragma once
#include "link/linkProvider.h"
#include "link/replayLink.h"

#include <memory>
#include <string>

// Offers one recording as the port "REPLAY:" + its directory. The links it creates report
// how the replay goes to one shared ReplayProgress, which the program reads on its own
// thread while the link works on the acquisition thread.
class ReplayPorts : public LinkProvider {
  public:
    static constexpr const char* port_prefix = "REPLAY:";

    explicit ReplayPorts(std::string directory);

    PortFamily family() const override;
    std::vector<std::string> ports() const override;
    std::unique_ptr<SerialLink> create(const PortSettings& settings) const override;

    std::string port_name() const;
    // The state of the replay most recently opened through this provider.
    ReplayStatus status() const { return progress_->get(); }

  private:
    std::string directory_;
    std::shared_ptr<ReplayProgress> progress_;
};
