#pragma once

// The device's 13-bit converter: detector outputs to counts, the exact inverse of the
// conversion the application applies to the counts it receives.
class ConverterCounts {
  public:
    static constexpr int max_count = 8191;

    // `noise` (in counts) is added before rounding, as the converter sees it.
    static int from_gain_db(double gain_db, double noise = 0.0);
    static int from_phase_deg(double phase_deg, double noise = 0.0);
};
