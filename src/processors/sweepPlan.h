#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a measurement sweeps around one resonance, and how it smooths a sweep.
struct SweepPlan {
    std::string overtone_name;     // "fundamental", "3th Overtone", ...
    double overtone_value = 0.0;   // peak frequency, Hz
    int harmonic = 1;              // n of the swept resonance
    double fundamental_hz = 0.0;   // f0: the calibration's first peak
    double startF = 0.0;           // first frequency of the sweep, Hz
    double stopF = 0.0;            // last frequency of the sweep, Hz
    double fStep = 0.0;            // Hz
    std::vector<double> readFREQ;  // the sweep's grid, Hz
    int SG_window = 0;
    std::int64_t Spline_points = 0;  // a 1 Hz grid over the band
    double Spline_factor = 0.0;

    // The plan of row `index` of the peak-frequency file `peaks` for sweeps of `samples`
    // points. std::out_of_range when the table has no window for that row.
    static SweepPlan for_resonance(const std::vector<double>& peaks, int index, int samples);
    // This plan over another band of as many points: grid, step and spline grid made from
    // `start` and `stop` as for_resonance makes them from the table's band, so that the
    // same band gives the same grid to the bit wherever it is made.
    SweepPlan with_band(double start, double stop) const;
    // The command that asks the device for one sweep of this plan.
    std::string command() const;
    // The same band: the same start and stop (and so the same grid and command).
    bool same_band(const SweepPlan& other) const {
        return startF == other.startF && stopF == other.stopF &&
               readFREQ.size() == other.readFREQ.size();
    }
};
