#pragma once
#include "ui/mainWindow_ui.h"

#include <QMainWindow>

#include <functional>

class QCloseEvent;

// The three top-level windows. Each builds its layout on construction; the layout stays
// reachable so that the controller can reach every widget.

// Setup/Control window: closing it is how the user quits, so it asks first, with No as
// the default answer, and says so when quitting would stop a run.
class ControlsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ControlsWindow(QWidget* parent = nullptr);
    Ui_Controls ui1;

    static constexpr const char* quit_question =
        "Are you sure you want to quit Lunaro application now?";
    static constexpr const char* quit_during_run =
        "A run is in progress: quitting stops it.\n"
        "Are you sure you want to quit Lunaro application now?";
    // Tells whether a run is going at the moment of the question (none when unset).
    void set_run_query(std::function<bool()> running) { _running = std::move(running); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<bool()> _running;
};

// Real-Time Plot window: stays open as long as the program runs.
class PlotsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit PlotsWindow(QWidget* parent = nullptr);
    Ui_Plots ui2;

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// Information window: stays open as long as the program runs.
class InfoWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit InfoWindow(QWidget* parent = nullptr);
    Ui_Info ui3;

  protected:
    void closeEvent(QCloseEvent* event) override;
};
