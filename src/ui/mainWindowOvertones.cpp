// The controller's side of runs that track several overtones: the choice in the control
// window, the start, and their part of the tick and of the plot buttons. A run of one
// resonance never passes through here beyond the checks of _overtone_run().
#include "common/console.h"
#include "common/logger.h"
#include "core/temperatureCalibrationFile.h"
#include "core/worker.h"
#include "ui/informationDisplay.h"
#include "ui/mainWindow.h"
#include "ui/overtoneDialog.h"
#include "ui/plotTexts.h"
#include "ui/popUp.h"
#include "ui/runPlots.h"
#include "ui/stabilityChoice.h"

#include <algorithm>
#include <string>
#include <utility>

std::vector<OvertoneChoice::Resonance> MainWindow::_offered_resonances() {
    if (_get_source() != SourceType::serial) return {};
    return OvertoneChoice::resonances(ControlsWin.resonances());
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
    _offered = _offered_resonances();
    ControlsWin.show_overtone_choice(QString::fromStdString(_overtones.button_text(_offered)),
                                     _offered.size() >= 2, !_overtones.rows(_offered).empty());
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

// The tick's part of a run of several overtones, after the status half: a reference the
// stable baseline set is the run's until the user resets it.
void MainWindow::_update_overtones(RunView view) {
    if (InformationDisplay::reference_set_by_itself(view)) _overtone_reference_set = true;
    const double fundamental = _offered.empty() ? 0.0 : std::stod(_offered.front().peak);
    _information->show_overtones(view, fundamental, _run_film_analysis, _overtone_reference_set);
    _plots->show(std::move(view), _reference);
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
