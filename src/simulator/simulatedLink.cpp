#include "simulator/simulatedLink.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr std::chrono::milliseconds usb_frame(1);

}  // namespace

SimulatedLink::SimulatedLink(SimulatedInstrument& instrument)
    : instrument_(instrument), session_(instrument) {}

void SimulatedLink::check_usable() const {
    if (!instrument_.port_present())
        throw SerialPortGone(std::string("port ") + port_name + " has vanished");
    if (!open_) throw SerialLinkError(std::string("port ") + port_name + " is not open");
}

void SimulatedLink::open() {
    open_ = true;
    try {
        check_usable();
    } catch (...) {
        open_ = false;
        throw;
    }
}

void SimulatedLink::close() {
    open_ = false;
    received_.clear();
}

bool SimulatedLink::is_open() const {
    return open_;
}

void SimulatedLink::write(const std::string& bytes) {
    check_usable();
    session_.receive(bytes, DeviceSession::Clock::now());
}

std::int64_t SimulatedLink::bytes_waiting() {
    check_usable();
    received_ += session_.transmit(DeviceSession::Clock::now());
    return static_cast<std::int64_t>(received_.size());
}

std::string SimulatedLink::read(std::int64_t count) {
    check_usable();
    const std::size_t n =
        std::min<std::size_t>(received_.size(), count > 0 ? std::size_t(count) : 0);
    std::string bytes = received_.substr(0, n);
    received_.erase(0, n);
    return bytes;
}

void SimulatedLink::discard() {
    check_usable();
    // Only what has reached this side is dropped; a sweep in progress goes on sending.
    received_.clear();
    session_.forget_commands();
}

void SimulatedLink::wait_for_input(int timeout_ms) {
    check_usable();
    if (!received_.empty()) return;
    const auto now = DeviceSession::Clock::now();
    const auto limit = now + std::chrono::milliseconds(std::max(0, timeout_ms));
    auto next = session_.next_transmission(now);
    // A USB serial port hands over what arrived once per millisecond frame, not byte by
    // byte: waking for every byte of a paced reply (one each 20 us) cost a core's fifth.
    if (next > now) next = std::max(next, now + usb_frame);
    std::this_thread::sleep_until(std::min(limit, next));
}
