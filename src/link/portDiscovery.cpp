#include "link/portDiscovery.h"

#include <QSerialPortInfo>

#include <filesystem>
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

std::vector<std::string> PortDiscovery::system_ports() {
    const OSType os = Architecture::get_os();
    if (const NamePattern* pattern = name_pattern(os))
        return select(os, list_directory(pattern->directory), {});
    return select(os, {}, enumerate_ports());
}
