#pragma once
#include <string>

// Observes every exchange as sent and received (raw recording, pacing); optional.
class ExchangeRecorder {
  public:
    virtual ~ExchangeRecorder() = default;
    virtual void record(const std::string& command, const std::string& reply_bytes) = 0;
};
