#pragma once

// The K-5's 13-bit converter, both ways: the counts of a reply line to the detector's gain
// and phase (as the application reads them), and the detector's outputs to counts (as the
// device makes them). One pair of scalings, so that the simulated device is the exact
// inverse of what the application applies: every count survives the way there and back.
class ConverterCounts {
  public:
    static constexpr int max_count = 8191;

    // Counts to physical units, in the device's exact operation order (the last digits of
    // the results depend on it).
    static double to_gain_db(double count);
    static double to_phase_deg(double count);

    // Physical units to a count, clamped to the converter's scale; `noise` (in counts) is
    // added before rounding, as the converter sees it. NaN reads as the bottom of the scale.
    static int from_gain_db(double gain_db, double noise = 0.0);
    static int from_phase_deg(double phase_deg, double noise = 0.0);
};
