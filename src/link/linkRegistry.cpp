/*
 * Joins the port lists of several providers and picks the provider that creates a port's link. The
 * choice goes by family alone, so a link can be created for a port that is not listed at the
 * moment.
 */
#include "link/linkRegistry.h"

#include <algorithm>

// Null providers are dropped, since the loops call each entry unchecked.
void LinkRegistry::add(std::shared_ptr<const LinkProvider> provider) {
    if (provider) providers_.push_back(std::move(provider));
}

std::vector<std::string> LinkRegistry::ports() const {
    std::vector<std::string> ports;
    for (const auto& provider : providers_) {
        std::vector<std::string> found = provider->ports();
        ports.insert(ports.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
    }
    return ports;
}

bool LinkRegistry::is_available(const std::string& port_name) const {
    const std::vector<std::string> listed = ports();
    return std::find(listed.begin(), listed.end(), port_name) != listed.end();
}

std::unique_ptr<SerialLink> LinkRegistry::create(const PortSettings& settings) const {
    const LinkProvider* chosen = nullptr;
    PortFamily::Kind chosen_kind = PortFamily::Kind::any;
    for (const auto& provider : providers_) {
        const PortFamily family = provider->family();
        if (!family.holds(settings.name)) continue;
        // Kinds are ordered from the widest to the narrowest; the first of a kind wins.
        if (!chosen || family.kind() > chosen_kind) {
            chosen = provider.get();
            chosen_kind = family.kind();
        }
    }
    // An empty registry ends here for every name.
    if (!chosen) throw SerialLinkError("no device link for port " + settings.name);
    return chosen->create(settings);
}
