#pragma once
#include <functional>
#include <memory>

// Turns SIGINT and SIGTERM into a call on the event loop, so that an interrupted program
// still goes through its normal shutdown (closing lines and records, the run stopped and
// joined). The signal handler only writes one byte to a pipe (POSIX) or sets a flag that
// a timer polls (elsewhere); nothing else happens inside it.
class QuitSignals {
  public:
    // Installs the handlers; `on_quit` runs on the event loop for every signal received.
    explicit QuitSignals(std::function<void()> on_quit);
    // Restores the handlers that were there before.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    void set_on_quit(std::function<void()> on_quit);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
