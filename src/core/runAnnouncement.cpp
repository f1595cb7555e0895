/*
 * Prints the parameter block of a run and the port list to the console, one labelled line per
 * value. The measurement block comes from the sweep plan it is given, while the calibration block
 * is built from compile-time constants alone. Nothing is stored or returned, so the functions can
 * be called in any order. Floating-point values of a plan go through the round-trip formatter,
 * integer ones through std::to_string.
 */
#include "core/runAnnouncement.h"

#include "common/console.h"
#include "common/constants.h"
#include "common/numberFormat.h"
#include "processors/serialProcess.h"

void RunAnnouncement::measurement(const SweepPlan& plan, int samples) {
    // front() and back() need a plan with at least one frequency; the range below is positive only
    // for an ascending grid.
    const double first = plan.readFREQ.front();
    const double last = plan.readFREQ.back();
    const auto rt = NumberFormat::round_trip;
    Console::raw("\n");
    Console::line("DATA MAIN INFORMATION");
    Console::line("Selected frequency: " + plan.overtone_name + " - " + rt(plan.overtone_value) +
                  "Hz");
    Console::line("Frequency start: " + rt(first) + "Hz");
    Console::line("Frequency stop:  " + rt(last) + "Hz");
    Console::line("Frequency range: " + rt(last - first) + "Hz");
    // Prints the intervals between the points, not the points: a sweep of 501 points shows 500.
    Console::line("Number of samples: " + std::to_string(samples - 1));
    Console::line("Sample rate: " + rt(plan.fStep) + "Hz");
    Console::line("History buffer size: 180 min\n");
    Console::line("MAIN PROCESSING INFORMATION");
    Console::line("Method for baseline estimation and correction:");
    Console::line("Least Squares Polynomial Fit (LSP)");
    Console::line("Savitzky-Golay Filtering");
    Console::line("Order of the polynomial fit: " + std::to_string(Constants::SG_order));
    Console::line("Size of data window (in samples): " + std::to_string(plan.SG_window));
    Console::line("Oversampling using spline interpolation");
    Console::line("Spline points (in samples): " + std::to_string(plan.Spline_points - 1));
    // N spline points enclose N - 1 intervals, so the divisor is one less: a 20000 Hz range with
    // 16001 points gives 1.25 Hz.
    Console::line("Resolution after oversampling: " +
                  rt((last - first) / static_cast<double>(plan.Spline_points - 1)) + "Hz");
}

void RunAnnouncement::calibration() {
    Console::raw("\n");
    Console::line("MAIN CALIBRATION INFORMATION");
    Console::line("Calibration frequency start:  " +
                  std::to_string(Constants::calibration_frequency_start) + "Hz");
    Console::line("Calibration frequency stop:  " +
                  std::to_string(Constants::calibration_frequency_stop) + "Hz");
    Console::line("Frequency range: " +
                  std::to_string(Constants::calibration_frequency_stop -
                                 Constants::calibration_frequency_start) +
                  "Hz");
    Console::line("Number of samples: " +
                  std::to_string(Constants::calibration_default_samples - 1));
    Console::line("Sample rate: " + NumberFormat::round_trip(Constants::calibration_fStep) + "Hz");
}

void RunAnnouncement::ports(const std::vector<std::string>& ports) {
    std::string text = "[";
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The separator goes before each entry but the first, so no comma trails and an empty list
        // leaves just the brackets.
        if (i > 0) text += ", ";
        text += "'" + ports[i] + "'";
    }
    Console::line("Port connected: " + text + "]");
}
