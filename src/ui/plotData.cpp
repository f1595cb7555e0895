#include "ui/plotData.h"

#include "core/runView.h"

#include <utility>

PlotData PlotData::of(RunView view) {
    PlotData data;
    data.source = view.source;
    if (view.resonances.empty()) return data;
    ResonanceView& r = view.resonances.front();
    data.amplitude.assign(r.amplitude.begin(), r.amplitude.end());
    data.phase.assign(r.phase.begin(), r.phase.end());
    // A calibration has no histories in its view: its plots show the joined sweep only.
    data.t1 = r.time;
    data.d1 = std::move(r.frequency);
    data.t2 = r.time;
    data.d2 = std::move(r.dissipation);
    data.t3 = std::move(r.time);
    data.d3 = std::move(r.temperature);
    return data;
}

double PlotData::newest(const std::vector<double>& history) {
    return history.empty() ? std::numeric_limits<double>::quiet_NaN() : history.front();
}

OvertonePlotData OvertonePlotData::of(RunView view) {
    OvertonePlotData data;
    if (!view.resonances.empty()) {
        data.temperature_time = view.resonances.front().time;
        data.temperature = std::move(view.resonances.front().temperature);
    }
    for (ResonanceView& r : view.resonances) {
        Track track;
        track.harmonic = r.resonance.harmonic;
        track.time = std::move(r.time);
        // The resonance model's values, those of the combined log and its reference.
        track.frequency = std::move(r.series_frequency);
        track.dissipation = std::move(r.model_dissipation);
        track.amplitude.assign(r.amplitude.begin(), r.amplitude.end());
        track.phase.assign(r.phase.begin(), r.phase.end());
        // The band of the latest sweep: it follows the resonance.
        track.grid.resize(track.amplitude.size());
        for (std::size_t k = 0; k < track.grid.size(); ++k)
            track.grid[k] = k < r.grid.size()
                                ? r.grid[k]
                                : r.resonance.start_hz + double(k) * r.resonance.step_hz;
        // The combined row holds each harmonic's value and its shift from the reference.
        if (view.combined)
            for (const OvertoneRowValues& v : view.combined->values)
                if (v.harmonic == track.harmonic) {
                    track.reference_frequency =
                        v.frequency_hz - v.normalised_shift_hz * double(v.harmonic);
                    track.reference_dissipation = v.dissipation - v.dissipation_shift;
                }
        data.tracks.push_back(std::move(track));
    }
    return data;
}
