#include "link/portDiscovery.h"

#include "device/simulatedInstrument.h"
#include "link/replayLink.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

constexpr unsigned k5_vendor_id = 0x16C0;
constexpr unsigned k5_product_id = 0x0483;

// The file-name pattern of the platform: a directory and the start of the name.
struct NamePattern {
    const char* directory;
    const char* prefix;  // full path prefix; the rest of the name is free
};

const NamePattern* name_pattern(OSType os) {
    static const NamePattern linux_pattern{"/dev", "/dev/ttyACM"};
    static const NamePattern mac_pattern{"/dev", "/dev/tty.usbmodem"};
    switch (os) {
        case OSType::linux:
            return &linux_pattern;
        case OSType::macosx:
            return &mac_pattern;
        default:
            return nullptr;
    }
}

// "prefix*" in the sense of a file-name pattern: the star does not cross a "/".
bool matches(const NamePattern& pattern, const std::string& name) {
    const std::string prefix = pattern.prefix;
    return name.compare(0, prefix.size(), prefix) == 0 &&
           name.find('/', prefix.size()) == std::string::npos;
}

// Device names in the order the directory lists them (not sorted: the order of the
// listing is what the list shows).
std::vector<std::string> list_directory(const char* directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().string());
    return names;
}

std::vector<PortDiscovery::PortInfo> enumerate_ports() {
    std::vector<PortDiscovery::PortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortDiscovery::PortInfo port;
        port.name = info.portName().toStdString();
        port.has_ids = info.hasVendorIdentifier() && info.hasProductIdentifier();
        port.vendor_id = info.vendorIdentifier();
        port.product_id = info.productIdentifier();
        ports.push_back(port);
    }
    return ports;
}

std::vector<std::string> system_ports() {
    const OSType os = Architecture::get_os();
    if (const NamePattern* pattern = name_pattern(os))
        return PortDiscovery::select(os, list_directory(pattern->directory), {});
    return PortDiscovery::select(os, {}, enumerate_ports());
}

std::mutex lister_mutex;
PortDiscovery::Lister& lister_slot() {
    static PortDiscovery::Lister lister;
    return lister;
}
std::atomic<bool> simulation_on{false};

}  // namespace

std::vector<std::string> PortDiscovery::select(OSType os,
                                               const std::vector<std::string>& device_names,
                                               const std::vector<PortInfo>& enumerated) {
    std::vector<std::string> ports;
    if (const NamePattern* pattern = name_pattern(os)) {
        // No id filter here: any device with a matching name is a candidate.
        for (const std::string& name : device_names)
            if (matches(*pattern, name)) ports.push_back(name);
        return ports;
    }
    for (const PortInfo& port : enumerated)
        if (port.has_ids && port.vendor_id == k5_vendor_id && port.product_id == k5_product_id)
            ports.push_back(port.name);
    return ports;
}

std::vector<std::string> PortDiscovery::get_ports() {
    Lister lister;
    {
        std::lock_guard<std::mutex> lock(lister_mutex);
        lister = lister_slot();
    }
    std::vector<std::string> ports;
    if (auto replay = ReplayLink::offered_port()) ports.push_back(std::move(*replay));
    if (simulation() && SimulatedInstrument::shared().port_present())
        ports.emplace_back(simulated_port_name());
    const std::vector<std::string> found = lister ? lister() : system_ports();
    ports.insert(ports.end(), found.begin(), found.end());
    return ports;
}

bool PortDiscovery::is_port_available(const std::string& port) {
    const std::vector<std::string> ports = get_ports();
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

void PortDiscovery::set_lister(Lister lister) {
    std::lock_guard<std::mutex> lock(lister_mutex);
    lister_slot() = std::move(lister);
}

void PortDiscovery::set_simulation(bool on) {
    simulation_on.store(on);
}
bool PortDiscovery::simulation() {
    return simulation_on.load();
}
const char* PortDiscovery::simulated_port_name() {
    return "SIMULATED-K5";
}
