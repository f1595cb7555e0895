/*
 * Carries the program from its command line to its exit status. Construction parses the options,
 * enters the data directory, sets up the log, registers the ports and creates the Qt application
 * object and the signal handling, in that order. run() then takes the first mode that was asked
 * for: re-analysis, film solution, temperature calibration, headless, or the windows when none of
 * these is set. The ports and the raw recorder reach the live modes through the shared `_context`.
 * A mode leaves its result in `_status`, which close() returns once the remaining runs have been
 * joined.
 */
#include "app/lunaro.h"

#include "app/controlServer.h"
#include "app/controlToken.h"
#include "app/dataDirectory.h"
#include "app/filmSolveRun.h"
#include "app/headlessControl.h"
#include "app/headlessRun.h"
#include "app/quitSignals.h"
#include "app/reanalysisRun.h"
#include "common/architecture.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/logger.h"
#include "common/settingsStore.h"
#include "common/userPaths.h"
#include "core/referenceChoice.h"
#include "core/temperatureCalibrationFile.h"
#include "core/worker.h"
#include "link/rawRecording.h"
#include "link/replayPorts.h"
#include "link/systemSerialPorts.h"
#include "simulator/simulatedPorts.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#if defined(LUNARO_HAS_UI)
#include "app/windowControl.h"
#include "ui/imageFiles.h"
#include "ui/mainWindow.h"
#include "ui/runFigures.h"
#include "ui/userSettings.h"

#include <QApplication>
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The toolkit's application object: the windows need a QApplication; a run without them
// takes a QCoreApplication, so that no display is needed or even looked for.
// Figures saved without windows are drawn with the plots' widgets, which need a
// QApplication: on the offscreen platform, so that still no display is needed.
std::unique_ptr<QCoreApplication> create_application(int& argc, char** argv, bool windows,
                                                     bool figures) {
#if defined(LUNARO_HAS_UI)
    if (windows) return std::make_unique<QApplication>(argc, argv);
    if (figures) {
        // Qt chooses its platform plugin while the QApplication is being constructed, so the
        // variable has to be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
#else
    (void)windows;
    (void)figures;
#endif
    return std::make_unique<QCoreApplication>(argc, argv);
}

// The figures of --save-plots, each file said; why not, when they cannot be.
std::function<std::optional<std::string>(const FinishedRun&)> figure_saver(const Arguments& args) {
    // Without the option the function returned is empty. The re-analysis tests for that before it
    // calls it, so an empty function means that no plots were asked for, not that saving them
    // failed.
    const auto directory = args.get_save_plots();
    if (!directory) return nullptr;
    const int dpi = args.get_plot_dpi();
    // Directory and resolution are captured by value, so the function stays usable after this call
    // has returned, independently of `args`.
    return [directory = *directory, dpi](const FinishedRun& run) -> std::optional<std::string> {
#if defined(LUNARO_HAS_UI)
        try {
            // The loop starts only once save() has returned its whole list, so if it throws, no
            // file is reported and the caller gets the exception's text instead.
            for (const std::string& path : RunFigures::save(run, directory, dpi))
                Logger::report_info("Plot saved: " + path);
            return std::nullopt;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
#else
        (void)run;
        (void)dpi;
        return std::string("this build of the program has no plots");
#endif
    };
}

}  // namespace

// Runs in the constructor's initialiser list to produce `_args`, before the other members exist;
// being static, it cannot touch them by accident.
Arguments LUNARO::_init_logger(int argc, char** argv) {
    Arguments args;
    args.create(argc, argv);
    // Before the log exists, so that the log too is written in the data directory.
    const auto data_dir = DataDirectory::choose(args.get_data_dir(), args.get_desktop());
    // The directory entered is kept for the message below, which has to wait until the log has
    // been configured.
    const auto entered = data_dir ? std::optional(DataDirectory::enter(*data_dir)) : std::nullopt;
    args.set_user_log_level();
    if (entered) Logger::report_info("Data directory: " + *entered);
    // The settings are forgotten only when the reset was asked for, and the message appears only
    // when forget() reports success. This comes before _run_windows() loads the window's settings.
    if (args.get_reset_settings() && SettingsStore::forget(UserPaths::settings_file()))
        Logger::report_info("Settings reset: " + UserPaths::settings_file());
    return args;
}

LUNARO::LUNARO(int argc, char** argv)
    : _args(_init_logger(argc, argv)), _argc(argc), _argv(argv, argv + argc) {
    // By convention argv ends with a null pointer, which the range copied above leaves out. It has
    // to be added before data() is handed to the application object, because push_back may move
    // the array that Qt goes on using.
    _argv.push_back(nullptr);
    _offer_ports();
    // Windows are wanted only when none of the four other modes is set, so a film solution gets no
    // windows even without the headless option. The figures flag matters only then: with windows,
    // a QApplication is created in any case.
    _app = create_application(_argc, _argv.data(),
                              !_args.get_headless() && !_args.get_reanalyse() &&
                                  !_args.get_solve_film() && !_args.get_temperature_calibration(),
                              _args.get_save_plots().has_value());
    // Before anything is announced, so that an interrupt sent as soon as the program says
    // it has started already goes through the normal shutdown.
    _signals = std::make_unique<QuitSignals>([] { QCoreApplication::quit(); });
#if defined(_WIN32)
    SetConsoleTitleW(L"Real-Time Lunaro GUI - command line");
#endif
}

// Defined here because the header only forward-declares QuitSignals, and a unique_ptr needs the
// complete type to delete its object.
LUNARO::~LUNARO() {
    // The notifier and the timer behind the signals belong to the application object.
    _signals.reset();
}

// The order of the tests decides when several modes are given: a re-analysis wins over a film
// solution, and that over a temperature calibration. These three return before the raw recording
// is started, so they never create one.
void LUNARO::run() {
    if (!Architecture::is_runtime_version(MinimalVersion::major, MinimalVersion::minor)) {
        _fail();
        return;
    }
    Console::line("Path: " + Architecture::get_path());
    Console::raw("\n");
    Logger::report_info("Application started");
#if !defined(LUNARO_HAS_UI)
    // Said before a run that would end without the figures it was asked for.
    if (_args.get_save_plots()) {
        Logger::report_warning("Plots not saved: this build of the program has no plots");
        _status = 1;
        _print_closing();
        return;
    }
#endif

    if (_args.get_reanalyse()) {
        _run_reanalysis();
        return;
    }
    if (_args.get_solve_film()) {
        _run_film_solution();
        return;
    }
    if (_args.get_temperature_calibration()) {
        _run_temperature_calibration();
        return;
    }
    // A recording that cannot be opened ends the program with status 1 instead of letting a
    // measurement run without it.
    if (!_start_recording()) {
        _status = 1;
        _print_closing();
        return;
    }
    if (_args.get_headless())
        _run_headless();
    else
        _run_windows();
}

void LUNARO::_offer_ports() {
    if (const auto directory = _args.get_replay()) {
        // Kept as a member besides its place in the port list, because the headless modes are
        // handed the replay itself; it stays null when no replay is given.
        _replay = std::make_shared<ReplayPorts>(*directory);
        _context.links.add(_replay);
    }
    if (_args.get_simulate()) {
        auto instrument = std::make_shared<SimulatedInstrument>();
        // The option is in microseconds and is scaled by 1e-6: 250 becomes 0.00025. Without it the
        // instrument keeps its own point time.
        if (const auto point_us = _args.get_sim_point_us())
            instrument->set_point_time(*point_us * 1e-6);
        _context.links.add(std::make_shared<SimulatedPorts>(std::move(instrument)));
    }
    if (_args.get_system_ports()) _context.links.add(std::make_shared<SystemSerialPorts>());
}

// True means that the run may go on, which includes the case where no recording was asked for;
// false means that the failure has already been logged.
bool LUNARO::_start_recording() {
    const auto directory = _args.get_record_raw();
    if (!directory) return true;
    std::shared_ptr<RawRecording> recording;
    try {
        // Only this construction is guarded, so the recorder is added to the context only when it
        // was fully created.
        recording = std::make_shared<RawRecording>(*directory);
    } catch (const RawRecordingError& e) {
        Logger::report_warning(std::string("Raw recording failed: ") + e.what());
        return false;
    }
    // Its manifest keeps the run's event markers as well.
    _context.recorders.add(recording);
    Logger::report_info("Raw recording in: " + *directory);
    return true;
}

void LUNARO::_run_windows() {
#if defined(LUNARO_HAS_UI)
    // The hand-over to the main controller: it opens the windows; the event loop runs
    // until the user quits through the control window or an interrupt arrives.
    ImageFiles::look_in(UserPaths::installed_data_dirs());
    UserSettings settings;
    MainWindow window(_context, _args.get_user_samples());
    window.apply(settings.load());
    window.remember_in(settings.path());
    WindowControl control(window);
    // Declared after `window` and `control`, so it is destroyed before them and never outlives the
    // target it was given.
    std::unique_ptr<ControlServer> server;
    // The port is opened only when the option is present. A null server then means failure,
    // already logged by _open_control(), and the event loop is not entered.
    if (_args.get_control() && !(server = _open_control(control))) {
        _status = 1;
        _print_closing();
        return;
    }
    // The handler installed by the constructor is still in place here, so an interrupt leaves this
    // loop through quit().
    _app->exec();
    // The choices are read after the loop has ended and before the window is closed, so they hold
    // the user's last changes.
    settings.save(window.choices());
    _print_closing();
    // Its close handling stops a run still going, so that run's lines follow the closing
    // lines, as they do when the control window is closed.
    window.close();
#else
    // A build without the windows keeps the same life: it runs until it is interrupted,
    // then shuts down through the same closing lines.
    _app->exec();
    _print_closing();
#endif
}

// Copies the options into one structure and runs it either under a control port or directly. Both
// ways take their exit status from exec() and redirect interrupts to the object that is running.
void LUNARO::_run_headless() {
    HeadlessOptions options;
    options.source = _args.get_source();
    options.port = _args.get_port();
    options.speed = _args.get_speed();
    options.export_enabled = _args.get_export();
    if (const auto count = _args.get_count()) options.count = static_cast<std::size_t>(*count);
    options.duration_s = _args.get_duration();
    options.overtones = _args.get_overtones();
    options.average = _args.get_average();
    options.markers_stdin = _args.get_markers_stdin();
    if (const auto format = _args.get_export_format())
        options.export_format = CombinedExport::format_named(*format);
    options.save_plots = figure_saver(_args);
    options.stability_window_s = _args.get_stability_window_s();
    options.stability_status = _args.get_stability_status();
    options.stable_reference_s = _args.get_stable_reference_s();
    options.drift_correction = _args.get_drift_correction();
    options.temperature_compensation = _args.get_temperature_compensation();
    // These values are passed on as given, with no check here.
    options.physics.quartz_impedance = _args.get_zq();
    options.physics.film_density = _args.get_film_density();
    options.physics.electrode_area = _args.get_electrode_area();
    options.physics.liquid = _args.get_liquid();
    options.physics.solution = _args.get_solution();
    options.physics.film_model = _args.get_film_model();
    options.physics.reference = _args.get_reference();

    if (_args.get_control()) {
        HeadlessControl control(options, _context, _replay);
        // The target has to exist before the server that refers to it, and as the later local the
        // server is also destroyed first.
        const auto server = _open_control(control);
        if (!server) {
            _status = 1;
            _print_closing();
            return;
        }
        // From here an interrupt goes to the controlled run instead of quitting the event loop, so
        // that the run can end in its own way and exec() can return its status.
        _signals->set_on_quit([&control] { control.interrupt(); });
        _status = control.exec();
        // The handler holds a reference to the local `control`, so it has to be replaced before
        // this function returns. A later interrupt then does nothing, as the program is already
        // ending.
        _signals->set_on_quit([] {});
        _print_closing();
        return;
    }

    HeadlessRun headless(options, _context, _replay);
    _signals->set_on_quit([&headless] { headless.interrupt(); });
    _status = headless.exec();
    // Same rule as above: the handler must not outlive `headless`, to which it refers.
    _signals->set_on_quit([] {});
    _print_closing();
}

// Checks the texts that can be refused before starting any work, so a bad drift window or film
// option ends with status 1 and no re-analysis. Precondition: the recording option is set, as
// run() has tested, since it is dereferenced at once.
void LUNARO::_run_reanalysis() {
    ReanalysisOptions options;
    options.recording = *_args.get_reanalyse();
    options.output_root = _args.get_out().value_or("");
    options.export_sweeps = _args.get_export();
    options.filter_window = _args.get_filter_window();
    options.spline_factor = _args.get_spline_factor();
    options.average = _args.get_average();
    options.stability_window_s = _args.get_stability_window_s();
    options.temperature_compensation = _args.get_temperature_compensation();
    options.drift_correction = _args.get_drift_correction();
    if (const auto window = _args.get_drift_window()) {
        options.drift_window = parse_time_span(*window);
        if (!options.drift_window) {
            Logger::report_warning(
                "Re-analysis failed: --drift-window: expected FROM-TO (seconds of the run, "
                "FROM < TO): '" +
                *window + "'");
            _status = 1;
            _print_closing();
            return;
        }
    }
    // hardware_concurrency() may return 0 when the number is unknown, which the lower bound turns
    // into 1. A machine reporting 16 gets 8 threads, one reporting 4 gets 4.
    options.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Only the film texts and the reference are filled in, so the other fields of the outcome keep
    // their defaults and are not used below.
    PhysicsChoice::Texts film;
    film.solution = _args.get_solution();
    film.film_model = _args.get_film_model();
    film.reference = _args.get_reference();
    const PhysicsChoice::Outcome chosen = PhysicsChoice::read(film);
    // Has to be tested before the other fields are used: a refused outcome is only filled up to
    // the text that failed.
    if (chosen.refusal) {
        Logger::report_warning("Re-analysis failed: " + *chosen.refusal);
        _status = 1;
        _print_closing();
        return;
    }
    options.film_analysis = PhysicsChoice::film_analysis(chosen);
    options.reference = chosen.reference;
    // The re-analysis runs on this thread without the event loop: it looks at the events
    // (an interrupt among them) between exchanges, and ends when one asked it to.
    bool interrupted = false;
    _signals->set_on_quit([&interrupted] { interrupted = true; });
    options.stop_requested = [&interrupted] {
        // The interrupt handler runs on the event loop, so without this call the flag could not
        // change while the re-analysis occupies the thread.
        QCoreApplication::processEvents();
        return interrupted;
    };
    ReanalysisRun::Extras extras;
    if (const auto format = _args.get_export_format())
        extras.export_format = CombinedExport::format_named(*format);
    extras.save_plots = figure_saver(_args);
    _status = ReanalysisRun::exec(std::move(options), extras);
    // Drops the handler that refers to the local flag before the flag goes out of scope.
    _signals->set_on_quit([] {});
    _print_closing();
}

// Precondition: the control option is set, since its text is dereferenced here; both callers test
// it first. Null is returned only after the reason was logged, so callers just set the status and
// leave.
std::unique_ptr<ControlServer> LUNARO::_open_control(ControlTarget& target) {
    std::shared_ptr<ControlToken> token;
    if (_args.get_control_token()) {
        try {
            // A token that was asked for but cannot be created refuses the port altogether,
            // instead of opening it without one. When none was asked for, the server is given a
            // null token.
            token = std::make_shared<ControlToken>();
        } catch (const std::exception& e) {
            Logger::report_warning(std::string("Control port failed: ") + e.what());
            return nullptr;
        }
    }
    auto server =
        std::make_unique<ControlServer>(target, ControlAddress::parse(*_args.get_control()), token);
    // listen() returns the reason for a failure, or nothing on success. The messages below come
    // after it, so the port is announced only once it is listening.
    if (const auto why = server->listen()) {
        Logger::report_warning("Control port failed: " + *_args.get_control() + ": " + *why);
        return nullptr;
    }
    Logger::report_info("Control port listening: " + server->where());
    if (token) Logger::report_info("Control token in: " + token->path());
    return server;
}

void LUNARO::_run_film_solution() {
    FilmSolveOptions options;
    options.shifts = *_args.get_solve_film();
    options.out = _args.get_out().value_or("");
    options.choices.solution = _args.get_solution();
    options.choices.fundamental = _args.get_f1();
    options.choices.quartz_impedance = _args.get_zq();
    // This mode reads the model option, while the headless run and the re-analysis read the film
    // model option.
    options.choices.model = _args.get_model();
    options.choices.film_density = _args.get_film_density();
    options.choices.liquid = _args.get_liquid();
    _status = FilmSolveRun::exec(options);
    _print_closing();
}

void LUNARO::_run_temperature_calibration() {
    // Finding the log, calibrating and storing fail in the same way: one warning and status 1.
    // Both success messages come after calibrate_from() has returned, so a failure is never
    // preceded by a message of success.
    try {
        const std::string log =
            TemperatureCalibrationFile::find_combined_log(*_args.get_temperature_calibration());
        TemperatureCalibration c;
        // `c` is filled in by this call and only then summarised.
        const std::string path = TemperatureCalibrationFile::calibrate_from(log, c);
        Logger::report_info("Temperature calibration from " + log + ": " +
                            TemperatureCalibrationFile::summary(c));
        Logger::report_info("Temperature calibration stored: " + path);
    } catch (const std::exception& e) {
        Logger::report_warning(std::string("Temperature calibration failed: ") + e.what());
        _status = 1;
    }
    _print_closing();
}

// Writes the closing lines to the console and to the log. Every way out of run() calls it once,
// except the failed version check.
void LUNARO::_print_closing() {
    Console::line("Finishing Application...");
    Console::line("Application closed");
    Logger::i(Console::TAG, "Finishing Application...\n");
    Logger::i(Console::TAG, "Application closed\n");
}

void LUNARO::_fail() {
    const std::string text = "The application requires Qt runtime version " +
                             std::to_string(MinimalVersion::major) + "." +
                             std::to_string(MinimalVersion::minor) + " or later to run";
    Console::line(text);
    Logger::e(Console::TAG, text);
}

// Called after run(), as its last step reads the status that the chosen mode left behind; it is 0
// when nothing changed it.
int LUNARO::close() {
    if (_app) _app->quit();
    Logger::close();
    // The exit waits for an acquisition thread that is still finishing its sweep.
    Worker::join_all_runs();
    return _status;
}
