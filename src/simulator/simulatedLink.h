#pragma once
#include "link/serialLink.h"
#include "simulator/deviceSession.h"

#include <string>

// The simulated K-5 behind the SerialLink interface, in-process: commands go to the
// instrument, reply bytes arrive over the sweep time as a serial port would deliver them.
// While the instrument's port is absent every operation but close() fails, like an
// unplugged device.
class SimulatedLink : public SerialLink {
  public:
    // The port name the simulated K-5 is offered under.
    static constexpr const char* port_name = "SIMULATED-K5";

    explicit SimulatedLink(SimulatedInstrument& instrument);

    void open() override;
    void close() override;
    bool is_open() const override;
    void write(const std::string& bytes) override;
    std::int64_t bytes_waiting() override;
    std::string read(std::int64_t count) override;
    void discard() override;
    void wait_for_input(int timeout_ms) override;

  private:
    void check_usable() const;  // throws SerialLinkError

    SimulatedInstrument& instrument_;
    DeviceSession session_;
    std::string received_;  // delivered, not yet read
    bool open_ = false;
};
