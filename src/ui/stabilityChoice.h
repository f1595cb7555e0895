#pragma once
#include "analysis/baselineStability.h"

#include <QGroupBox>

class QCheckBox;
class QSpinBox;

// The choices of a run about its baseline: the reference set by itself once every harmonic
// has been stable for some minutes (a check box and the minutes), and the baseline's drift
// line taken off the shifts after the reference (a check box). The window of the judgement
// stays the settings' (10 minutes unless a headless run gives another).
class StabilityChoice : public QGroupBox {
    Q_OBJECT
  public:
    explicit StabilityChoice(const StabilitySettings& current, QWidget* parent = nullptr);

    // `base` with these choices.
    StabilitySettings settings(StabilitySettings base) const;

    static constexpr int default_minutes = 2;
    QCheckBox* stable_reference() const { return _reference; }
    QSpinBox* minutes() const { return _minutes; }
    QCheckBox* drift_correction() const { return _correction; }

  private:
    QCheckBox* _reference = nullptr;
    QSpinBox* _minutes = nullptr;
    QCheckBox* _correction = nullptr;
};
