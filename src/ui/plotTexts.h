#pragma once
#include "common/constants.h"

#include <QString>

// Every text the plot panels, the reference and Clear Plots show or print, in one place.
// Axis labels are rendered "Label (unit)", or just "Label" without a unit. The sweep's
// frequency axis counts in MHz, and the dissipation axis in units of 1e-06, the form the
// information window writes dissipations in ("350.2751e-06" is 350.2751 on the axis).
struct PlotTexts {
    static constexpr const char* title_sweep = "Real-Time Plot: Amplitude / Phase";
    static constexpr const char* title_history =
        "Real-Time Plot: Resonance Frequency / Dissipation";
    // A run that tracks several overtones: shifts of every harmonic against the reference.
    static constexpr const char* title_overtones =
        "Real-Time Plot: \u0394f/n and \u0394D per Overtone";
    static constexpr const char* overtone_shift_axis = "\u0394f/n (Hz), solid";
    static constexpr const char* overtone_dissipation_axis = "\u0394D (e-06), dashed";
    static constexpr const char* title_temperature = "Real-Time Plot: Temperature";
    // Point sizes of the titles; the temperature title has none of its own and takes the
    // plot widget's font.
    static constexpr int title_sweep_pt = 10;
    static constexpr int title_history_pt = 12;
    static constexpr int axis_label_pt = 10;

    struct Label {
        const char* name;
        const char* unit;  // "" for none
    };
    static constexpr Label frequency_axis{"Frequency", "MHz"};
    static constexpr Label amplitude_axis{"Amplitude", "dB"};
    static constexpr Label phase_axis{"Phase", "deg"};
    // Clock times (and dates where the day changes), not seconds: no unit.
    static constexpr Label time_axis{"Time", ""};
    static constexpr Label resonance_axis{"Resonance Frequency", "Hz"};
    static constexpr Label dissipation_axis{"Dissipation", "e-06"};
    static constexpr Label temperature_axis{"Temperature", "\u00b0C"};
    static QString label(const Label& label) {
        const QString name = QString::fromUtf8(label.name);
        return *label.unit ? name + " (" + QString::fromUtf8(label.unit) + ")" : name;
    }

    // Welcome texts of the frequency/dissipation plot, as rich text (the plot shows the
    // span's text in the span's point size).
    static constexpr const char* welcome1 =
        "<span style='font-size: 14pt'>Welcome to the real-time Lunaro K-5 device GUI </span>";
    static constexpr const char* welcome2 =
        "<span style='font-size: 10pt'>Please do not forget, if needed, to calibrate (in air) "
        "your device with the properly selected quartz before starting. </span>";
    static constexpr const char* welcome3 =
        "<span style='font-size: 10pt'>Please check the command line on the side for useful "
        "information. </span>";
    static QString welcome4() {  // the maker's web address and e-mail
        return QString("<span style='font-size: 10pt'>(%1 - %2) </span>")
            .arg(QString::fromUtf8(Constants::web_site), QString::fromUtf8(Constants::web_email));
    }

    // Set/Reset Reference and Clear Plots (console lines are overwritten by the next one).
    static constexpr const char* reference_reset = "Reference reset!   ";
    static constexpr const char* reference_set = "Reference set!     ";
    static constexpr const char* plots_cleared = "All Plots Cleared!";
    static constexpr const char* reference_not_set = "not set";
    // The event markers the reference button adds to a measurement run.
    static constexpr const char* reference_set_marker = "Set Reference";
    static constexpr const char* reference_reset_marker = "Reset Reference";
    // A marker's label on the plots shows its first line, cut to this many characters.
    static constexpr int marker_label_chars = 32;
    static constexpr const char* frequency_unit = "Hz";
    static constexpr const char* dissipation_scale = "e-06";

    // The sweep axis in MHz, the dissipation axis in units of 1e-06.
    static constexpr double frequency_axis_scale = 1e-6;
    static constexpr double dissipation_axis_scale = 1e6;

    // Shown on a plot whose range the user has taken over by wheel or drag; a click on it
    // (or a double click anywhere in the plot) makes it follow the data again.
    static constexpr const char* follow_mark = "\u25b6 Follow data";
    static constexpr const char* follow_tip =
        "Zoomed or moved by hand: the plot no longer follows the data.\nClick here, or "
        "double-click the plot, to follow the data again.";
    // Tool tip of Set/Reset Reference and Clear Plots while they wait for a sample.
    static constexpr const char* needs_sample_tip =
        "Available once the first averaged sample has arrived (after the warm-up)";
};
