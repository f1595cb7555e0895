#pragma once
#include "link/serialLink.h"

#include <memory>
#include <string>
#include <vector>

// The port names a provider answers for: one name, every name with a prefix, or any name
// (the system's serial ports, whose names follow no pattern of ours). When several
// families hold a name, the narrowest one decides which provider creates its link.
class PortFamily {
  public:
    enum class Kind { any, prefix, exact };

    static PortFamily named(std::string name) { return {Kind::exact, std::move(name)}; }
    static PortFamily prefixed(std::string prefix) { return {Kind::prefix, std::move(prefix)}; }
    static PortFamily any() { return {Kind::any, {}}; }

    bool holds(const std::string& port_name) const;
    Kind kind() const { return kind_; }

  private:
    PortFamily(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};

// One kind of device link: which port names are its own, which of them are there right
// now, and the link for one of them. Providers are shared by every copy of a run context,
// so ports() and create() may be called from the user-interface thread and from
// acquisition threads at once.
class LinkProvider {
  public:
    virtual ~LinkProvider() = default;
    virtual PortFamily family() const = 0;
    // The ports of this family present now, in the order they are offered.
    virtual std::vector<std::string> ports() const = 0;
    // The unopened link for a port of this family. May throw SerialLinkError.
    virtual std::unique_ptr<SerialLink> create(const PortSettings& settings) const = 0;
};
