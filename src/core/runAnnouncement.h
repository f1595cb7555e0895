#pragma once
#include <string>
#include <vector>

struct SweepPlan;

// What the console shows of a run as it starts: the parameter block of a measurement or
// of a calibration, and the port list of the control window's source.
class RunAnnouncement {
  public:
    // "DATA MAIN INFORMATION" and "MAIN PROCESSING INFORMATION" for a sweep of `samples`
    // points.
    static void measurement(const SweepPlan& plan, int samples);
    // "MAIN CALIBRATION INFORMATION"
    static void calibration();
    // "Port connected: ['COM3', '/dev/ttyACM0']", or "[]" when there is none.
    static void ports(const std::vector<std::string>& ports);
};
