#pragma once
#include "link/serialLink.h"

#include <memory>

class QSerialPort;

// A real serial port through QtSerialPort. The QSerialPort is created in open(), on the
// thread that then uses it (the acquisition thread), and never touched elsewhere. No
// event loop is needed: data is pulled in by wait_for_input().
class QtSerialLink : public SerialLink {
  public:
    explicit QtSerialLink(PortSettings settings);
    ~QtSerialLink() override;

    void open() override;
    void close() override;
    bool is_open() const override;
    void write(const std::string& bytes) override;
    std::int64_t bytes_waiting() override;
    std::string read(std::int64_t count) override;
    void discard() override;
    void wait_for_input(int timeout_ms) override;

  private:
    QSerialPort& port();  // throws SerialLinkError when not open
    [[noreturn]] void raise(const char* what);
    // Whether the port's device node is still there.
    bool node_exists() const;

    PortSettings settings_;
    std::unique_ptr<QSerialPort> port_;
};
