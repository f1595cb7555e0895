#include "ui/appWindows.h"

#include "common/constants.h"
#include "ui/exportMenu.h"
#include "ui/popUp.h"
#include "ui/temperatureCalibrationGuide.h"

#include <QApplication>
#include <QCloseEvent>

ControlsWindow::ControlsWindow(QWidget* parent) : QMainWindow(parent) {
    ui1.setupUi(this);
    ExportMenu::add_to(*this);
    TemperatureCalibrationGuide::add_to(*this);
}

// Quitting ends the event loop; the controller is closed afterwards by the entry point,
// which stops a run that is still going.
void ControlsWindow::closeEvent(QCloseEvent* event) {
    const bool running = _running && _running();
    if (PopUp::question(this, Constants::app_title, running ? quit_during_run : quit_question)) {
        QApplication::quit();
        event->accept();
    } else {
        event->ignore();
    }
}

PlotsWindow::PlotsWindow(QWidget* parent) : QMainWindow(parent) {
    ui2.setupUi(this);
}

void PlotsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

InfoWindow::InfoWindow(QWidget* parent) : QMainWindow(parent) {
    ui3.setupUi(this);
}

void InfoWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}
