#pragma once
#include "numerics/resonanceFit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    // How many waiting messages satisfy `predicate` (looked at under the channel's lock).
    template <typename Predicate>
    std::size_t count_if(Predicate predicate) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t n = 0;
        for (const T& message : queue_) n += predicate(message) ? 1 : 0;
        return n;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<T> queue_;
};

using SweepArray = std::vector<double>;

// The averaged result of one measurement sweep (channels 3, 4 and 5 of the documented
// layout): frequency, dissipation and temperature share the time stamp, so they travel
// together and can never be paired with another sweep's values.
struct Sample {
    std::int64_t timestamp = 0;  // local wall-clock time as if UTC, whole microseconds
    double frequency = 0.0;      // resonance frequency, Hz
    double dissipation = 0.0;    // inverse quality factor
    double temperature = 0.0;    // degrees Celsius
    // The crystal's own resonance from the fit of its equivalent circuit to each sweep,
    // averaged over the same sweeps as the values above: the series resonance f_n, the
    // half bandwidth Γ_n (Hz), the dissipation D_n = 2 Γ_n / f_n and the fits' residual. NaN, with
    // the reason in `model_status`, when a sweep of the mean has no fit.
    double series_frequency = std::numeric_limits<double>::quiet_NaN();
    double half_bandwidth = std::numeric_limits<double>::quiet_NaN();
    double model_dissipation = std::numeric_limits<double>::quiet_NaN();  // 2 Γ_n / f_n
    double model_residual = std::numeric_limits<double>::quiet_NaN();
    std::string model_status{};
    // The run-constant part of the circuit, once identified.
    std::optional<ResonanceCircuit> circuit{};
};

// What one sweep publishes for the windows: its amplitude (channel 1) and phase
// (channel 2) arrays and, once the warm-up is over, its sample. In calibration mode the
// arrays are the joined sweep so far (or the baseline-corrected whole range) and there is
// no sample. One message per sweep keeps a sample with the sweep it came from, for the
// sweep export file written beside its row.
struct PublishedSweep {
    SweepArray amplitude;
    SweepArray phase;
    std::optional<Sample> sample;
    // The position of the sweep's resonance among those the run tracks (ascending); 0 in
    // a single-resonance run and in calibration.
    std::size_t track = 0;
    // The resonance's own count of exchanges before this one: every resonance is swept once
    // a cycle, so sweeps of one cycle share it (and a failed sweep leaves a gap in it).
    long cycle = 0;
    // The frequency of each point, Hz: a band that follows the resonance moves. Empty in
    // calibration, whose grid is fixed.
    SweepArray grid{};
};

// The end of a calibration run (channel 5 in calibration mode). `reason` says what went
// wrong when a section failed (which section, and why); empty otherwise.
struct CalibrationOutcome {
    int error = 0;       // a section failed: nothing was evaluated
    int peak_error = 0;  // the peaks were rejected or could not be found
    std::string reason;
};

// Channel 6: measurement [left cut-off, right cut-off, sweep index, USB errors];
// calibration [error flag, peak flag, peak flag, section index].
using StatusMessage = std::array<std::int64_t, 4>;

// The channels of one run, created by the Worker.
struct ChannelSet {
    Channel<PublishedSweep> sweeps;
    Channel<CalibrationOutcome> outcome;
    Channel<StatusMessage> status;

    // Samples waiting to be drained; of one tracked resonance only, when it is named.
    std::size_t samples_waiting(std::optional<std::size_t> of_track = std::nullopt) const {
        return sweeps.count_if([of_track](const PublishedSweep& s) {
            return s.sample.has_value() && (!of_track || s.track == *of_track);
        });
    }
    // Calibration: the peak frequencies found, sent before the outcome, so that a peak
    // detection that does not fit the crystal type can say what it found.
    Channel<std::vector<double>> found_peaks;
};

// The producer's handle on the channel set: each call puts one message.
class ParserProcess {
  public:
    explicit ParserProcess(std::shared_ptr<ChannelSet> channels) : channels_(std::move(channels)) {}
    void add_sweep(SweepArray amplitude, SweepArray phase,
                   std::optional<Sample> sample = std::nullopt, std::size_t track = 0,
                   long cycle = 0, SweepArray grid = {}) {
        channels_->sweeps.put(PublishedSweep{std::move(amplitude), std::move(phase), sample, track,
                                             cycle, std::move(grid)});
    }
    void add_sweep(PublishedSweep sweep) { channels_->sweeps.put(std::move(sweep)); }
    void add_outcome(CalibrationOutcome outcome) { channels_->outcome.put(std::move(outcome)); }
    void add_status(const StatusMessage& s) { channels_->status.put(s); }
    void add_found_peaks(const std::vector<double>& f) { channels_->found_peaks.put(f); }
    const std::shared_ptr<ChannelSet>& channels() const { return channels_; }

  private:
    std::shared_ptr<ChannelSet> channels_;
};
