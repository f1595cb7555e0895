#pragma once
#include "common/constants.h"
#include "processors/runContext.h"
#include "ui/appWindows.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlotPanels;
class UpdateCheck;
struct UserChoices;
class Worker;
struct StatusView;
class QCloseEvent;

// The controller behind the three windows: places them, fills the source, port and
// resonance lists, starts and stops runs, owns the Worker of the current run and the plot
// timer whose tick drains the Worker and redraws the status texts and the plots. It is a
// main window that is never shown itself; closing it stops a run that is still going.
//
// Its definitions live in three files: this controller and the status display in
// mainWindow.cpp, the plot panels in mainWindowPlots.cpp, the update check and the link
// handlers in mainWindowWeb.cpp. The members below that begin with an underscore are
// internal to those three files (and open to the tests).
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // `context`: the devices and recorders of every run started from the windows.
    explicit MainWindow(RunContext context, int samples = Constants::argument_default_samples);
    ~MainWindow() override;

    void start();
    void stop();

    // The choices the windows show (mode, port, crystal or resonance, export, window
    // places), and putting saved ones back after construction (mainWindowSettings.cpp).
    UserChoices choices() const;
    void apply(const UserChoices& choices);

    // mainWindowPlots.cpp
    void reference();
    void clear();
    // mainWindowWeb.cpp
    void get_web_info();
    void start_download();

    ControlsWindow ControlsWin;
    PlotsWindow PlotsWin;
    InfoWindow InfoWin;

    void _enable_ui(bool enabled);
    void _configure_timers();
    void _configure_signals();
    void _update_sample_size();
    void _source_changed();
    SourceType _get_source() const;
    // The tick of the plot timer: drain the Worker, status half, then _update_plot_curves.
    void _update_plot();

    // mainWindowPlots.cpp: builds the plots once (construction) and redraws them at every
    // tick (the plotting half of _update_plot, called last in the tick).
    void _configure_plot();
    void _update_plot_curves();
    // mainWindowWeb.cpp: link-activated handler of lg, lmail, l4 and the plot window's label.
    void _open_link(const QString& address);

    // The plot panels and the update check are defined in their own files; these deleters
    // are defined there too, so that this header compiles without their definitions.
    struct PlotPanelsDeleter {
        void operator()(PlotPanels* panels) const;  // mainWindowPlots.cpp
    };
    struct UpdateCheckDeleter {
        void operator()(UpdateCheck* check) const;  // mainWindowWeb.cpp
    };
    std::unique_ptr<PlotPanels, PlotPanelsDeleter> _plots;
    std::unique_ptr<UpdateCheck, UpdateCheckDeleter> _update_check;

    QTimer _timer_plot;
    RunContext _context;
    std::unique_ptr<Worker> worker;

    // Run state, reset at every START.
    std::vector<double> _readFREQ;
    std::int64_t _ser_control = 0;
    std::int64_t _ser_error1 = 0;
    std::int64_t _ser_error2 = 0;
    std::int64_t _ser_err_usb = 0;
    int _completed = 0;
    std::string _overtone_name;
    double _overtone_value = 0;
    double _fStep = 0;

    // Reference state (Set/Reset Reference).
    bool _reference_flag = false;
    double _reference_value_frequency = 0;
    double _reference_value_dissipation = 0;
    std::string _labelref1;
    std::string _labelref2;
    std::vector<double> _vector_reference_frequency;
    std::vector<double> _vector_reference_dissipation;
    std::vector<double> _vector_1;
    std::vector<double> _vector_2;

    // Update check results; _webinfo is filled only by an online check.
    bool _internet_connected = false;
    QStringList _webinfo;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::optional<std::vector<std::string>> _resonance_choices(SourceType source);
    void _show_no_calibration(bool missing);
    bool _refuse_start_without_calibration();
    void _refuse_start(const QString& port);
    void _fill_setup_information(SourceType source);
    void _show_measurement_status();
    bool _show_calibration_status();
    void _show_status(const StatusView& view);
    void _end_run_by_itself();
};
