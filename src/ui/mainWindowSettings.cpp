// The controller's side of the remembered choices: reading them off the windows and
// putting saved ones back.
#include "ui/mainWindow.h"
#include "ui/stabilityChoice.h"
#include "ui/userSettings.h"
#include "ui/windowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QWindow>

#include <cmath>

namespace {

QRect place_of(const QWidget& window) {
    return QRect(window.frameGeometry().topLeft(), window.size());
}

// What the desktop draws around the window; none before it has framed the window (or
// without a window manager).
QMargins frame_of(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    return QMargins(content.left() - frame.left(), content.top() - frame.top(),
                    frame.right() - content.right(), frame.bottom() - content.bottom());
}

// A saved place is pulled onto the screens of today where it no longer lies on them. Its
// position is the frame's: a window already shown is moved by its frame, since a plain
// move of a window that the desktop has not framed yet would take the position as the
// content's, and the window would creep by its title bar's height at every start.
// `least_height`: a window that a short screen made shorter than its minimum (the plot
// window, down to WindowPlacement::least_plot_height) keeps its saved height on a larger
// one, so that it stays above the control window as it was saved.
void place(QWidget& window, const std::optional<QRect>& saved, const std::vector<QRect>& screens,
           const QMargins& frame, int least_height = 0) {
    if (!saved) return;
    QSize minimum = window.minimumSize();
    if (least_height > 0 && saved->height() < minimum.height()) {
        minimum.setHeight(std::max(saved->height(), least_height));
        window.setMinimumHeight(minimum.height());
    }
    const QRect pulled = WindowPlacement::pulled_onto(*saved, minimum, screens, frame);
    if (pulled.isEmpty()) return;
    window.resize(pulled.size());
    if (QWindow* handle = window.windowHandle())
        handle->setFramePosition(pulled.topLeft());
    else
        window.move(pulled.topLeft());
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
    if (_get_source() == SourceType::calibration) {
        c.crystal_type = current(ui.cBox_Speed);
    } else {
        c.resonance = current(ui.cBox_Speed);
        c.crystal_type = _crystal_type;
    }
    c.export_sweeps = ui.chBox_export->isChecked();
    c.several_overtones = _overtones.several;
    if (!_overtones.harmonics.empty()) c.overtones = _overtones.harmonics;
    c.overtone_average = _overtones.average;
    const StabilitySettings& baseline = _overtones.stability;
    c.stability_window_minutes = static_cast<int>(std::lround(baseline.window_s / 60.0));
    c.stable_reference = baseline.auto_reference_s.has_value();
    if (baseline.auto_reference_s)
        c.stable_reference_minutes =
            static_cast<int>(std::lround(*baseline.auto_reference_s / 60.0));
    c.drift_correction = baseline.drift_correction;
    c.temperature_compensation = _overtones.temperature_compensation;
    c.controls_window = place_of(ControlsWin);
    c.plots_window = place_of(PlotsWin);
    c.info_window = place_of(InfoWin);
    c.window_frame = frame_of(ControlsWin);
    c.physics = _physics;
    c.film_model = FilmModelForm::key(_film_model.model);
    c.film_solution = _film_model.solution.name();
    return c;
}

void MainWindow::apply(const UserChoices& c) {
    Ui_Controls& ui = ControlsWin.ui1;
    // Shown whenever calibration mode is chosen, now or later.
    if (c.crystal_type) _crystal_type = c.crystal_type;
    // The mode first: changing it fills the port and resonance lists anew.
    if (c.operation_mode) ui.cBox_Source->setCurrentIndex(*c.operation_mode);
    select(ui.cBox_Port, c.port);
    select(ui.cBox_Speed, _get_source() == SourceType::calibration ? c.crystal_type : c.resonance);
    if (c.export_sweeps) ui.chBox_export->setChecked(*c.export_sweeps);
    OvertoneChoice overtones = _overtones;
    if (c.several_overtones) overtones.several = *c.several_overtones;
    if (c.overtones) overtones.harmonics = *c.overtones;
    if (c.overtone_average) overtones.average = *c.overtone_average;
    StabilitySettings& baseline = overtones.stability;
    if (c.stability_window_minutes) baseline.window_s = *c.stability_window_minutes * 60.0;
    if (c.stable_reference)
        baseline.auto_reference_s =
            *c.stable_reference
                ? std::optional(
                      c.stable_reference_minutes.value_or(StabilityChoice::default_minutes) * 60.0)
                : std::nullopt;
    if (c.drift_correction) baseline.drift_correction = *c.drift_correction;
    if (c.temperature_compensation)
        overtones.temperature_compensation = *c.temperature_compensation;
    set_overtone_choice(overtones);
    const auto screens = UserSettings::available_screens();
    const QMargins frame = c.window_frame.value_or(WindowPlacement::usual_frame());
    place(ControlsWin, c.controls_window, screens, frame);
    place(PlotsWin, c.plots_window, screens, frame, WindowPlacement::least_plot_height);
    place(InfoWin, c.info_window, screens, frame);
    if (c.physics) set_physics_settings(*c.physics);
    if (c.film_model || c.film_solution)
        _film_model = FilmModelForm::read(c.film_model, c.film_solution);
}
