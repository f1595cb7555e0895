#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one tick writes into the status widgets: the style sheet of the status label, the
// full rich texts of the labels (captions included) and the progress bar value.
struct StatusView {
    std::string style;       // infostatus style sheet
    std::string l6a;         // temperature
    std::string l6;          // dissipation
    std::string l7;          // resonance frequency
    std::string infostatus;  // status word
    std::string infobar;
    int progress = 0;
};

// The decisions of the status display, over plain values of the run's view, so that
// they hold without a window or a run.
class StatusDisplay {
  public:
    static constexpr const char* style_yellow =
        "background: #ffff00; padding: 1px; border: 1px solid #cccccc";
    static constexpr const char* style_red =
        "background: #ff0000; padding: 1px; border: 1px solid #cccccc";
    static constexpr const char* style_green =
        "background: #00ff72; padding: 1px; border: 1px solid #cccccc";
    // STOP puts the status label back to the standby style (the field-label style) and this text.
    static constexpr const char* stopped_status =
        "<font color=#000000 > Program Status Stanby</font>";

    struct MeasurementInput {
        double frequency;  // newest entries of the three histories (NaN when none)
        double dissipation;
        double temperature;
        std::int64_t left_flag;  // cut-off flags of the latest sweep
        std::int64_t right_flag;
        std::int64_t sweep_index;
        bool reference_on;
        double reference_frequency;
        double reference_dissipation;
        int completed;  // progress base value of the previous tick
        // Why a data file of the run could not be written, once one could not: the
        // information bar says so in red whatever else it would say.
        std::string write_failure = {};
    };
    struct MeasurementStatus {
        StatusView view;
        int completed;
    };
    static MeasurementStatus measurement(const MeasurementInput& in);

    enum class Outcome { pending, success, warning };
    struct CalibrationInput {
        std::int64_t error_flag;
        std::int64_t section_index;
        double first;  // newest entries of the outcome pair (NaN until it has arrived)
        double second;
        int completed;
        std::string failure = {};  // why a section failed, once known (shown escaped)
        // The crystal type chosen and the peaks the run found (none when it did not say):
        // a failed peak detection then says what was found instead of the general text.
        std::string crystal = {};
        std::optional<std::vector<double>> peaks = std::nullopt;
    };
    struct CalibrationStatus {
        StatusView view;
        int completed;
        Outcome outcome;  // anything but pending ends the run
    };
    static CalibrationStatus calibration(const CalibrationInput& in);

    // "<font color=#0000ff> Infobar </font><font color={colour}>{text}</font>"
    static std::string infobar(const std::string& colour, const std::string& text);

    // Information bar while the measurement list is empty: measurement can't run. With
    // `damage` (why the peak-frequency file cannot be read) it says the file is damaged.
    static std::string no_calibration_infobar(const std::optional<std::string>& damage = {});
    // The warning dialog of START while the measurement list is empty.
    static std::string no_calibration_dialog(const std::optional<std::string>& damage = {});
    // A peak detection that did not fit the crystal type, in words: "3 peaks expected for
    // @10MHz_QCM, 1 found at 4995000 Hz: check the quartz sensor type".
    static std::string peaks_text(const std::string& crystal, const std::vector<double>& peaks);

    // A run that ended without STOP (the device went away, a file failed): the status
    // label turns red and the information bar gives the reason, escaped for rich text.
    static std::string run_ended_status();
    static std::string run_ended_infobar(const std::optional<std::string>& reason);

    // "Data not saved: <reason>" in red, the reason escaped for rich text.
    static std::string write_failure_infobar(const std::string& reason);

    // Value texts of the monitoring case.
    static std::string frequency_text(double hz);
    static std::string dissipation_text(double dissipation);
    static std::string temperature_text(double celsius);
};
