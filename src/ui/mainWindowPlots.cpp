#include "ui/fingerprintPlot.h"
#include "ui/mainWindow.h"

#include "common/console.h"
#include "core/worker.h"
#include "ui/plotPanels.h"
#include "ui/plotReference.h"
#include "ui/plotTexts.h"

#include <QPushButton>

// The plot panels of the plot window and the two plot buttons. The reference lives in the
// controller's PlotReference, which the status display reads as well; the reference labels
// of the information window are written by _update_plot just before _update_plot_curves.

void MainWindow::PlotPanelsDeleter::operator()(PlotPanels* panels) const {
    delete panels;
}

void MainWindow::_configure_plot() {
    _plots.reset(new PlotPanels(PlotsWin.ui2.plt, PlotsWin.ui2.pltB));
    _fingerprint = std::make_unique<FingerprintPlot>(PlotsWin.ui2.pltF);
}

void MainWindow::_update_plot_curves(const PlotData& data) {
    _plots->redraw(data, _grid(), _reference);
}

void MainWindow::_enable_plot_buttons(bool has_sample) {
    Ui_Controls& ui = ControlsWin.ui1;
    const bool on = has_sample && _get_source() == SourceType::serial && run_active();
    for (QPushButton* button : {ui.pButton_Reference, ui.pButton_Clear}) {
        if (button->isEnabled() == on) continue;
        button->setEnabled(on);
        button->setToolTip(on ? QString() : QString::fromUtf8(PlotTexts::needs_sample_tip));
    }
}

void MainWindow::reference() {
    if (_overtone_run()) {
        _overtone_reference();
    } else {
        const PlotReference::Outcome outcome =
            _reference.press(_worker->get_d1_buffer(), _worker->get_d2_buffer(), _grid());
        if (outcome == PlotReference::Outcome::set)
            _worker->add_marker(PlotTexts::reference_set_marker);
        else if (outcome == PlotReference::Outcome::reset)
            _worker->add_marker(PlotTexts::reference_reset_marker);
    }
    _draw_new_markers();
}

void MainWindow::_draw_new_markers() {
    const std::vector<SessionMarker>& markers = _worker->markers();
    if (_markers_drawn >= markers.size()) return;
    for (std::size_t i = _markers_drawn; i < markers.size(); ++i)
        _plots->add_marker(markers[i].timestamp_us, QString::fromStdString(markers[i].text));
    _markers_drawn = markers.size();
    _plots->replot();
}

void MainWindow::clear() {
    if (_overtone_run()) {
        if (!_worker->latest_combined()) return;
        _clear_overtones();
        _enable_plot_buttons(false);
        return;
    }
    if (!PlotReference::has_newest(_worker->get_d1_buffer())) return;
    Console::overwrite(PlotTexts::plots_cleared);
    _update_sample_size();
    // The sweep plot and the reference stay; the next tick redraws from the emptied buffers.
    // The marker lines go with the history points (the markers file keeps them).
    _plots->clear_histories();
    _enable_plot_buttons(false);
}
