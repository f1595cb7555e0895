#pragma once
#include "common/constants.h"

#include <limits>
#include <vector>

struct RunView;

// What one tick draws of a run of one resonance (or a calibration), from the run's view.
struct PlotData {
    SourceType source = SourceType::serial;
    std::vector<double> amplitude, phase;  // latest sweep, dB and degrees
    // Histories, newest first, NaN where unfilled: time stamps (microseconds of local
    // wall-clock time) with frequency, dissipation and temperature. In calibration mode
    // t3/d3 hold the outcome pair, which is no temperature.
    std::vector<double> t1, d1, t2, d2, t3, d3;

    // The view's first resonance: its latest sweep and its histories (every history has
    // the one time ring's stamps). Its arrays are moved over: a tick's histories are
    // megabytes, so a caller done with the view hands it over with std::move.
    static PlotData of(RunView view);
    // The newest entry of a history, NaN when it has none.
    static double newest(const std::vector<double>& history);
};

// What one tick draws of a run that tracks several overtones.
struct OvertonePlotData {
    struct Track {
        int harmonic = 1;
        // Histories, newest first as the view holds them.
        std::vector<double> time, frequency, dissipation;
        // The latest sweep and its frequency grid.
        std::vector<double> amplitude, phase, grid;
        // The reference of the harmonic (NaN until the run's first combined row).
        double reference_frequency = std::numeric_limits<double>::quiet_NaN();
        double reference_dissipation = std::numeric_limits<double>::quiet_NaN();
    };
    std::vector<Track> tracks;  // ascending harmonic
    // The temperature of the lowest harmonic's sweeps: every overtone reads the same sensor.
    std::vector<double> temperature_time, temperature;
    // Samples taken at or before this time stamp are not drawn (Clear Plots).
    double shown_after = -std::numeric_limits<double>::infinity();

    // Every resonance of the view, each with the reference its combined row implies; the
    // view's arrays are moved over, as PlotData::of does.
    static OvertonePlotData of(RunView view);
};
