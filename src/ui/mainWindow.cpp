#include "ui/mainWindow.h"

#include "common/console.h"
#include "common/logger.h"
#include "core/worker.h"
#include "ui/exportMenu.h"
#include "ui/informationDisplay.h"
#include "ui/plotExport.h"
#include "ui/popUp.h"
#include "ui/runPlots.h"
#include "ui/runStatus.h"
#include "ui/setupInformation.h"
#include "ui/statusDisplay.h"
#include "ui/temperatureCalibrationGuide.h"
#include "ui/windowPlacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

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
    _plots = std::make_unique<RunPlots>(PlotsWin.ui2);
    _information = std::make_unique<InformationDisplay>(InfoWin.ui3);
    _status = std::make_unique<RunStatus>(ControlsWin, *_information);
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
    TemperatureCalibrationGuide::serve(ControlsWin, _worker);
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
    using Role = WindowPlacement::Role;
    WindowPlacement::open_at_places(
        {{&ControlsWin, Role::controls}, {&PlotsWin, Role::plots}, {&InfoWin, Role::side}});
}

void MainWindow::_configure_timers() {
    _timer_plot.setSingleShot(false);
    // Connected here, once: every START only restarts the timer.
    connect(&_timer_plot, &QTimer::timeout, this, &MainWindow::_update_plot);
}

void MainWindow::_configure_signals() {
    const ControlsWindow* c = &ControlsWin;
    connect(c, &ControlsWindow::start_requested, this, &MainWindow::start);
    connect(c, &ControlsWindow::stop_requested, this, &MainWindow::stop);
    connect(c, &ControlsWindow::clear_requested, this, &MainWindow::clear);
    connect(c, &ControlsWindow::reference_requested, this, &MainWindow::reference);
    connect(c, &ControlsWindow::constants_requested, this, &MainWindow::edit_physics);
    connect(c, &ControlsWindow::marker_requested, this, &MainWindow::add_marker);
    connect(c, &ControlsWindow::samples_changed, this, &MainWindow::_update_sample_size);
    connect(c, &ControlsWindow::source_changed, this, &MainWindow::_source_changed);
    connect(c, &ControlsWindow::overtones_requested, this, &MainWindow::_choose_overtones);
    connect(&InfoWin, &InfoWindow::download_requested, this, &MainWindow::start_download);
    connect(c, &ControlsWindow::link_opened, this, &MainWindow::_open_link);
    connect(&PlotsWin, &PlotsWindow::link_opened, this, &MainWindow::_open_link);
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
    const SourceType source = _get_source();
    const int index = ControlsWin.ui1.cBox_Source->currentIndex();
    if (index >= 0 && index < static_cast<int>(Constants::app_sources.size()))
        Logger::report_info(std::string("Scanning the source: ") + Constants::app_sources[index]);

    // The crystal type chosen in calibration mode is the user's until they choose another:
    // leaving the mode and coming back shows it again.
    if (_lists_source == SourceType::calibration)
        if (const auto chosen = ControlsWin.chosen_resonance()) _crystal_type = chosen;
    _lists_source = source;
    const auto ports = Worker::get_source_ports(_context, source);
    const auto resonances = _resonance_choices(source);
    ControlsWin.show_lists(ports.value_or(std::vector<std::string>{}),
                           resonances.value_or(std::vector<std::string>{}),
                           source == SourceType::calibration ? _crystal_type : std::nullopt);
    if (source == SourceType::serial) {
        const bool missing = ControlsWin.resonances().empty();
        ControlsWin.show_no_calibration(missing,
                                        missing ? Worker::peak_file_damage() : std::nullopt);
    }
    _show_overtone_choice();
}

bool MainWindow::_refuse_start_without_calibration() {
    if (_get_source() != SourceType::serial || !ControlsWin.resonances().empty()) return false;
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
    clear_console();
    Logger::report_info("Clicked START");
    if (_refuse_start_without_calibration()) return;

    const SourceType source = _get_source();
    const ControlsWindow::RunChoice run = ControlsWin.run_choice();
    _worker = std::make_unique<Worker>(_context, run.port, run.resonance, run.samples, source,
                                       run.export_sweeps);
    if (source == SourceType::serial && !_track_overtones()) return;
    if (!_worker->start()) {
        _refuse_start(QString::fromStdString(run.port));
        return;
    }
    _reference = PlotReference{};
    _status->start();
    _overtone_reference_set = false;
    RunView view = _worker->view();
    _show_film(view, std::nan(""), std::nan(""));
    _show_setup(view);
    // The previous run's marker lines go with its curves; this run's START is drawn.
    _plots->start(view);
    if (_overtone_run()) _update_overtones(std::move(view));

    _timer_plot.start(Constants::plot_update_ms);
    _enable_ui(false);
    ControlsWin.ui1.sBox_Samples->setEnabled(false);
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

void MainWindow::_show_setup(const RunView& view) {
    SetupInformationTexts t;
    if (view.source == SourceType::serial) {
        const auto [name, value, step] = _worker->get_overtone();
        const auto resonances = _resonance_choices(SourceType::serial);
        const std::vector<double> none;
        t = SetupInformation::measurement(
            resonances ? resonances->size() : 0, name, value, step,
            view.resonances.empty() ? none : view.resonances.front().grid);
    } else {
        t = SetupInformation::calibration(ControlsWin.run_choice().resonance);
    }
    _information->start(view, t, _overtones.average);
}

void MainWindow::stop() {
    ControlsWin.show_state(UiTexts::field_style, StatusDisplay::stopped_status, UiTexts::infobar);
    _information->show_no_reference();
    _show_film();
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
        ControlsWin.show_infobar(q(StatusDisplay::write_failure_infobar(*failure)));
}

void MainWindow::add_marker() {
    if (!run_active()) return;
    const auto marker = _worker->add_marker(ControlsWin.marker_text().toStdString());
    if (!marker) return;
    Logger::report_info("Marker added: " + marker->text);
    ControlsWin.clear_marker();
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
    // Markers belong to a measurement run only.
    ControlsWin.enable_for(enabled, !enabled && _worker && _worker->source() == SourceType::serial);
    _show_overtone_choice();
}

void MainWindow::_update_sample_size() {
    if (_worker) _worker->reset_buffers(ControlsWin.run_choice().samples);
}

void MainWindow::_update_plot() {
    // Sampled before draining, so that the last messages of a run that has just ended
    // are still shown before the controls return to idle.
    const bool ended = !_worker->is_running();
    _worker->drain();

    // One view of the run serves the status and the plots of this tick; the plots take it
    // over last.
    RunView view = _worker->view();
    bool outcome_arrived = false;
    if (view.source == SourceType::serial)
        _show_measurement_status(view);
    else if (view.source == SourceType::calibration)
        outcome_arrived = _show_calibration_status(view);

    if (_overtone_run()) {
        _update_overtones(std::move(view));
    } else {
        _information->show_reference(_reference);
        _plots->show(std::move(view), _reference);
    }

    if (ended && !outcome_arrived) _end_run_by_itself();
}

void MainWindow::_show_measurement_status(const RunView& view) {
    _status->show_measurement(view, _reference);
    _enable_plot_buttons(_overtone_run() ? view.combined.has_value()
                                         : !std::isnan(view.newest(&ResonanceView::frequency)));
    // A flagged sweep has no trustworthy resonance: the film rows say nothing either. A run
    // of several overtones shows the film of its combined rows instead (_update_overtones).
    const MeasurementStatus status = view.measurement.value_or(MeasurementStatus{});
    const bool flagged = status.left_cut_off || status.right_cut_off;
    _information->show_stability(view);
    if (!_overtone_run())
        _show_film(view, flagged ? std::nan("") : view.newest(&ResonanceView::frequency),
                   flagged ? std::nan("") : view.newest(&ResonanceView::dissipation));
}

// True when the outcome has arrived and the run has been ended.
bool MainWindow::_show_calibration_status(const RunView& view) {
    // A calibration can't be interrupted from the window: STOP stays off at every tick.
    ControlsWin.ui1.pButton_Stop->setEnabled(false);
    // The crystal list is off during the run: it still shows the type calibrated for.
    const auto outcome =
        _status->show_calibration(view, ControlsWin.chosen_resonance().value_or(""));
    if (outcome == StatusDisplay::Outcome::pending) return false;
    if (view.calibration && view.calibration->failure)
        Logger::w(Console::TAG, "Calibration failed: " + *view.calibration->failure);
    // The outcome stays on screen until the next START.
    _timer_plot.stop();
    _enable_ui(true);
    _worker->stop();
    return true;
}

void MainWindow::_show_film(const RunView& view, double frequency, double dissipation) {
    _information->show_film(view, frequency, dissipation, _reference, _physics);
}

void MainWindow::_show_film() {
    _show_film(_worker->view(), std::nan(""), std::nan(""));
}

// The acquisition ended without STOP (device unplugged, port or file failure): the
// controls return to idle and the reason stays on the information bar.
void MainWindow::_end_run_by_itself() {
    _timer_plot.stop();
    _enable_ui(true);
    const auto reason = _worker->run_failure();
    ControlsWin.show_state(StatusDisplay::style_red, q(StatusDisplay::run_ended_status()),
                           q(StatusDisplay::run_ended_infobar(reason)));
    Logger::report_warning("Warning: acquisition stopped: " +
                           reason.value_or("the acquisition ended unexpectedly"));
}
