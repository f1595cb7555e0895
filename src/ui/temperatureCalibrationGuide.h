#pragma once
#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QMainWindow;
class QPushButton;
class QTimer;
class Worker;

// File → Temperature calibration… of the control window: a guide through the bare crystal's
// temperature calibration made in the windows. The user measures the bare crystal in air
// (several overtones, START) while changing its temperature; the guide follows the run's
// combined rows once a second, shows the temperature span they have covered, and once it is
// at least TemperatureCalibration::min_span_k offers "Fit and store", which fits the run's
// combined log and stores the calibration where the command line's
// (--temperature-calibration) goes: the same file, the same console lines. Reads only the
// Worker; never starts or stops a run. Main thread only.
class TemperatureCalibrationGuide : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* action_name = "action_TemperatureCalibration";
    static constexpr const char* title = "Temperature calibration";
    static constexpr const char* fit_text = "Fit and store";

    // The menu entry, part of the window's layout from its construction (after File →
    // Export…).
    static void add_to(QMainWindow& window);
    // What it does: opens the guide (one at a time) over `worker`, the windows' Worker of the
    // latest START, which outlives the window.
    static void serve(QMainWindow& window, const std::unique_ptr<Worker>& worker);

    TemperatureCalibrationGuide(const std::unique_ptr<Worker>& worker, QWidget* parent);

    // Reads the run now (its timer does so every second).
    void follow();

    QPushButton* fit_button() const { return _fit; }
    QLabel* progress() const { return _progress; }
    QLabel* outcome() const { return _outcome; }

  private:
    void _store();

    const std::unique_ptr<Worker>& _worker;
    QLabel* _progress = nullptr;
    QLabel* _outcome = nullptr;
    QPushButton* _fit = nullptr;
    QTimer* _timer = nullptr;
    // The combined log followed, and what its rows have shown so far.
    std::optional<std::string> _log;
    std::optional<std::int64_t> _last_row;
    long _rows = 0;
    double _min_c = 0.0, _max_c = 0.0;
};
