// The controller's side of the physical constants: the dialog, the value it sets, and the
// film rows of the information window that use it.
#include "common/logger.h"
#include "core/worker.h"
#include "ui/filmDisplay.h"
#include "ui/mainWindow.h"
#include "ui/physicsDialog.h"
#include "ui/userSettings.h"

#include <QLabel>
#include <QTextDocumentFragment>

#include <cmath>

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
    if (!run_active()) _show_film(std::nan(""), std::nan(""));
}

void MainWindow::_show_film(double frequency, double dissipation) {
    const auto resonance = _worker->resonance();
    const bool measuring = _worker->source() == SourceType::serial && resonance;
    if (!(measuring && _reference.on)) {
        // Without a reference the section would only hold dashes: it stays out of the way,
        // so the window keeps the height that fits beside the others on a small screen.
        Ui_Info& ui = InfoWin.ui3;
        for (QLabel* row : {ui.lfilm, ui.lmass, ui.lthickness, ui.ltotal, ui.lsauerbrey,
                            ui.lliquidf, ui.lliquidd})
            row->setVisible(false);
        return;
    }
    // The half bandwidth the dissipation stands for, D f / 2: the validity judges its shift.
    const double dissipation_shift = dissipation - _reference.dissipation;
    _show_film_view(FilmDisplay::view(resonance->fundamental_hz,
                                      {{resonance->harmonic, frequency - _reference.frequency,
                                        dissipation_shift, dissipation_shift * frequency / 2}},
                                      _physics));
}

void MainWindow::_show_film_view(const FilmView& view) {
    Ui_Info& ui = InfoWin.ui3;
    ui.lfilm->setVisible(true);
    const auto show = [](QLabel* label, const std::optional<std::string>& text) {
        label->setVisible(text.has_value());
        if (text) label->setText(QString::fromStdString(*text));
    };
    show(ui.lmass, view.areal_mass);
    show(ui.lthickness, view.thickness);
    show(ui.ltotal, view.total_mass);
    const QString verdict = ui.lsauerbrey->text();
    show(ui.lsauerbrey, view.validity);
    // Wrapped, the verdict is shown whole; the tool tip says it again in one line. Both,
    // and the style sheet (which lays the window out anew), change only with the verdict,
    // not at every tick.
    if (ui.lsauerbrey->text() != verdict || ui.lsauerbrey->toolTip().isEmpty())
        ui.lsauerbrey->setToolTip(
            QTextDocumentFragment::fromHtml(ui.lsauerbrey->text()).toPlainText().simplified());
    const QString style = QString::fromStdString(view.validity_style);
    if (ui.lsauerbrey->styleSheet() != style) ui.lsauerbrey->setStyleSheet(style);
    show(ui.lliquidf, view.liquid_frequency);
    show(ui.lliquidd, view.liquid_dissipation);
}
