#pragma once
#include "link/exchangeRecorder.h"

#include <memory>

// The recorders that see every sweep exchange of every run in the program: the raw
// recording (--record-raw) and the headless run's pacing. The runs pass hook() to
// SweepExchange::run; what is installed decides what happens, so a run needs no option
// of its own. Thread-safe: recorders are installed on the main thread while acquisition
// threads exchange.
class ExchangeRecorders {
  public:
    // Never null. Calls every installed recorder in the order of installation; a recorder
    // removed meanwhile still completes the call it is in.
    static ExchangeRecorder* hook();

    static void add(std::shared_ptr<ExchangeRecorder> recorder);
    static void remove(const std::shared_ptr<ExchangeRecorder>& recorder);
};

// Installs a recorder for the lifetime of the object.
class ScopedExchangeRecorder {
  public:
    explicit ScopedExchangeRecorder(std::shared_ptr<ExchangeRecorder> recorder)
        : recorder_(std::move(recorder)) {
        ExchangeRecorders::add(recorder_);
    }
    ~ScopedExchangeRecorder() { ExchangeRecorders::remove(recorder_); }
    ScopedExchangeRecorder(const ScopedExchangeRecorder&) = delete;
    ScopedExchangeRecorder& operator=(const ScopedExchangeRecorder&) = delete;

  private:
    std::shared_ptr<ExchangeRecorder> recorder_;
};
