#pragma once
#include "analysis/baselineStability.h"

#include <QGroupBox>

#include <string>

class QCheckBox;
class QSpinBox;

// The choices of a run about its baseline: the window over which each harmonic's drift and
// noise are judged (whole minutes), the reference set by itself once every harmonic has been
// stable for some minutes (a check box and the minutes), the baseline's drift lines taken
// off the shifts after the reference (a check box), and the temperature taken out of the
// combined log's rows with the crystal's temperature calibration (a check box; whether the
// crystal has one is asked at START).
class StabilityChoice : public QGroupBox {
    Q_OBJECT
  public:
    StabilityChoice(const StabilitySettings& current, bool temperature_compensation,
                    QWidget* parent = nullptr);

    // `base` with these choices.
    StabilitySettings settings(StabilitySettings base) const;
    bool temperature_compensation() const;
    // What START says when the compensation is chosen and the crystal has no usable
    // temperature calibration (`why`).
    static std::string refusal_text(const std::string& why);

    static constexpr int default_minutes = 2;
    static constexpr int max_window_minutes = 240;
    static constexpr int max_stable_minutes = 120;
    static constexpr const char* compensation_text = "Take the temperature out (calibration)";
    QSpinBox* window_minutes() const { return _window; }
    QCheckBox* stable_reference() const { return _reference; }
    QSpinBox* minutes() const { return _minutes; }
    QCheckBox* drift_correction() const { return _correction; }
    QCheckBox* compensation() const { return _compensation; }

  private:
    QSpinBox* _window = nullptr;
    QCheckBox* _reference = nullptr;
    QSpinBox* _minutes = nullptr;
    QCheckBox* _correction = nullptr;
    QCheckBox* _compensation = nullptr;
};
