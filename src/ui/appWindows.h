#pragma once
#include "ui/mainWindow_ui.h"

#include <QMainWindow>

class QCloseEvent;

// The three top-level windows. Each builds its layout on construction; the layout stays
// reachable so that the controller can reach every widget.

// Setup/Control window: closing it is how the user quits, so it asks first.
class ControlsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ControlsWindow(QWidget* parent = nullptr);
    Ui_Controls ui1;

  protected:
    void closeEvent(QCloseEvent* event) override;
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
