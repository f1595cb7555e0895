// The controller's side of the remembered choices: reading them off the windows and
// putting saved ones back.
#include "ui/mainWindow.h"
#include "ui/userSettings.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

QRect place_of(const QWidget& window) {
    return QRect(window.pos(), window.size());
}

// A saved place is taken only when it lies on the screens of today; otherwise the window
// keeps the default place the controller gave it.
void place(QWidget& window, const std::optional<QRect>& saved, const std::vector<QRect>& screens) {
    if (!saved || !UserSettings::fits(*saved, screens)) return;
    window.resize(saved->size());
    window.move(saved->topLeft());
}

// Selects the entry with that text; a choice that the list does not offer now (a port
// that is unplugged, a resonance of an older calibration) leaves the list as it is.
void select(QComboBox* list, const std::optional<std::string>& text) {
    if (!text) return;
    const int index = list->findText(QString::fromStdString(*text));
    if (index >= 0) list->setCurrentIndex(index);
}

std::optional<std::string> current(const QComboBox* list) {
    if (list->currentIndex() < 0) return std::nullopt;
    return list->currentText().toStdString();
}

}  // namespace

UserChoices MainWindow::choices() const {
    const Ui_Controls& ui = ControlsWin.ui1;
    UserChoices c;
    c.operation_mode = ui.cBox_Source->currentIndex();
    c.port = current(ui.cBox_Port);
    // The list shows the crystal types in calibration mode and the resonances otherwise;
    // the choice of the other mode stays as it was saved.
    (_get_source() == SourceType::calibration ? c.crystal_type : c.resonance) =
        current(ui.cBox_Speed);
    c.export_sweeps = ui.chBox_export->isChecked();
    c.several_overtones = _overtones.several;
    if (!_overtones.harmonics.empty()) c.overtones = _overtones.harmonics;
    c.overtone_average = _overtones.average;
    c.controls_window = place_of(ControlsWin);
    c.plots_window = place_of(PlotsWin);
    c.info_window = place_of(InfoWin);
    c.physics = _physics;
    return c;
}

void MainWindow::apply(const UserChoices& c) {
    Ui_Controls& ui = ControlsWin.ui1;
    // The mode first: changing it fills the port and resonance lists anew.
    if (c.operation_mode) ui.cBox_Source->setCurrentIndex(*c.operation_mode);
    select(ui.cBox_Port, c.port);
    select(ui.cBox_Speed, _get_source() == SourceType::calibration ? c.crystal_type : c.resonance);
    if (c.export_sweeps) ui.chBox_export->setChecked(*c.export_sweeps);
    OvertoneChoice overtones = _overtones;
    if (c.several_overtones) overtones.several = *c.several_overtones;
    if (c.overtones) overtones.harmonics = *c.overtones;
    if (c.overtone_average) overtones.average = *c.overtone_average;
    set_overtone_choice(overtones);
    const auto screens = UserSettings::available_screens();
    place(ControlsWin, c.controls_window, screens);
    place(PlotsWin, c.plots_window, screens);
    place(InfoWin, c.info_window, screens);
    if (c.physics) set_physics_settings(*c.physics);
}
