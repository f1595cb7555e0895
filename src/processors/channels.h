#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One-way channel from the acquisition thread to the user-interface thread: an
// unbounded FIFO that never blocks the producer and hands over values (copies).
template <typename T>
class Channel {
  public:
    void put(T message) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(message));
    }
    // Takes the oldest message without waiting; nullopt when empty.
    std::optional<T> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty()) return std::nullopt;
        T message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }
    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.empty();
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::deque<T> queue_;
};

// Channels 3-5: [timestamp, value]. In calibration mode channel 5 carries the outcome
// pair [error flag, peak-detection flag] in the same two places.
struct TimedValue {
    std::int64_t timestamp = 0;
    double value = 0.0;
};
// Channel 6: measurement [left cut-off, right cut-off, sweep index, USB errors];
// calibration [error flag, peak flag, peak flag, section index].
using StatusMessage = std::array<std::int64_t, 4>;
using SweepArray = std::vector<double>;

// The six channels of one run, created by the Worker.
struct ChannelSet {
    Channel<SweepArray> queue1;  // amplitude
    Channel<SweepArray> queue2;  // phase
    Channel<TimedValue> queue3;  // resonance frequency
    Channel<TimedValue> queue4;  // dissipation
    Channel<TimedValue> queue5;  // temperature / calibration outcome
    Channel<StatusMessage> queue6;
    // Calibration: the peak frequencies found, sent before the outcome, so that a peak
    // detection that does not fit the crystal type can say what it found.
    Channel<std::vector<double>> found_peaks;
};

// The producer's handle on the channel set: add1 ... add6 each put one message.
class ParserProcess {
  public:
    explicit ParserProcess(std::shared_ptr<ChannelSet> channels) : channels_(std::move(channels)) {}
    void add1(const SweepArray& a) { channels_->queue1.put(a); }
    void add2(const SweepArray& a) { channels_->queue2.put(a); }
    void add3(const TimedValue& v) { channels_->queue3.put(v); }
    void add4(const TimedValue& v) { channels_->queue4.put(v); }
    void add5(const TimedValue& v) { channels_->queue5.put(v); }
    void add6(const StatusMessage& s) { channels_->queue6.put(s); }
    void add_found_peaks(const std::vector<double>& f) { channels_->found_peaks.put(f); }
    const std::shared_ptr<ChannelSet>& channels() const { return channels_; }

  private:
    std::shared_ptr<ChannelSet> channels_;
};
