/*
 * Turns plain values of a running measurement or calibration into the texts, colours and progress
 * value of the status widgets. measurement() and calibration() each pick one case from flags and
 * NaN tests, then assemble a StatusView around it. No state is kept here: the progress base is
 * returned beside the view and has to be passed in again on the next tick. The remaining functions
 * word single messages, for a missing calibration, a failed write or a run that ended by itself.
 */
#include "ui/statusDisplay.h"

#include "common/constants.h"
#include "common/numberFormat.h"
#include "ui/setupInformation.h"

#include <QString>

#include <cmath>

namespace {

constexpr const char* black = "#000000";
constexpr const char* red = "#ff0000";

// Call only with at least one flag set: with both false the text would still report the upper
// cut-off as missing.
std::string flags_text(bool left, bool right) {
    if (left && right)
        return "Warning: unable to apply half-power bandwidth method, lower and upper cut-off "
               "frequency not found";
    if (left)
        return "Warning: unable to apply half-power bandwidth method, lower cut-off frequency "
               "(left side) not found";
    return "Warning: unable to apply half-power bandwidth method, upper cut-off frequency "
           "(right side) not found";
}

// Reasons come from files and devices: shown as plain text in a rich-text label.
std::string escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

}  // namespace

// Colour and text go into the markup unchanged, so a reason from outside has to pass through
// escaped() first.
std::string StatusDisplay::infobar(const std::string& colour, const std::string& text) {
    return "<font color=#0000ff> Infobar </font><font color=" + colour + ">" + text + "</font>";
}

std::string StatusDisplay::frequency_text(double hz) {
    return NumberFormat::fixed_round_trip(hz, 2) + " Hz";
}

std::string StatusDisplay::dissipation_text(double dissipation) {
    // The factor 1e6 and the suffix cancel out: 0.0003502751 is written as 350.2751 followed by
    // e-06.
    return NumberFormat::fixed_round_trip(dissipation * 1e6, 4) + "e-06";
}

std::string StatusDisplay::temperature_text(double celsius) {
    return NumberFormat::fixed_round_trip(celsius, 2) + " °C";
}

StatusDisplay::MeasurementStatus StatusDisplay::measurement(const MeasurementInput& in) {
    // Two percent per sweep during the early sweeps: index 30, if within that phase, gives 60 and
    // a bar at 62. Later sweeps keep the value of the previous tick, so a caller that did not hand
    // it back would make the bar jump.
    const int completed = in.sweep_index <= Constants::environment
                              ? static_cast<int>(2 * in.sweep_index)
                              : in.completed;
    const bool left = in.left_flag != 0, right = in.right_flag != 0;
    const bool flag = left || right;

    std::string value_f, value_d, value_t, word, style, colour, bar;
    // A NaN frequency means there is no averaged value yet. It is tested before the flags because
    // it decides between a waiting text and a number; the flags then decide whether the case is a
    // warning.
    if (std::isnan(in.frequency)) {
        if (!flag) {
            value_f = value_d = value_t = "processing...";
            word = "Processing", style = style_yellow, colour = black;
            bar = "Please wait, processing early data...";
        } else {
            // The three value texts stay empty here, so the labels show their captions alone.
            word = "Warning", style = style_red, colour = red, bar = flags_text(left, right);
        }
    } else if (!flag) {
        // The reference is subtracted from frequency and dissipation only; the temperature is
        // shown as an absolute value in either mode.
        const double f = in.reference_on ? in.frequency - in.reference_frequency : in.frequency;
        const double d =
            in.reference_on ? in.dissipation - in.reference_dissipation : in.dissipation;
        value_f = frequency_text(f);
        value_d = dissipation_text(d);
        value_t = temperature_text(in.temperature);
        word = "Monitoring", style = style_green, colour = black, bar = "Monitoring!";
    } else {
        value_f = value_d = value_t = "-";
        word = "Warning", style = style_red, colour = red, bar = flags_text(left, right);
    }

    StatusView view;
    view.style = style;
    view.l6a = "<font color=#0000ff > Temperature </font>" + value_t;
    view.l6 = "<font color=#0000ff > Dissipation </font>" + value_d;
    view.l7 = "<font color=#0000ff > Resonance Frequency </font>" + value_f;
    view.infostatus = "<font color=#000000 > Program Status </font>" + word;
    // A write failure replaces just the information bar. Status word, label colour and values
    // still describe the measurement, which may be running normally.
    view.infobar =
        in.write_failure.empty() ? infobar(colour, bar) : write_failure_infobar(in.write_failure);
    // 102 from sweep 50 on lies outside the bar's range, which leaves the bar as it was.
    view.progress = completed + 2;
    return {view, completed};
}

StatusDisplay::CalibrationStatus StatusDisplay::calibration(const CalibrationInput& in) {
    // Multiplying before dividing matters in integer arithmetic: dividing first would give 0 for
    // every section below the total. Once the index reaches the total, the previous value is held.
    const int completed = in.section_index < Constants::calib_sections
                              ? static_cast<int>(in.section_index * 100 / Constants::calib_sections)
                              : in.completed;
    // A flag other than 0 or 1 makes both false, which leads to the pending case below.
    const bool error = in.error_flag == 1, no_error = in.error_flag == 0;

    // Warning is the starting point, so the failing branches only supply the bar text; success and
    // pending override the rest. While the outcome pair is NaN, its comparisons are all false and
    // none of the first five branches can match.
    Outcome outcome = Outcome::warning;
    std::string word = "Calibration Warning", style = style_red, colour = red, bar;
    // A known reason is more specific than the general texts below, so it is tested first,
    // whatever the flag says about the error.
    if ((error || no_error) && in.first == 1 && !in.failure.empty()) {
        bar = "Calibration Warning: " + escaped(in.failure) +
              "! Please, repeat the Calibration after disconnecting/reconnecting Device!";
    } else if (error && in.first == 1) {
        bar =
            "Calibration Warning: empty buffer/ValueError! Please, repeat the Calibration after "
            "disconnecting/reconnecting Device!";
    } else if (no_error && in.first == 0 && in.second == 0) {
        // Success needs a clear error flag and zeros in both places of the pair; one zero is not
        // enough.
        outcome = Outcome::success;
        word = "Calibration Success", style = style_green, colour = black;
        bar = "Calibration Success for baseline correction!";
    } else if (no_error && in.first == 1) {
        // The outcome was drained in an earlier tick than the failing section's status.
        bar =
            "Calibration Warning: ValueError! Please, repeat the Calibration after "
            "disconnecting/reconnecting Device!";
    } else if (no_error && in.second == 1) {
        // `second` is looked at only after `first` has been ruled out as 1, so a failed section
        // takes precedence over a failed peak detection.
        bar = in.peaks ? "Calibration Warning: " + peaks_text(in.crystal, *in.peaks)
                       : "Calibration Warning: Error during Peak Detection, incompatible peaks "
                         "number or frequencies! Please, repeat the Calibration!";
    } else {
        // An error flag that arrives before `first` has turned 1 also ends up here, so the run is
        // not ended until the pair confirms it.
        outcome = Outcome::pending;
        word = "Calibration Processing", style = style_yellow, colour = black;
        bar = "The operation might take just over a minute to complete... please wait...";
    }

    const std::string value = "not available";
    StatusView view;
    view.style = style;
    view.l6a = "<font color=#0000ff > Temperature </font>" + value;
    view.l6 = "<font color=#0000ff>  Dissipation </font>" + value;
    view.l7 = "<font color=#0000ff>  Resonance Frequency </font>" + value;
    view.infostatus = "<font color=#000000> Program Status </font>" + word;
    view.infobar = infobar(colour, bar);
    // The bar starts at 10 for section 0 and keeps this lead over the computed percentage.
    view.progress = completed + 10;
    return {view, completed, outcome};
}

// Words a mismatch that the caller has already established. The count is compared first; if it
// fits, the position of the first peak is named as the cause, without checking the frequencies
// here.
std::string StatusDisplay::peaks_text(const std::string& crystal,
                                      const std::vector<double>& peaks) {
    // What each crystal type shows between 1 and 51 MHz: its count of overtone peaks and
    // where the first lies.
    struct Expected {
        const char* crystal;
        std::size_t count;
        const char* first_between;
    };
    static constexpr Expected crystals[] = {{"@5MHz_QCM", 5, "4 and 6 MHz"},
                                            {"@10MHz_QCM", 3, "9 and 11 MHz"}};
    std::string found = std::to_string(peaks.size()) + " found";
    if (!peaks.empty()) {
        found += " at ";
        for (std::size_t i = 0; i < peaks.size(); ++i)
            found += (i ? ", " : "") + SetupInformation::whole(peaks[i]);
        found += " Hz";
    }
    // For "@10MHz_QCM" with one peak at 4995000 the count differs from 3 and the first text
    // results; with three peaks the text names the range of 9 to 11 MHz.
    for (const Expected& e : crystals) {
        if (crystal != e.crystal) continue;
        if (peaks.size() != e.count)
            return std::to_string(e.count) + " peaks expected for " + crystal + ", " + found +
                   ": check the quartz sensor type";
        return "the first peak of " + crystal + " is expected between " + e.first_between + ", " +
               found + ": check the quartz sensor type";
    }
    // Reached for a crystal name outside the table, including the empty default.
    return "peaks incompatible with the quartz sensor type, " + found +
           ": check the quartz sensor type";
}

std::string StatusDisplay::no_calibration_infobar(const std::optional<std::string>& damage) {
    if (damage)
        return infobar(red, "Calibration file damaged (" + escaped(*damage) +
                                "): please run a calibration again");
    return infobar(red, "No calibration found: please run a calibration first");
}

std::string StatusDisplay::no_calibration_dialog(const std::optional<std::string>& damage) {
    if (damage)
        return "Warning: The calibration file is damaged (" + *damage +
               ")! Please run a calibration of the quartz sensor again (Calibration mode) "
               "before starting a measurement.";
    return "Warning: No calibration found! Please run a calibration of the quartz sensor "
           "(Calibration mode) before starting a measurement.";
}

std::string StatusDisplay::write_failure_infobar(const std::string& reason) {
    return infobar(red, "Data not saved: " + escaped(reason));
}

std::string StatusDisplay::run_ended_status() {
    return "<font color=#000000 > Program Status </font>Stopped";
}

std::string StatusDisplay::run_ended_infobar(const std::optional<std::string>& reason) {
    // An empty reason counts as none, so the bar does not end in a bare colon.
    const std::string why = reason && !reason->empty()
                                ? escaped(*reason)
                                : std::string("the acquisition ended unexpectedly");
    return infobar(red, "Acquisition stopped: " + why);
}
