// The controller's side of runs that track several overtones: the choice in the control
// window, the start, and their part of the tick and of the plot buttons. A run of one
// resonance never passes through here beyond the checks of _overtone_run().
#include "common/console.h"
#include "common/logger.h"
#include "core/temperatureCalibrationFile.h"
#include "core/worker.h"
#include "ui/filmDisplay.h"
#include "ui/filmSolutionPanel.h"
#include "ui/fingerprintPlot.h"
#include "ui/mainWindow.h"
#include "ui/overtoneDialog.h"
#include "ui/overtoneInformation.h"
#include "ui/plotPanels.h"
#include "ui/plotTexts.h"
#include "ui/popUp.h"
#include "ui/stabilityChoice.h"
#include "ui/tableLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The rows of the single run that the overtone table takes the place of.
std::vector<QLabel*> single_rows(Ui_Info& ui) {
    // The band, rate and count of one resonance; the table needs their room in the window.
    return {ui.l7, ui.l6, ui.info6, ui.info3, ui.info4, ui.info4a, ui.info5, ui.info7, ui.inforef2};
}

}  // namespace

std::vector<OvertoneChoice::Resonance> MainWindow::_offered_resonances() {
    if (_get_source() != SourceType::serial) return {};
    std::vector<std::string> highest_first;
    const QComboBox* list = ControlsWin.ui1.cBox_Speed;
    for (int i = 0; i < list->count(); ++i)
        highest_first.push_back(list->itemText(i).toStdString());
    return OvertoneChoice::resonances(highest_first);
}

void MainWindow::set_overtone_choice(const OvertoneChoice& choice) {
    _overtones = choice;
    _overtones.average = std::clamp(_overtones.average, 1, int(Constants::environment));
    std::sort(_overtones.harmonics.begin(), _overtones.harmonics.end());
    _show_overtone_choice();
}

void MainWindow::_choose_overtones() {
    OvertoneDialog dialog(_offered_resonances(), _overtones, &ControlsWin);
    if (dialog.exec() == QDialog::Accepted) set_overtone_choice(dialog.choice());
}

// The button names the overtones START would track; while it does, the resonance list is
// off (its one resonance is not what runs) and says why in its tool tip.
void MainWindow::_show_overtone_choice() {
    Ui_Controls& ui = ControlsWin.ui1;
    _offered = _offered_resonances();
    const bool idle = ui.pButton_Start->isEnabled();
    const bool several = !_overtones.rows(_offered).empty();
    const QString text = QString::fromStdString(_overtones.button_text(_offered));
    ui.pButton_Overtones->setText(text);
    ui.pButton_Overtones->setEnabled(idle && _offered.size() >= 2);
    // The button may show its text cut: the tool tip names the overtones in full.
    ui.pButton_Overtones->setToolTip(
        _offered.size() < 2 ? "Several overtones need a calibration and the measurement mode"
        : several           ? text + "\nMeasure several overtones of the calibration at once"
                            : "Measure several overtones of the calibration at once");
    ui.cBox_Speed->setEnabled(idle && !several);
    ui.cBox_Speed->setToolTip(several ? "Several overtones are chosen: the button beside "
                                        "tracks them, or goes back to one resonance"
                                      : QString());
}

// Before the Worker starts: the rows and the mean length of the chosen overtones.
bool MainWindow::_track_overtones() {
    const std::vector<int> rows = _overtones.rows(_offered_resonances());
    _run_film_analysis.reset();
    if (rows.empty()) return true;
    _worker->set_tracked_rows(rows);
    _worker->set_average(std::size_t(_overtones.average));
    _worker->set_physics(_physics);
    _worker->set_stability(_overtones.stability);
    _run_film_analysis = FilmModelForm::analysis(_film_model);
    _worker->set_film_analysis(_run_film_analysis);
    if (!_overtones.temperature_compensation) return true;
    try {
        _worker->set_temperature_calibration(TemperatureCalibrationFile::load_for_crystal_in_use());
    } catch (const std::exception& e) {
        const std::string why = std::string("no temperature calibration: ") + e.what();
        Logger::report_warning("Warning: START refused, " + why);
        PopUp::warning(&ControlsWin, Constants::app_title,
                       QString::fromStdString(StabilityChoice::refusal_text(why)));
        return false;
    }
    return true;
}

bool MainWindow::_overtone_run() const {
    return _worker->source() == SourceType::serial && _worker->tracks_several();
}

// After a successful START: the plots and the information window of the run's kind.
void MainWindow::_start_overtone_plots() {
    const bool several = _overtone_run();
    std::vector<int> harmonics;
    for (const TrackedResonance& t : _worker->tracked()) harmonics.push_back(t.harmonic);
    if (several)
        _plots->start_overtone_run(harmonics);
    else
        _plots->start_run();
    _overtone_reference_set = false;
    _overtones_shown_after = -std::numeric_limits<double>::infinity();
    Ui_Info& info = InfoWin.ui3;
    for (QLabel* row : single_rows(info)) row->setVisible(!several);
    info.lovertones->setVisible(several);
    // The viscoelastic rows come with the run's first combined row.
    info.lviscoelastic->hide();
    // The fingerprint tab beside the history plot is a run of several overtones' own.
    Ui_Plots& plots = PlotsWin.ui2;
    plots.lowerTabs->tabBar()->setVisible(several);
    if (!several) plots.lowerTabs->setCurrentWidget(plots.pltB);
    _fingerprint->start(harmonics);
    plots.pltF->replot();
    if (!several) return;
    info.info2->setText(QString("<font color=#0000ff > Overtones </font>%1 (N = %2)")
                            .arg(QString::fromStdString(OvertoneChoice::harmonics_text(harmonics)))
                            .arg(_overtones.average));
    _update_overtones();
}

// The tick's part of a run of several overtones, after the status half.
void MainWindow::_update_overtones() {
    OvertonePlotData data = OvertonePlotData::read(*_worker);
    data.shown_after = _overtones_shown_after;
    const auto combined = _worker->latest_combined();
    std::vector<int> harmonics;
    for (const auto& t : data.tracks) harmonics.push_back(t.harmonic);
    Ui_Info& info = InfoWin.ui3;
    const QString table = QString::fromStdString(
        OvertoneInformation::text(harmonics, combined ? &combined->values : nullptr));
    // The table changes once a cycle, when the combined row does; laying out its rich text
    // for its height is a good part of a tick's cost, so an unchanged table is left as it is.
    if (table != info.lovertones->text()) {
        info.lovertones->setText(table);
        // Room for the heading, the units and a row per harmonic, whatever the window's
        // height: the one-line rows give way instead.
        const int height = TableLabel::table_height(*info.lovertones, -1);
        if (info.lovertones->minimumHeight() != height) info.lovertones->setMinimumHeight(height);
    }
    // The film rows: the film of the harmonics' mean Δf/n, judged on every harmonic.
    std::vector<OvertoneShift> shifts;
    if (combined)
        for (const OvertoneRowValues& v : combined->values)
            shifts.push_back({v.harmonic, v.normalised_shift_hz * v.harmonic, v.dissipation_shift,
                              v.half_bandwidth_shift_hz});
    const double fundamental = _offered.empty() ? 0.0 : std::stod(_offered.front().peak);
    _show_film_view(shifts.empty() ? FilmDisplay::without_reference(_worker->physics())
                                   : FilmDisplay::view(fundamental, shifts, _worker->physics()));
    FilmSolutionPanel::show(info.lviscoelastic, combined, _run_film_analysis);
    info.inforef1->setText(
        QString::fromStdString(OvertoneInformation::reference_text(_overtone_reference_set)));
    // A reference the stable baseline set is the run's until the user resets it.
    if (combined && combined->reference_chosen_by == OvertoneLog::reference_by_stability) {
        _overtone_reference_set = true;
        info.inforef1->setText(
            "<font color=#0000ff > Reference </font>set by itself, baseline stable");
    }
    _plots->redraw_overtones(data);
    // The fingerprint is drawn only while its tab is shown: its points are rebuilt.
    if (PlotsWin.ui2.pltF->isVisible()) {
        _fingerprint->show(data);
        PlotsWin.ui2.pltF->replot();
    }
}

// Set/Reset Reference acts on every overtone at once, through the Worker's combined log.
void MainWindow::_overtone_reference() {
    if (_overtone_reference_set) {
        _worker->reset_reference();
        _overtone_reference_set = false;
        Console::overwrite(PlotTexts::reference_reset);
        _worker->add_marker(PlotTexts::reference_reset_marker);
    } else if (_worker->set_reference()) {
        _overtone_reference_set = true;
        Console::overwrite(PlotTexts::reference_set);
        _worker->add_marker(PlotTexts::reference_set_marker);
    }
}

// The histories stay in the Worker; the plots show only what comes after the press.
void MainWindow::_clear_overtones() {
    Console::overwrite(PlotTexts::plots_cleared);
    double newest = _overtones_shown_after;
    for (std::size_t i = 0; i < _worker->tracked().size(); ++i) {
        const std::vector<double> times = _worker->history(i, Worker::HistoryValue::time);
        for (double t : times)
            if (std::isfinite(t)) newest = std::max(newest, t);
    }
    _overtones_shown_after = newest;
    _plots->clear_histories();
}
