#pragma once
#include "link/serialLink.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A link that delivers a script: each poll of bytes_waiting() that finds nothing pending
// moves the next chunk in (an empty chunk is a poll that finds nothing). When the script
// is exhausted it stays silent, or fails like a vanished port.
class ScriptedLink : public SerialLink {
  public:
    explicit ScriptedLink(std::vector<std::string> chunks = {})
        : chunks_(chunks.begin(), chunks.end()) {}

    void add(const std::vector<std::string>& chunks) {
        chunks_.insert(chunks_.end(), chunks.begin(), chunks.end());
    }
    void fail_when_exhausted() { fail_when_exhausted_ = true; }
    // Called with the time-out of every wait.
    std::function<void(int)> on_wait;

    const std::vector<std::string>& written() const { return written_; }
    std::size_t chunks_left() const { return chunks_.size(); }
    const std::vector<int>& waits() const { return waits_; }

    void open() override { open_ = true; }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    void write(const std::string& bytes) override { written_.push_back(bytes); }
    std::int64_t bytes_waiting() override {
        if (pending_.empty()) {
            if (chunks_.empty() && fail_when_exhausted_) throw SerialLinkError("device gone");
            if (!chunks_.empty()) {
                pending_ = chunks_.front();
                chunks_.pop_front();
            }
        }
        return static_cast<std::int64_t>(pending_.size());
    }
    std::string read(std::int64_t count) override {
        const std::string bytes = pending_.substr(0, static_cast<std::size_t>(count));
        pending_.erase(0, bytes.size());
        return bytes;
    }
    void discard() override { pending_.clear(); }
    void wait_for_input(int timeout_ms) override {
        waits_.push_back(timeout_ms);
        if (on_wait) on_wait(timeout_ms);
        // Silent like a quiet port, but briefly, so that time-outs in tests stay short.
        if (chunks_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

  private:
    std::deque<std::string> chunks_;
    std::string pending_;
    std::vector<std::string> written_;
    std::vector<int> waits_;
    bool open_ = false;
    bool fail_when_exhausted_ = false;
};
