#include "ui/appWindows.h"

#include "common/constants.h"
#include "ui/exportMenu.h"
#include "ui/plotTexts.h"
#include "ui/popUp.h"
#include "ui/statusDisplay.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

ControlsWindow::ControlsWindow(QWidget* parent) : QMainWindow(parent) {
    ui1.setupUi(this);
    ExportMenu::add_to(*this);
    Ui_Controls& ui = ui1;
    connect(ui.pButton_Start, &QPushButton::clicked, this, &ControlsWindow::start_requested);
    connect(ui.pButton_Stop, &QPushButton::clicked, this, &ControlsWindow::stop_requested);
    connect(ui.pButton_Clear, &QPushButton::clicked, this, &ControlsWindow::clear_requested);
    connect(ui.pButton_Reference, &QPushButton::clicked, this,
            &ControlsWindow::reference_requested);
    connect(ui.pButton_Physics, &QPushButton::clicked, this, &ControlsWindow::constants_requested);
    connect(ui.pButton_Marker, &QPushButton::clicked, this, &ControlsWindow::marker_requested);
    connect(ui.lEdit_Marker, &QLineEdit::returnPressed, this, &ControlsWindow::marker_requested);
    connect(ui.sBox_Samples, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ControlsWindow::samples_changed);
    connect(ui.cBox_Source, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ControlsWindow::source_changed);
    connect(ui.pButton_Overtones, &QPushButton::clicked, this,
            &ControlsWindow::overtones_requested);
    for (QLabel* link : {ui.lg, ui.lmail, ui.l4})
        connect(link, &QLabel::linkActivated, this, &ControlsWindow::link_opened);
}

SourceType ControlsWindow::source() const {
    return static_cast<SourceType>(ui1.cBox_Source->currentIndex());
}

void ControlsWindow::show_status(const StatusView& status) {
    // Setting a style sheet polishes the widget again and lays its window out anew, even
    // when the sheet is the one it has: at every tick that was a good part of its cost.
    const QString style = QString::fromStdString(status.style);
    if (ui1.infostatus->styleSheet() != style) ui1.infostatus->setStyleSheet(style);
    ui1.infostatus->setText(QString::fromStdString(status.infostatus));
    ui1.infobar->setText(QString::fromStdString(status.infobar));
    ui1.progressBar->setValue(status.progress);
}

void ControlsWindow::show_state(const std::string& style, const QString& status,
                                const QString& infobar) {
    ui1.infostatus->setStyleSheet(QString::fromStdString(style));
    ui1.infostatus->setText(status);
    ui1.infobar->setText(infobar);
}

void ControlsWindow::enable_plot_buttons(bool on) {
    for (QPushButton* button : {ui1.pButton_Reference, ui1.pButton_Clear}) {
        if (button->isEnabled() == on) continue;
        button->setEnabled(on);
        button->setToolTip(on ? QString() : QString::fromUtf8(PlotTexts::needs_sample_tip));
    }
}

void ControlsWindow::enable_for(bool idle, bool marking) {
    Ui_Controls& ui = ui1;
    for (QWidget* idle_control :
         {static_cast<QWidget*>(ui.cBox_Port), static_cast<QWidget*>(ui.cBox_Speed),
          static_cast<QWidget*>(ui.pButton_Start), static_cast<QWidget*>(ui.chBox_export),
          static_cast<QWidget*>(ui.cBox_Source)})
        idle_control->setEnabled(idle);
    for (QWidget* run_control :
         {static_cast<QWidget*>(ui.pButton_Stop), static_cast<QWidget*>(ui.sBox_Samples),
          static_cast<QWidget*>(ui.pButton_Clear), static_cast<QWidget*>(ui.pButton_Reference)})
        run_control->setEnabled(!idle);
    ui.lEdit_Marker->setEnabled(marking);
    ui.pButton_Marker->setEnabled(marking);
}

QString ControlsWindow::marker_text() const {
    return ui1.lEdit_Marker->text();
}

void ControlsWindow::clear_marker() {
    ui1.lEdit_Marker->clear();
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
    event->ignore();
}
