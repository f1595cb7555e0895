/*
 * Builds the group of baseline options from the current settings and reads the user's choice back
 * from the widgets. The widgets hold the only state: nothing is stored or applied until the caller
 * asks for settings() or temperature_compensation(). Settings count in seconds, the spin boxes in
 * whole minutes.
 */
#include "ui/stabilityChoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

StabilityChoice::StabilityChoice(const StabilitySettings& current, bool temperature_compensation,
                                 QWidget* parent)
    : QGroupBox("Baseline", parent) {
    setObjectName("StabilityChoice");
    auto* grid = new QGridLayout(this);
    auto* window_label = new QLabel("Judge drift and noise over", this);
    _window = new QSpinBox(this);
    _window->setObjectName("sBox_StabilityWindow");
    _window->setRange(1, max_window_minutes);
    _window->setSuffix(" min");
    // Rounded, then clamped: 150 s shows as 3 min and 20 s as 1 min. settings() reads back what is
    // shown, so 150 s returns as 180 s even if untouched.
    _window->setValue(
        std::clamp(static_cast<int>(std::lround(current.window_s / 60.0)), 1, max_window_minutes));
    _window->setToolTip("The sliding window of the baseline's stability verdict");
    window_label->setBuddy(_window);
    _reference = new QCheckBox("Set the reference by itself once stable for", this);
    _reference->setObjectName("chBox_StableReference");
    _reference->setToolTip(
        "Every overtone's drift and noise within the limits of the medium "
        "for this long, over the window above");
    _reference->setChecked(current.auto_reference_s.has_value());
    _minutes = new QSpinBox(this);
    _minutes->setObjectName("sBox_StableMinutes");
    // 0 is a valid choice and differs from an unticked box: it gives a duration of 0 s, not an
    // unset one.
    _minutes->setRange(0, max_stable_minutes);
    _minutes->setSuffix(" min");
    // With no duration set the default is only a proposal, which counts once the box is ticked.
    _minutes->setValue(current.auto_reference_s
                           ? static_cast<int>(std::lround(*current.auto_reference_s / 60.0))
                           : default_minutes);
    _correction = new QCheckBox("Subtract the baseline's drift after the reference", this);
    _correction->setObjectName("chBox_DriftCorrection");
    _correction->setChecked(current.drift_correction);
    _compensation = new QCheckBox(compensation_text, this);
    _compensation->setObjectName("chBox_TemperatureCompensation");
    _compensation->setToolTip(
        "From the next START: f and D of the combined log as at the middle of the bare "
        "crystal's temperature calibration (lunaro --temperature-calibration)");
    _compensation->setChecked(temperature_compensation);
    grid->addWidget(window_label, 0, 0);
    grid->addWidget(_window, 0, 1);
    grid->addWidget(_reference, 1, 0);
    grid->addWidget(_minutes, 1, 1);
    grid->addWidget(_correction, 2, 0, 1, 2);
    grid->addWidget(_compensation, 3, 0, 1, 2);
}

std::string StabilityChoice::refusal_text(const std::string& why) {
    // Quotes the check box by the same constant that labels it, so the message and the box cannot
    // drift apart.
    return "Warning: START refused, " + why +
           ".\n\nCalibrate the bare crystal over at least 1 K first (lunaro "
           "--temperature-calibration LOG), or untick \"" +
           compensation_text + "\" in Overtones\u2026";
}

bool StabilityChoice::temperature_compensation() const {
    return _compensation->isChecked();
}

// Takes base by value and overwrites just the fields that have a widget here; its other fields
// come back unchanged.
StabilitySettings StabilityChoice::settings(StabilitySettings base) const {
    base.window_s = _window->value() * 60.0;
    // Cleared first, because base may carry a duration that an unticked box must remove.
    base.auto_reference_s.reset();
    if (_reference->isChecked()) base.auto_reference_s = _minutes->value() * 60.0;
    base.drift_correction = _correction->isChecked();
    return base;
}
