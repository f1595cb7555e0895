#pragma once
#include "common/constants.h"
#include "common/ringBuffer.h"
#include "processors/channels.h"

#include <cstddef>

// What the windows plot of a run: one entry per drained sample in every history, newest
// first, NaN where unfilled, and one time ring for all of them: the samples' time stamps.
// In calibration mode the outcome pair stands where the temperature and its time stand to
// the documented getters: the peak flag in `temperature`, the error flag in its own ring.
struct Histories {
    explicit Histories(std::size_t capacity = Constants::ring_buffer_samples)
        : frequency(capacity),
          dissipation(capacity),
          temperature(capacity),
          series_frequency(capacity),
          model_dissipation(capacity),
          time(capacity),
          calibration_error(capacity) {}

    void add(const Sample& sample) {
        frequency.append(sample.frequency);
        dissipation.append(sample.dissipation);
        series_frequency.append(sample.series_frequency);
        model_dissipation.append(sample.model_dissipation);
        temperature.append(sample.temperature);
        time.append(static_cast<double>(sample.timestamp));
    }

    void add(const CalibrationOutcome& outcome) {
        calibration_error.append(outcome.error);
        temperature.append(outcome.peak_error);
    }

    RingBuffer frequency, dissipation, temperature;
    // The resonance model's f_n and D_n of the same samples.
    RingBuffer series_frequency, model_dissipation;
    RingBuffer time;
    RingBuffer calibration_error;
};
