// The controller's side of the physical constants: the dialog and the value it sets, which
// the information window's film rows use.
#include "common/logger.h"
#include "core/worker.h"
#include "ui/mainWindow.h"
#include "ui/physicsDialog.h"
#include "ui/userSettings.h"

void MainWindow::edit_physics() {
    if (_physics_dialog && _physics_dialog->isVisible()) {
        _physics_dialog->raise();
        _physics_dialog->activateWindow();
        return;
    }
    auto* dialog = new PhysicsDialog(_physics, &ControlsWin);
    dialog->show_film_model(_film_model);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _physics_dialog = dialog;
    // Closed, it is deleted later; from now on it is no longer the open one.
    connect(dialog, &QDialog::finished, this, [this] { _physics_dialog = nullptr; });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        set_physics_settings(dialog->value());
        Logger::report_info("Physical constants changed");
        _film_model = dialog->film_model();
        if (!_settings_file) return;
        UserChoices physics_only;
        physics_only.physics = _physics;
        physics_only.film_model = FilmModelForm::key(_film_model.model);
        physics_only.film_solution = _film_model.solution.name();
        UserSettings(*_settings_file).save(physics_only);
    });
    dialog->open();
}

PhysicsDialog* MainWindow::physics_dialog() const {
    return _physics_dialog;
}

void MainWindow::set_physics_settings(const PhysicsSettings& physics) {
    _physics = physics;
    // A measurement under way takes them at once: its combined log and description (several
    // overtones) and a marker of the change.
    if (run_active() && _worker->source() == SourceType::serial) {
        _worker->set_physics(physics);
        _draw_new_markers();
    }
    // While a run ticks, its next tick shows the rows with the new constants.
    if (!run_active()) _show_film();
}
