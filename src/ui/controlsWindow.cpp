/*
 * Passes the user's clicks and edits in the control window on to the window's own members, and
 * writes run states, lists and notices back into its widgets. The widgets themselves hold the
 * choices: source(), run_choice(), marker_text() and chosen_resonance() read them afresh at each
 * call, so a caller gets what is on screen at that moment. Several methods write the same widgets,
 * and the last call wins: enable_for() must run before show_overtone_choice(), which reads the
 * Start button's state and then narrows what enable_for() allowed.
 */
#include "ui/appWindows.h"

#include "common/constants.h"
#include "ui/exportMenu.h"
#include "ui/plotTexts.h"
#include "ui/popUp.h"
#include "ui/statusDisplay.h"
#include "ui/temperatureCalibrationGuide.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

// The control window's members (the class is declared with the other windows).

ControlsWindow::ControlsWindow(QWidget* parent) : QMainWindow(parent) {
    // Creates the widgets, so it comes before the connects below, which use their pointers.
    ui1.setupUi(this);
    ExportMenu::add_to(*this);
    TemperatureCalibrationGuide::add_to(*this);
    Ui_Controls& ui = ui1;
    connect(ui.pButton_Start, &QPushButton::clicked, this, &ControlsWindow::start_requested);
    connect(ui.pButton_Stop, &QPushButton::clicked, this, &ControlsWindow::stop_requested);
    connect(ui.pButton_Clear, &QPushButton::clicked, this, &ControlsWindow::clear_requested);
    connect(ui.pButton_Reference, &QPushButton::clicked, this,
            &ControlsWindow::reference_requested);
    connect(ui.pButton_Physics, &QPushButton::clicked, this, &ControlsWindow::constants_requested);
    connect(ui.pButton_Marker, &QPushButton::clicked, this, &ControlsWindow::marker_requested);
    // Return in the marker field does the same as the marker button; enable_for() enables and
    // disables the two together.
    connect(ui.lEdit_Marker, &QLineEdit::returnPressed, this, &ControlsWindow::marker_requested);
    // QOverload names the int form of the signal, since it may be overloaded. It also fires when
    // code changes the value, not just the user.
    connect(ui.sBox_Samples, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ControlsWindow::samples_changed);
    connect(ui.cBox_Source, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ControlsWindow::source_changed);
    connect(ui.pButton_Overtones, &QPushButton::clicked, this,
            &ControlsWindow::overtones_requested);
    for (QLabel* link : {ui.lg, ui.lmail, ui.l4})
        connect(link, &QLabel::linkActivated, this, &ControlsWindow::link_opened);
}

// The index is cast without a lookup, so the entries of the source box must stand in the order of
// SourceType's values.
SourceType ControlsWindow::source() const {
    return static_cast<SourceType>(ui1.cBox_Source->currentIndex());
}

// A copy of the choices at the time of the call; later edits do not reach it. The braces fill
// RunChoice by position, so their order must follow its members. A box without a selection gives
// an empty string.
ControlsWindow::RunChoice ControlsWindow::run_choice() const {
    return {ui1.cBox_Port->currentText().toStdString(), ui1.cBox_Speed->currentText().toStdString(),
            ui1.sBox_Samples->value(), ui1.chBox_export->isChecked()};
}

// The entries in the box's order, as the last show_lists() filled them.
std::vector<std::string> ControlsWindow::resonances() const {
    std::vector<std::string> entries;
    for (int i = 0; i < ui1.cBox_Speed->count(); ++i)
        entries.push_back(ui1.cBox_Speed->itemText(i).toStdString());
    return entries;
}

void ControlsWindow::show_infobar(const QString& text) {
    ui1.infobar->setText(text);
}

void ControlsWindow::show_status(const StatusView& status) {
    // Setting a style sheet polishes the widget again and lays its window out anew, even
    // when the sheet is the one it has: at every tick that was a good part of its cost.
    const QString style = QString::fromStdString(status.style);
    if (ui1.infostatus->styleSheet() != style) ui1.infostatus->setStyleSheet(style);
    ui1.infostatus->setText(QString::fromStdString(status.infostatus));
    ui1.infobar->setText(QString::fromStdString(status.infobar));
    // QProgressBar ignores a value outside its range and keeps the one it has.
    ui1.progressBar->setValue(status.progress);
}

// Leaves the progress bar as it was. The style sheet is set without the comparison show_status()
// makes, so each call costs a new layout.
void ControlsWindow::show_state(const std::string& style, const QString& status,
                                const QString& infobar) {
    ui1.infostatus->setStyleSheet(QString::fromStdString(style));
    ui1.infostatus->setText(status);
    ui1.infobar->setText(infobar);
}

// enable_for() sets these two buttons as well, so the later of the two calls decides whether they
// can be pressed.
void ControlsWindow::enable_plot_buttons(bool on) {
    for (QPushButton* button : {ui1.pButton_Reference, ui1.pButton_Clear}) {
        if (button->isEnabled() == on) continue;
        button->setEnabled(on);
        // Qt shows tool tips on disabled buttons too, so the text can say why the button is off.
        button->setToolTip(on ? QString() : QString::fromUtf8(PlotTexts::needs_sample_tip));
    }
}

// Start and Stop get opposite states from one flag, so this method never leaves both enabled.
// Marking is a separate flag and does not follow from idle.
void ControlsWindow::enable_for(bool idle, bool marking) {
    Ui_Controls& ui = ui1;
    // The casts give the braced list a single element type, which the compiler could not deduce
    // from pointers to different widget classes.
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
    // An unset _running counts as no run. The answer only picks the wording of the question; the
    // steps after it are the same.
    const bool running = _running && _running();
    if (PopUp::question(this, Constants::app_title, running ? quit_during_run : quit_question)) {
        QApplication::quit();
        event->accept();
    } else {
        // An ignored close event keeps the window open, and the event loop goes on.
        event->ignore();
    }
}

// Refills both boxes and then settles the selected resonance. `kept` matters only for sources
// other than serial, which always starts from the last entry.
void ControlsWindow::show_lists(const std::vector<std::string>& ports,
                                const std::vector<std::string>& resonances,
                                const std::optional<std::string>& kept) {
    ui1.cBox_Port->clear();
    ui1.cBox_Speed->clear();
    for (const auto& port : ports) ui1.cBox_Port->addItem(QString::fromStdString(port));
    for (const auto& resonance : resonances)
        ui1.cBox_Speed->addItem(QString::fromStdString(resonance));
    // With three resonances the index is 3 - 1 = 2, the last one; with none it is -1, which Qt
    // takes as no selection.
    if (source() == SourceType::serial) {
        // Highest resonance first: the last entry is the fundamental.
        ui1.cBox_Speed->setCurrentIndex(ui1.cBox_Speed->count() - 1);
    } else if (kept) {
        // findText() gives -1 when the new list lacks the kept text. The box then stays on its
        // first entry, which Qt selects when an empty box is filled.
        const int at = ui1.cBox_Speed->findText(QString::fromStdString(*kept));
        if (at >= 0) ui1.cBox_Speed->setCurrentIndex(at);
    }
}

// Gives nullopt when nothing is selected, as with an empty list. To keep a choice over a refill,
// read it before show_lists(), whose clear() drops the selection.
std::optional<std::string> ControlsWindow::chosen_resonance() const {
    if (ui1.cBox_Speed->currentIndex() < 0) return std::nullopt;
    return ui1.cBox_Speed->currentText().toStdString();
}

// The notice is recognised by its text, so that another message shown in the meantime is not
// overwritten by the default one.
void ControlsWindow::show_no_calibration(bool missing, const std::optional<std::string>& damage) {
    QLabel* infobar = ui1.infobar;
    const QString notice = QString::fromStdString(StatusDisplay::no_calibration_infobar());
    if (missing)
        infobar->setText(QString::fromStdString(StatusDisplay::no_calibration_infobar(damage)));
    else if (infobar->text() == notice)
        infobar->setText(UiTexts::infobar);
}

void ControlsWindow::show_overtone_choice(const QString& text, bool offered, bool several) {
    Ui_Controls& ui = ui1;
    // The Start button stands for the idle state here, so enable_for() must have set it for the
    // current state first.
    const bool idle = ui.pButton_Start->isEnabled();
    ui.pButton_Overtones->setText(text);
    ui.pButton_Overtones->setEnabled(idle && offered);
    // The button may show its text cut: the tool tip names the overtones in full.
    ui.pButton_Overtones->setToolTip(
        !offered  ? "Several overtones need a calibration and the measurement mode"
        : several ? text + "\nMeasure several overtones of the calibration at once"
                  : "Measure several overtones of the calibration at once");
    // enable_for() enables this box whenever idle; several chosen overtones take precedence, so
    // this must come after it.
    ui.cBox_Speed->setEnabled(idle && !several);
    ui.cBox_Speed->setToolTip(several ? "Several overtones are chosen: the button beside "
                                        "tracks them, or goes back to one resonance"
                                      : QString());
}
