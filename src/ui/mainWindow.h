#pragma once
#include "analysis/physicsSettings.h"
#include "common/constants.h"
#include "processors/runContext.h"
#include "ui/appWindows.h"
#include "ui/filmModelForm.h"
#include "ui/overtoneChoice.h"
#include "ui/plotReference.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class InformationDisplay;
class PhysicsDialog;
class FingerprintPlot;
class RunPlots;
class RunStatus;
class UpdateCheck;
struct UserChoices;
class Worker;
struct RunView;
class QCloseEvent;

// The controller behind the three windows: places them, fills the source, port and
// resonance lists, starts and stops runs, owns the Worker of the current run and the plot
// timer. At each tick it drains the Worker, takes the run's view (Worker::view) and hands
// it to the windows' parts, which draw it: the plot panels (RunPlots), the information
// window (InformationDisplay) and the status display of both (RunStatus). The windows'
// signals are what the user asks for; the controller connects them. It is a main window
// that is never shown itself; closing it stops a run that is still going.
//
// The run's own state (frequency grid, overtone, latest status) stays in the Worker, the
// reference in its PlotReference; the controller keeps only the run's state between ticks.
// Its definitions live in several files: the run's start, stop and tick in mainWindow.cpp,
// Set/Reset Reference, Clear Plots and the markers in mainWindowPlots.cpp, the overtones'
// choice and reference in mainWindowOvertones.cpp, the update check and the link handlers
// in mainWindowWeb.cpp, the physical constants in mainWindowPhysics.cpp, the remembered
// choices in mainWindowSettings.cpp.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `context`: the devices and recorders of every run started from the windows.
    explicit MainWindow(RunContext context, int samples = Constants::argument_default_samples);
    ~MainWindow() override;

    // The three windows; the user acts on the program through their widgets.
    ControlsWindow& controls_window() { return ControlsWin; }
    PlotsWindow& plots_window() { return PlotsWin; }
    InfoWindow& info_window() { return InfoWin; }
    const ControlsWindow& controls_window() const { return ControlsWin; }
    const PlotsWindow& plots_window() const { return PlotsWin; }
    const InfoWindow& info_window() const { return InfoWin; }

    // The Worker of the latest START, or the start-up Worker before the first one.
    const Worker& worker() const { return *_worker; }
    // The control port's way in (app/windowControl.h): the Worker of the latest START (the
    // start-up one before it), and drawing at once the markers the port added.
    Worker* control_worker() { return _worker.get(); }
    void show_outside_change() { _draw_new_markers(); }
    // From a successful START until STOP or the run's end: the plot timer ticks.
    bool run_active() const { return _timer_plot.isActive(); }

    // The choices the windows show (mode, port, crystal or resonance, export, window
    // places), and putting saved ones back after construction (mainWindowSettings.cpp).
    UserChoices choices() const;
    void apply(const UserChoices& choices);
    // The settings file that OK in the physical constants dialog writes at once (none: the
    // constants are only kept with the other choices when the program saves them).
    void remember_in(std::string settings_file) { _settings_file = std::move(settings_file); }

    // What the user stated about the crystal and its load (mainWindowPhysics.cpp); the
    // information window's film rows use it from the next tick on, or at once when idle.
    const PhysicsSettings& physics_settings() const { return _physics; }
    void set_physics_settings(const PhysicsSettings& physics);
    // The film model of the constants dialog: a run of several overtones started from now
    // on solves its rows with it (the run under way keeps the one of its START).
    const FilmModelForm::Choice& film_model() const { return _film_model; }
    const FingerprintPlot& fingerprint_plot() const;
    void set_film_model(const FilmModelForm::Choice& choice) { _film_model = choice; }
    // The physical constants dialog while it is open, else null.
    PhysicsDialog* physics_dialog() const;

    // Several overtones instead of the one resonance (mainWindowOvertones.cpp): the choice
    // the control window shows, and setting it as the dialog does.
    const OvertoneChoice& overtone_choice() const { return _overtones; }
    void set_overtone_choice(const OvertoneChoice& choice);

  public slots:
    void start();
    void stop();

    // The typed text as an event marker of the running measurement; the field is cleared.
    // A blank text adds nothing.
    void add_marker();

    // mainWindowPlots.cpp
    void reference();
    void clear();
    // mainWindowWeb.cpp
    void get_web_info();
    void start_download();
    // mainWindowPhysics.cpp: opens the physical constants dialog (window-modal, on the
    // control window), or raises the one already open; OK takes its values.
    void edit_physics();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Tests drive the tick themselves instead of waiting for the timer.
    friend class MainWindowProbe;

    void _enable_ui(bool enabled);
    void _configure_timers();
    void _configure_signals();
    void _place_windows();
    void _update_sample_size();
    void _source_changed();
    SourceType _get_source() const { return ControlsWin.source(); }
    // The tick of the plot timer: drain the Worker, take its view, the status half, then
    // the plots.
    void _update_plot();

    // Set/Reset Reference and Clear Plots act on samples only: without one they are off.
    void _enable_plot_buttons(bool has_sample);
    // Draws the run's markers not drawn yet as lines on the history plots.
    void _draw_new_markers();
    // mainWindowOvertones.cpp: the dialog of the overtones' button, the button's text and
    // the resonance list's state, the start of a run of several overtones and its part of
    // the tick, of Set/Reset Reference and of Clear Plots.
    void _choose_overtones();
    void _show_overtone_choice();
    std::vector<OvertoneChoice::Resonance> _offered_resonances();
    // False when START is refused (a temperature compensation without a calibration), said
    // in a message.
    bool _track_overtones();
    bool _overtone_run() const;
    void _update_overtones(RunView view);
    void _overtone_reference();
    // mainWindowWeb.cpp: link-activated handler of lg, lmail, l4 and the plot window's label.
    void _open_link(const QString& address);

    std::optional<std::vector<std::string>> _resonance_choices(SourceType source);
    bool _refuse_start_without_calibration();
    void _refuse_start(const QString& port);
    void _show_setup(const RunView& view);
    void _show_measurement_status(const RunView& view);
    bool _show_calibration_status(const RunView& view);
    // The film rows of a run of one resonance from its newest values (none: the rows of
    // no values, as after STOP or while idle).
    void _show_film(const RunView& view, double frequency, double dissipation);
    void _show_film();
    void _end_run_by_itself();

    ControlsWindow ControlsWin;
    PlotsWindow PlotsWin;
    InfoWindow InfoWin;

    // The windows' parts that draw the run; the update check is defined in its own file,
    // whose deleter is defined there too, so that this header compiles without it.
    std::unique_ptr<RunPlots> _plots;
    std::unique_ptr<InformationDisplay> _information;
    std::unique_ptr<RunStatus> _status;
    struct UpdateCheckDeleter {
        void operator()(UpdateCheck* check) const;  // mainWindowWeb.cpp
    };
    std::unique_ptr<UpdateCheck, UpdateCheckDeleter> _update_check;

    QTimer _timer_plot;
    RunContext _context;
    std::unique_ptr<Worker> _worker;
    PlotReference _reference;
    OvertoneChoice _overtones;
    // The offered resonances of the list's last filling (measurement mode).
    std::vector<OvertoneChoice::Resonance> _offered;
    bool _overtone_reference_set = false;
    PhysicsSettings _physics;
    FilmModelForm::Choice _film_model;
    // The analysis of the run under way, taken at its START.
    std::optional<FilmAnalysis> _run_film_analysis;
    std::optional<std::string> _settings_file;
    QPointer<PhysicsDialog> _physics_dialog;
    // The source the port and resonance lists were last filled for, and the crystal type
    // last chosen in calibration mode (kept while the other mode is shown).
    std::optional<SourceType> _lists_source;
    std::optional<std::string> _crystal_type;
};
