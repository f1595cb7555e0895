#include "ui/stabilityChoice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSpinBox>

#include <cmath>

StabilityChoice::StabilityChoice(const StabilitySettings& current, QWidget* parent)
    : QGroupBox("Baseline", parent) {
    setObjectName("StabilityChoice");
    auto* grid = new QGridLayout(this);
    _reference = new QCheckBox("Set the reference by itself once stable for", this);
    _reference->setObjectName("chBox_StableReference");
    _reference->setToolTip(
        "Every overtone's drift and noise within the limits of the medium "
        "for this long, over a window of 10 minutes");
    _reference->setChecked(current.auto_reference_s.has_value());
    _minutes = new QSpinBox(this);
    _minutes->setObjectName("sBox_StableMinutes");
    _minutes->setRange(0, 120);
    _minutes->setSuffix(" min");
    _minutes->setValue(current.auto_reference_s
                           ? static_cast<int>(std::lround(*current.auto_reference_s / 60.0))
                           : default_minutes);
    _correction = new QCheckBox("Subtract the baseline's drift after the reference", this);
    _correction->setObjectName("chBox_DriftCorrection");
    _correction->setChecked(current.drift_correction);
    grid->addWidget(_reference, 0, 0);
    grid->addWidget(_minutes, 0, 1);
    grid->addWidget(_correction, 1, 0, 1, 2);
}

StabilitySettings StabilityChoice::settings(StabilitySettings base) const {
    base.auto_reference_s.reset();
    if (_reference->isChecked()) base.auto_reference_s = _minutes->value() * 60.0;
    base.drift_correction = _correction->isChecked();
    return base;
}
