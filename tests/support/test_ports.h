#pragma once
// Run contexts for tests: each test names the ports its runs may see, so no test lists
// the machine's own serial ports unless it adds them.
#include "link/linkProvider.h"
#include "processors/runContext.h"
#include "simulator/simulatedInstrument.h"
#include "simulator/simulatedLink.h"
#include "simulator/simulatedPorts.h"
#include "test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Ports of a test's own: the names the lister gives at every listing, each link made by
// the maker (a link that cannot be opened when there is none).
class TestPorts : public LinkProvider {
  public:
    using Lister = std::function<std::vector<std::string>()>;
    using Maker = std::function<std::unique_ptr<SerialLink>(const PortSettings&)>;

    explicit TestPorts(Lister lister, Maker maker = nullptr)
        : lister_(std::move(lister)), maker_(std::move(maker)) {}

    PortFamily family() const override { return PortFamily::any(); }
    std::vector<std::string> ports() const override { return lister_(); }
    std::unique_ptr<SerialLink> create(const PortSettings& settings) const override {
        if (!maker_) throw SerialLinkError("test port " + settings.name + " has no device");
        return maker_(settings);
    }

  private:
    Lister lister_;
    Maker maker_;
};

// A context whose only ports are the fixed names given.
inline RunContext context_listing(std::vector<std::string> names,
                                  TestPorts::Maker maker = nullptr) {
    RunContext context;
    context.links.add(std::make_shared<TestPorts>([names] { return names; }, std::move(maker)));
    return context;
}

// A context whose only port is the simulated K-5 on the given instrument. Its reply-wait
// bounds are the program's, scaled for a slow build (time_scale): a healthy sweep never
// reaches them.
inline RunContext simulated_context(std::shared_ptr<SimulatedInstrument> instrument) {
    RunContext context;
    context.links.add(std::make_shared<SimulatedPorts>(std::move(instrument)));
    context.timeouts.measurement_ms = scaled_ms(ExchangeTimeouts::measurement_default_ms);
    context.timeouts.calibration_ms = scaled_ms(ExchangeTimeouts::calibration_default_ms);
    return context;
}

}  // namespace testsupport
