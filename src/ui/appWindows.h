#pragma once
#include "common/constants.h"
#include "ui/mainWindow_ui.h"

#include <QMainWindow>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCloseEvent;
struct StatusView;

// The three top-level windows. Each builds its layout on construction and tells what the
// user asks for as its signals (intents), which the controller connects; the layout stays
// reachable for the settings and the window tests, which find widgets by name.

// Setup/Control window: closing it is how the user quits, so it asks first, with No as
// the default answer, and says so when quitting would stop a run.
class ControlsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit ControlsWindow(QWidget* parent = nullptr);
    Ui_Controls ui1;

    // The mode chosen in the source list, and what START runs: the port, the resonance
    // (crystal type in calibration mode), the samples per sweep and the sweep export.
    SourceType source() const;
    struct RunChoice {
        std::string port, resonance;
        int samples = 0;
        bool export_sweeps = false;
    };
    RunChoice run_choice() const;
    // The resonance list's entries in its order (the highest resonance first).
    std::vector<std::string> resonances() const;
    // The control window's half of the status display: status word, information bar and
    // progress.
    void show_status(const StatusView& status);
    // The status word in its style and the information bar (STOP, a run that ended).
    void show_state(const std::string& style, const QString& status, const QString& infobar);
    void show_infobar(const QString& text);
    // Set/Reset Reference and Clear Plots, on or off; off, their tool tip says why.
    void enable_plot_buttons(bool on);
    // Idle: the setup lists, START and the export choice are on; otherwise the run's
    // controls are. `marking`: the marker field and button are on (a measurement run).
    void enable_for(bool idle, bool marking);
    // The port list and the resonance list (crystal types in calibration mode) of the mode
    // chosen: the measurement list shows its fundamental, the calibration list `kept` when
    // it has that entry.
    void show_lists(const std::vector<std::string>& ports,
                    const std::vector<std::string>& resonances,
                    const std::optional<std::string>& kept);
    // The entry chosen in the resonance list, none while it is empty.
    std::optional<std::string> chosen_resonance() const;
    // The notice of a missing (or damaged) calibration on the information bar while the
    // measurement list is empty; taken away once it is not, leaving any other text.
    void show_no_calibration(bool missing, const std::optional<std::string>& damage);
    // The overtones button's text; it is on while idle with several resonances `offered`,
    // and the resonance list is off while `several` are chosen, saying why.
    void show_overtone_choice(const QString& text, bool offered, bool several);
    // The marker text typed so far, and emptying the field once it has been added.
    QString marker_text() const;
    void clear_marker();

    static constexpr const char* quit_question =
        "Are you sure you want to quit Lunaro application now?";
    static constexpr const char* quit_during_run =
        "A run is in progress: quitting stops it.\n"
        "Are you sure you want to quit Lunaro application now?";
    // Tells whether a run is going at the moment of the question (none when unset).
    void set_run_query(std::function<bool()> running) { _running = std::move(running); }

  signals:
    void start_requested();
    void stop_requested();
    void reference_requested();
    void clear_requested();
    // The marker button or Return in the marker field.
    void marker_requested();
    void constants_requested();
    void overtones_requested();
    void samples_changed(int samples);
    void source_changed();
    void link_opened(const QString& address);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<bool()> _running;
};

// Real-Time Plot window: stays open as long as the program runs.
class PlotsWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit PlotsWindow(QWidget* parent = nullptr);
    Ui_Plots ui2;

  signals:
    void link_opened(const QString& address);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// Information window: stays open as long as the program runs.
class InfoWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit InfoWindow(QWidget* parent = nullptr);
    Ui_Info ui3;

  signals:
    void download_requested();

  protected:
    void closeEvent(QCloseEvent* event) override;
};
