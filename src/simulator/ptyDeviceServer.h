#pragma once
#include "simulator/deviceSession.h"

#include <atomic>
#include <cstddef>
#include <string>

// Serves the simulated K-5 on a pseudo-terminal, so that the application's real serial
// path (QtSerialPort on a terminal device) can be exercised end to end. POSIX only.
class PtyDeviceServer {
  public:
    explicit PtyDeviceServer(SimulatedInstrument& instrument);
    ~PtyDeviceServer();
    PtyDeviceServer(const PtyDeviceServer&) = delete;
    PtyDeviceServer& operator=(const PtyDeviceServer&) = delete;

    // Opens the terminal pair in raw mode and returns the path of the terminal side;
    // with `link_path`, a symbolic link there points to it (an existing symbolic link is
    // replaced, any other file is left alone and reported). Throws std::runtime_error.
    std::string open(const std::string& link_path = {});

    // After this many replies the port vanishes (the terminal is closed) as soon as the
    // next command arrives; closing earlier could swallow the last reply still in transit.
    void vanish_after(std::size_t replies) { vanish_after_ = replies; }

    // Answers commands until `stop` turns true or the port vanishes. The flag may be set
    // from another thread or from a signal handler (it is lock-free), and is looked at at
    // least every idle poll.
    void serve(const std::atomic<bool>& stop);

  private:
    void close_all();
    bool flush_outbox();  // false when the terminal is gone

    SimulatedInstrument& instrument_;
    DeviceSession session_;
    int master_ = -1;
    int slave_ = -1;  // kept open so that the terminal survives clients closing it
    std::string link_path_;
    std::string outbox_;
    std::size_t vanish_after_ = 0;  // 0: never
};
