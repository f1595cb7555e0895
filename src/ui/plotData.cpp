#include "ui/plotData.h"

#include "core/worker.h"

PlotData PlotData::read(const Worker& worker) {
    PlotData data;
    data.source = worker.source();
    data.amplitude = worker.get_value1_buffer();
    data.phase = worker.get_value2_buffer();
    data.t1 = worker.get_t1_buffer();
    data.d1 = worker.get_d1_buffer();
    data.t2 = worker.get_t2_buffer();
    data.d2 = worker.get_d2_buffer();
    data.t3 = worker.get_t3_buffer();
    data.d3 = worker.get_d3_buffer();
    return data;
}

double PlotData::newest(const std::vector<double>& history) {
    return history.empty() ? std::numeric_limits<double>::quiet_NaN() : history.front();
}

OvertonePlotData OvertonePlotData::read(const Worker& worker) {
    OvertonePlotData data;
    const auto combined = worker.latest_combined();
    const std::vector<TrackedResonance>& tracked = worker.tracked();
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        Track track;
        track.harmonic = tracked[i].harmonic;
        track.time = worker.history(i, Worker::HistoryValue::time);
        // The resonance model's values, those of the combined log and its reference.
        track.frequency = worker.history(i, Worker::HistoryValue::series_frequency);
        track.dissipation = worker.history(i, Worker::HistoryValue::model_dissipation);
        const SweepArray amplitude = worker.amplitude_of(i);
        const SweepArray phase = worker.phase_of(i);
        track.amplitude.assign(amplitude.begin(), amplitude.end());
        track.phase.assign(phase.begin(), phase.end());
        // The band of the latest sweep: it follows the resonance.
        const SweepArray grid = worker.grid_of(i);
        track.grid.resize(track.amplitude.size());
        for (std::size_t k = 0; k < track.grid.size(); ++k)
            track.grid[k] =
                k < grid.size() ? grid[k] : tracked[i].start_hz + double(k) * tracked[i].step_hz;
        // The combined row holds each harmonic's value and its shift from the reference.
        if (combined)
            for (const OvertoneRowValues& v : combined->values)
                if (v.harmonic == track.harmonic) {
                    track.reference_frequency =
                        v.frequency_hz - v.normalised_shift_hz * double(v.harmonic);
                    track.reference_dissipation = v.dissipation - v.dissipation_shift;
                }
        data.tracks.push_back(std::move(track));
    }
    if (!tracked.empty()) {
        data.temperature_time = worker.history(0, Worker::HistoryValue::time);
        data.temperature = worker.history(0, Worker::HistoryValue::temperature);
    }
    return data;
}
