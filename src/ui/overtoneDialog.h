#pragma once
#include "ui/overtoneChoice.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QPushButton;
class QSpinBox;
class StabilityChoice;

// The choice of several overtones: a check box per calibrated resonance (harmonic number
// and peak frequency), the sweeps in each mean, and three ways out: "Track several" (at
// least two ticked), "Single resonance" (back to the resonance list, the ticks kept for
// next time) and Cancel.
class OvertoneDialog : public QDialog {
    Q_OBJECT
  public:
    OvertoneDialog(const std::vector<OvertoneChoice::Resonance>& offered,
                   const OvertoneChoice& current, QWidget* parent = nullptr);

    // What the user chose; meaningful once the dialog was accepted.
    OvertoneChoice choice() const { return _choice; }

    static constexpr const char* title = "Several overtones";
    static constexpr const char* track_text = "Track several";
    static constexpr const char* single_text = "Single resonance";
    static constexpr const char* average_text = "Average over N sweeps";

    // The parts, for tests.
    const std::vector<QCheckBox*>& boxes() const { return _boxes; }
    QSpinBox* average() const { return _average; }
    QPushButton* track_button() const { return _track; }
    QPushButton* single_button() const { return _single; }
    StabilityChoice* stability() const { return _stability; }

  private:
    void _finish(bool several);
    void _enable_track();

    std::vector<OvertoneChoice::Resonance> _offered;
    std::vector<QCheckBox*> _boxes;
    QSpinBox* _average = nullptr;
    StabilityChoice* _stability = nullptr;
    QPushButton* _track = nullptr;
    QPushButton* _single = nullptr;
    OvertoneChoice _choice;
};
