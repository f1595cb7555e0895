#pragma once
#include "common/constants.h"
#include "common/ringBuffer.h"
#include "processors/channels.h"

#include <cstddef>

// What the windows plot of a run: one entry per drained sample in every history, newest
// first, NaN where unfilled. Each value has a time history of its own because the
// documented getters hand them out separately; in calibration mode the outcome pair
// stands where the temperature and its time stand.
struct Histories {
    explicit Histories(std::size_t capacity = Constants::ring_buffer_samples)
        : frequency(capacity),
          dissipation(capacity),
          temperature(capacity),
          series_frequency(capacity),
          model_dissipation(capacity),
          frequency_time(capacity),
          dissipation_time(capacity),
          temperature_time(capacity) {}

    void add(const Sample& sample) {
        const auto time = static_cast<double>(sample.timestamp);
        frequency.append(sample.frequency);
        frequency_time.append(time);
        dissipation.append(sample.dissipation);
        dissipation_time.append(time);
        series_frequency.append(sample.series_frequency);
        model_dissipation.append(sample.model_dissipation);
        temperature.append(sample.temperature);
        temperature_time.append(time);
    }

    void add(const CalibrationOutcome& outcome) {
        temperature_time.append(outcome.error);
        temperature.append(outcome.peak_error);
    }

    RingBuffer frequency, dissipation, temperature;
    // The resonance model's f_n and D_n of the same samples (the frequency time is theirs).
    RingBuffer series_frequency, model_dissipation;
    RingBuffer frequency_time, dissipation_time, temperature_time;
};
