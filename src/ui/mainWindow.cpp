#include "ui/mainWindow.h"

#include "common/console.h"
#include "common/logger.h"
#include "core/worker.h"
#include "ui/exportMenu.h"
#include "ui/fingerprintPlot.h"
#include "ui/plotExport.h"
#include "ui/plotPanels.h"
#include "ui/popUp.h"
#include "ui/setupInformation.h"
#include "ui/stabilityPanel.h"
#include "ui/statusDisplay.h"
#include "ui/windowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <cmath>
#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <io.h>
#define LUNARO_ISATTY(stream) _isatty(_fileno(stream))
#else
#include <unistd.h>
#define LUNARO_ISATTY(stream) isatty(fileno(stream))
#endif

namespace {

// Clears the console window with the terminal's own sequence instead of running a shell
// command; output that goes to a file or a pipe is left alone.
void clear_console() {
    if (LUNARO_ISATTY(stdout)) Console::raw("\033[H\033[2J");
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

MainWindow::MainWindow(RunContext context, int samples) : _context(std::move(context)) {
    // The windows are members, created in the order control, plot, information.
    ControlsWin.set_run_query([this] { return run_active(); });

    // Never started: it answers the source queries and the sample-size hook until START.
    _worker = std::make_unique<Worker>(_context);

    for (const char* source : Constants::app_sources) ControlsWin.ui1.cBox_Source->addItem(source);
    _configure_plot();
    _configure_timers();
    _configure_signals();
    _source_changed();
    ControlsWin.ui1.cBox_Source->setCurrentIndex(static_cast<int>(SourceType::serial));
    // A change from the spin box's initial 500 gives the start-up Worker its buffers.
    ControlsWin.ui1.sBox_Samples->setValue(samples);
    _enable_ui(true);
    // Every plot saves itself as a figure; File → Export… writes the latest run's table.
    for (QCustomPlot* plot : PlotsWin.findChildren<QCustomPlot*>()) PlotExport::offer_on(plot);
    ExportMenu::serve(ControlsWin, _worker);
    // Placed once filled, at the sizes their content asks for, and before they are shown:
    // only then does the desktop take the position as that of the frame.
    _place_windows();
    ControlsWin.show();
    PlotsWin.show();
    InfoWin.show();
    get_web_info();
}

MainWindow::~MainWindow() = default;

// The fixed places where the screen has room for them, otherwise places inside the
// screen's free area; the windows never cover one another.
void MainWindow::_place_windows() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // Each window needs at least the room its rows take in the font it has.
    const auto wanted = [](const QWidget& window) {
        return WindowPlacement::Wanted{window.size(),
                                       window.minimumSize().expandedTo(window.minimumSizeHint())};
    };
    const WindowPlacement::Places places =
        WindowPlacement::place(available, wanted(ControlsWin), wanted(PlotsWin), wanted(InfoWin));
    // A window's position is its frame's; its size is that of its content.
    for (auto [window, frame] : {std::pair<QWidget*, QRect>{&ControlsWin, places.controls},
                                 {&PlotsWin, places.plots},
                                 {&InfoWin, places.info}}) {
        const QSize content = WindowPlacement::content_size(frame);
        // A screen too short for the plot window's minimum height beside the control window
        // gives it less: the window may then be as short as it was placed.
        if (content.height() < window->minimumHeight()) window->setMinimumHeight(content.height());
        window->move(frame.topLeft());
        window->resize(content);
    }
}

void MainWindow::_configure_timers() {
    _timer_plot.setSingleShot(false);
    // Connected here, once: every START only restarts the timer.
    connect(&_timer_plot, &QTimer::timeout, this, &MainWindow::_update_plot);
}

void MainWindow::_configure_signals() {
    Ui_Controls& ui = ControlsWin.ui1;
    connect(ui.pButton_Start, &QPushButton::clicked, this, &MainWindow::start);
    connect(ui.pButton_Stop, &QPushButton::clicked, this, &MainWindow::stop);
    connect(ui.pButton_Clear, &QPushButton::clicked, this, &MainWindow::clear);
    connect(ui.pButton_Reference, &QPushButton::clicked, this, &MainWindow::reference);
    connect(ui.pButton_Physics, &QPushButton::clicked, this, &MainWindow::edit_physics);
    connect(ui.pButton_Marker, &QPushButton::clicked, this, &MainWindow::add_marker);
    connect(ui.lEdit_Marker, &QLineEdit::returnPressed, this, &MainWindow::add_marker);
    connect(ui.sBox_Samples, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &MainWindow::_update_sample_size);
    connect(ui.cBox_Source, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::_source_changed);
    connect(ui.pButton_Overtones, &QPushButton::clicked, this, &MainWindow::_choose_overtones);
    connect(InfoWin.ui3.pButton_Download, &QPushButton::clicked, this, &MainWindow::start_download);
    for (QLabel* link : {ui.lg, ui.lmail, ui.l4, PlotsWin.ui2.label})
        connect(link, &QLabel::linkActivated, this, &MainWindow::_open_link);
}

SourceType MainWindow::_get_source() const {
    return static_cast<SourceType>(ControlsWin.ui1.cBox_Source->currentIndex());
}

// The measurement list comes from the peak-frequency file, which is missing until the
// first calibration and may be unreadable: both leave the list empty.
std::optional<std::vector<std::string>> MainWindow::_resonance_choices(SourceType source) {
    try {
        return Worker::get_source_speeds(source);
    } catch (const std::exception& e) {
        Logger::report_warning(std::string("Warning: unable to read the resonance list: ") +
                               e.what());
        return std::nullopt;
    }
}

void MainWindow::_source_changed() {
    Ui_Controls& ui = ControlsWin.ui1;
    const SourceType source = _get_source();
    const int index = ui.cBox_Source->currentIndex();
    if (index >= 0 && index < static_cast<int>(Constants::app_sources.size()))
        Logger::report_info(std::string("Scanning the source: ") + Constants::app_sources[index]);

    // The crystal type chosen in calibration mode is the user's until they choose another:
    // leaving the mode and coming back shows it again.
    if (_lists_source == SourceType::calibration && ui.cBox_Speed->currentIndex() >= 0)
        _crystal_type = ui.cBox_Speed->currentText().toStdString();
    _lists_source = source;
    ui.cBox_Port->clear();
    ui.cBox_Speed->clear();
    if (const auto ports = Worker::get_source_ports(_context, source))
        for (const auto& port : *ports) ui.cBox_Port->addItem(q(port));
    if (const auto speeds = _resonance_choices(source))
        for (const auto& speed : *speeds) ui.cBox_Speed->addItem(q(speed));

    if (source == SourceType::serial) {
        // Highest resonance first: the last entry is the fundamental.
        ui.cBox_Speed->setCurrentIndex(ui.cBox_Speed->count() - 1);
        _show_no_calibration(ui.cBox_Speed->count() == 0);
    } else if (source == SourceType::calibration && _crystal_type) {
        const int kept = ui.cBox_Speed->findText(q(*_crystal_type));
        if (kept >= 0) ui.cBox_Speed->setCurrentIndex(kept);
    }
    _show_overtone_choice();
}

// Shown while the measurement list is empty; cleared once a calibration has filled it,
// leaving any other information-bar text (a calibration outcome) in place.
void MainWindow::_show_no_calibration(bool missing) {
    QLabel* infobar = ControlsWin.ui1.infobar;
    const QString notice = q(StatusDisplay::no_calibration_infobar());
    if (missing)
        infobar->setText(q(StatusDisplay::no_calibration_infobar(Worker::peak_file_damage())));
    else if (infobar->text() == notice)
        infobar->setText(UiTexts::infobar);
}

bool MainWindow::_refuse_start_without_calibration() {
    if (_get_source() != SourceType::serial || ControlsWin.ui1.cBox_Speed->count() > 0)
        return false;
    const auto damage = Worker::peak_file_damage();
    Logger::report_warning(damage
                               ? "Warning: damaged calibration file, please run a calibration "
                                 "again: " +
                                     *damage
                               : "Warning: no calibration found, please run a calibration first");
    PopUp::warning(&ControlsWin, Constants::app_title,
                   q(StatusDisplay::no_calibration_dialog(damage)));
    return true;
}

void MainWindow::start() {
    Ui_Controls& ui = ControlsWin.ui1;
    clear_console();
    Logger::report_info("Clicked START");
    if (_refuse_start_without_calibration()) return;

    const SourceType source = _get_source();
    const QString port = ui.cBox_Port->currentText();
    _worker = std::make_unique<Worker>(
        _context, port.toStdString(), ui.cBox_Speed->currentText().toStdString(),
        ui.sBox_Samples->value(), source, ui.chBox_export->isChecked());
    if (source == SourceType::serial && !_track_overtones()) return;
    if (!_worker->start()) {
        _refuse_start(port);
        return;
    }
    _reference = PlotReference{};
    _completed = 0;
    _show_film(std::nan(""), std::nan(""));
    _fill_setup_information(source);
    // The previous run's marker lines go with its curves; this run's START is drawn.
    _start_overtone_plots();
    _markers_drawn = 0;
    _draw_new_markers();

    _timer_plot.start(Constants::plot_update_ms);
    _enable_ui(false);
    ui.sBox_Samples->setEnabled(false);
    // Calibration has no samples to refer to or clear; a measurement has none until its
    // warm-up has ended.
    _enable_plot_buttons(false);
}

// The Worker has already printed why. A run that could not even be set up (an unreadable
// calibration file) is named as such rather than blamed on the port.
void MainWindow::_refuse_start(const QString& port) {
    if (const auto failure = _worker->run_failure()) {
        PopUp::warning(&ControlsWin, Constants::app_title, q("Warning: " + *failure));
        return;
    }
    Console::line("Warning: port is not available!");
    Logger::i(Console::TAG, "Warning: port is not available");
    PopUp::warning(&ControlsWin, Constants::app_title,
                   "Warning: Selected Port [" + port + "] is not available!");
}

void MainWindow::_fill_setup_information(SourceType source) {
    SetupInformationTexts t;
    if (source == SourceType::serial) {
        const auto [name, value, step] = _worker->get_overtone();
        const auto resonances = _resonance_choices(SourceType::serial);
        t = SetupInformation::measurement(resonances ? resonances->size() : 0, name, value, step,
                                          _grid());
    } else {
        t = SetupInformation::calibration(ControlsWin.ui1.cBox_Speed->currentText().toStdString());
    }
    Ui_Info& ui = InfoWin.ui3;
    for (auto [label, text] : {std::pair{ui.info1a, &t.info1a},
                               {ui.info11, &t.info11},
                               {ui.info6, &t.info6},
                               {ui.info2, &t.info2},
                               {ui.info3, &t.info3},
                               {ui.info4, &t.info4},
                               {ui.info4a, &t.info4a},
                               {ui.info5, &t.info5},
                               {ui.info7, &t.info7}})
        label->setText(q(*text));
}

void MainWindow::stop() {
    Ui_Controls& ui = ControlsWin.ui1;
    ui.infostatus->setStyleSheet(UiTexts::field_style);
    ui.infostatus->setText(StatusDisplay::stopped_status);
    ui.infobar->setText(UiTexts::infobar);
    InfoWin.ui3.inforef1->setText(UiTexts::ref_frequency);
    InfoWin.ui3.inforef2->setText(UiTexts::ref_dissipation);
    _show_film(std::nan(""), std::nan(""));
    Console::raw("\n");
    Logger::report_info("Clicked STOP");
    _timer_plot.stop();
    _enable_ui(true);
    _worker->stop();
    // The run completes the sweep in progress and publishes what it had not yet handed
    // over: wait for it (the reply wait watches the stop flag, so this is one sweep's
    // processing at most) and store those samples, so that no measured row is lost.
    Worker::join_all_runs();
    _worker->drain();
    _draw_new_markers();
    // Rows lost during the run (or the STOP marker just now) stay said after it.
    if (const auto failure = _worker->write_failure())
        ui.infobar->setText(q(StatusDisplay::write_failure_infobar(*failure)));
}

void MainWindow::add_marker() {
    QLineEdit* field = ControlsWin.ui1.lEdit_Marker;
    if (!run_active()) return;
    const auto marker = _worker->add_marker(field->text().toStdString());
    if (!marker) return;
    Logger::report_info("Marker added: " + marker->text);
    field->clear();
    _draw_new_markers();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_worker && _worker->is_running()) {
        Logger::report_info("Window closed without stopping the capture, application will stop...");
        stop();
    }
    event->accept();
}

void MainWindow::_enable_ui(bool enabled) {
    Ui_Controls& ui = ControlsWin.ui1;
    for (QWidget* idle_control :
         {static_cast<QWidget*>(ui.cBox_Port), static_cast<QWidget*>(ui.cBox_Speed),
          static_cast<QWidget*>(ui.pButton_Start), static_cast<QWidget*>(ui.chBox_export),
          static_cast<QWidget*>(ui.cBox_Source)})
        idle_control->setEnabled(enabled);
    _show_overtone_choice();
    for (QWidget* run_control :
         {static_cast<QWidget*>(ui.pButton_Stop), static_cast<QWidget*>(ui.sBox_Samples),
          static_cast<QWidget*>(ui.pButton_Clear), static_cast<QWidget*>(ui.pButton_Reference)})
        run_control->setEnabled(!enabled);
    // Markers belong to a measurement run only.
    const bool marking = !enabled && _worker && _worker->source() == SourceType::serial;
    ui.lEdit_Marker->setEnabled(marking);
    ui.pButton_Marker->setEnabled(marking);
}

void MainWindow::_update_sample_size() {
    if (_worker) _worker->reset_buffers(ControlsWin.ui1.sBox_Samples->value());
}

std::vector<double> MainWindow::_grid() const {
    if (_worker->source() != SourceType::serial) return {};
    return _worker->get_frequency_range().value_or(std::vector<double>{});
}

void MainWindow::_update_plot() {
    const SourceType source = _get_source();
    // Sampled before draining, so that the last messages of a run that has just ended
    // are still shown before the controls return to idle.
    const bool ended = !_worker->is_running();
    _worker->drain();

    // One copy of the Worker's arrays serves the status and the plots of this tick.
    const PlotData data = PlotData::read(*_worker);
    bool outcome_arrived = false;
    if (source == SourceType::serial)
        _show_measurement_status(data);
    else if (source == SourceType::calibration)
        outcome_arrived = _show_calibration_status(data);

    if (_overtone_run()) {
        _update_overtones();
    } else {
        InfoWin.ui3.inforef1->setText(UiTexts::ref_frequency + q(_reference.frequency_text));
        InfoWin.ui3.inforef2->setText(UiTexts::ref_dissipation + q(_reference.dissipation_text));
        _update_plot_curves(data);
    }

    if (ended && !outcome_arrived) _end_run_by_itself();
}

void MainWindow::_show_measurement_status(const PlotData& data) {
    // (left cut-off flag, right cut-off flag, sweep index, USB error count)
    const auto status = _worker->get_ser_error();
    const auto shown = StatusDisplay::measurement(
        {PlotData::newest(data.d1), PlotData::newest(data.d2), PlotData::newest(data.d3), status[0],
         status[1], status[2], _reference.on, _reference.frequency, _reference.dissipation,
         _completed, _worker->write_failure().value_or("")});
    _completed = shown.completed;
    _show_status(shown.view);
    _enable_plot_buttons(_overtone_run() ? _worker->latest_combined().has_value()
                                         : PlotReference::has_newest(data.d1));
    // A flagged sweep has no trustworthy resonance: the film rows say nothing either. A run
    // of several overtones shows the film of its combined rows instead (_update_overtones).
    const bool flagged = status[0] != 0 || status[1] != 0;
    StabilityPanel::show(InfoWin.ui3.lstability, _worker->latest_combined());
    if (!_overtone_run())
        _show_film(flagged ? std::nan("") : PlotData::newest(data.d1),
                   flagged ? std::nan("") : PlotData::newest(data.d2));
}

// True when the outcome has arrived and the run has been ended.
bool MainWindow::_show_calibration_status(const PlotData& data) {
    // A calibration can't be interrupted from the window: STOP stays off at every tick.
    ControlsWin.ui1.pButton_Stop->setEnabled(false);
    // (error flag, peak flag, peak flag, section index)
    const auto status = _worker->get_ser_error();
    const auto failure = _worker->calibration_failure();
    // The crystal list is off during the run: it still shows the type calibrated for.
    const auto shown = StatusDisplay::calibration(
        {status[0], status[3], PlotData::newest(data.t3), PlotData::newest(data.d3), _completed,
         failure.value_or(""), ControlsWin.ui1.cBox_Speed->currentText().toStdString(),
         _worker->found_peaks()});
    _completed = shown.completed;
    _show_status(shown.view);
    if (shown.outcome == StatusDisplay::Outcome::pending) return false;
    if (failure) Logger::w(Console::TAG, "Calibration failed: " + *failure);
    // The outcome stays on screen until the next START.
    _timer_plot.stop();
    _enable_ui(true);
    _worker->stop();
    return true;
}

void MainWindow::_show_status(const StatusView& view) {
    Ui_Controls& controls = ControlsWin.ui1;
    Ui_Info& info = InfoWin.ui3;
    // Setting a style sheet polishes the widget again and lays its window out anew, even
    // when the sheet is the one it has: at every tick that was a good part of its cost.
    const QString style = q(view.style);
    if (controls.infostatus->styleSheet() != style) controls.infostatus->setStyleSheet(style);
    info.l6a->setText(q(view.l6a));
    info.l6->setText(q(view.l6));
    info.l7->setText(q(view.l7));
    controls.infostatus->setText(q(view.infostatus));
    controls.infobar->setText(q(view.infobar));
    controls.progressBar->setValue(view.progress);
}

// The acquisition ended without STOP (device unplugged, port or file failure): the
// controls return to idle and the reason stays on the information bar.
void MainWindow::_end_run_by_itself() {
    Ui_Controls& ui = ControlsWin.ui1;
    _timer_plot.stop();
    _enable_ui(true);
    const auto reason = _worker->run_failure();
    ui.infostatus->setStyleSheet(StatusDisplay::style_red);
    ui.infostatus->setText(q(StatusDisplay::run_ended_status()));
    ui.infobar->setText(q(StatusDisplay::run_ended_infobar(reason)));
    Logger::report_warning("Warning: acquisition stopped: " +
                           reason.value_or("the acquisition ended unexpectedly"));
}
