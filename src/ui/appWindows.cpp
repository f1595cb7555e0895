/*
 * Two windows that pass on a widget's signal as their own and refuse to close.
 */
#include "ui/appWindows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

PlotsWindow::PlotsWindow(QWidget* parent) : QMainWindow(parent) {
    // Must come first: it creates the label connected below.
    ui2.setupUi(this);
    connect(ui2.label, &QLabel::linkActivated, this, &PlotsWindow::link_opened);
}

void PlotsWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

InfoWindow::InfoWindow(QWidget* parent) : QMainWindow(parent) {
    ui3.setupUi(this);
    connect(ui3.pButton_Download, &QPushButton::clicked, this, &InfoWindow::download_requested);
}

void InfoWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event leaves the window open.
    event->ignore();
}
