#pragma once
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

// Settings handed to a link before it is opened.
struct PortSettings {
    std::string name;
    int baud_rate = 115200;
    int data_bits = 8;
    int stop_bits = 1;
};

// Any failure of the link itself (open, write, poll, read, discard): the sweep exchange
// turns it into an exchange failure.
class SerialLinkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The port itself has gone (device unplugged, device node removed): no later exchange on
// this link can succeed, so a run ends rather than sweeping on without data.
class SerialPortGone : public SerialLinkError {
  public:
    using SerialLinkError::SerialLinkError;
};

// How a link waits for the line to fall silent (SerialLink::discard_until_quiet).
struct QuietWait {
    static constexpr int quiet_default_ms = 100;

    int quiet_ms = quiet_default_ms;               // silence that counts as quiet
    int bound_ms = 10000;                          // the whole wait at most; 0 or less: no bound
    const std::atomic<bool>* stop_flag = nullptr;  // looked at every <= 100 ms
};

// A byte link to the device, whatever stands behind it (a serial port, a replay of a
// recorded run, a simulated device); the link registry creates it for a port name.
// Created and used on the acquisition thread only.
class SerialLink {
  public:
    virtual ~SerialLink() = default;
    virtual void open() = 0;   // throws SerialLinkError
    virtual void close() = 0;  // never throws
    virtual bool is_open() const = 0;
    virtual void write(const std::string& bytes) = 0;  // whole command in one write
    virtual std::int64_t bytes_waiting() = 0;          // count of received bytes pending
    virtual std::string read(std::int64_t count) = 0;  // exactly what is pending, no wait
    virtual void discard() = 0;                        // drop pending input and output
    // Waits up to timeout_ms for more input (so the reply wait does not spin); returns
    // at once when input is pending. May return early; never throws for a time-out.
    virtual void wait_for_input(int timeout_ms) = 0;

    // Drops pending input and everything that arrives after it, until nothing has arrived
    // for `quiet_ms`: the rest of an abandoned reply, or stray bytes, then cannot be taken
    // for the beginning of the next reply. True when the line fell quiet; false when the
    // bound ran out or a stop was requested first. Throws SerialLinkError.
    virtual bool discard_until_quiet(const QuietWait& wait);
};
