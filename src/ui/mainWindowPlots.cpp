#include "ui/mainWindow.h"

#include "common/console.h"
#include "core/worker.h"
#include "ui/plotReference.h"
#include "ui/plotTexts.h"
#include "ui/runPlots.h"

// Set/Reset Reference, Clear Plots and the markers: the controller's part, which acts on
// the Worker and the reference and lets the plots (RunPlots) draw the outcome. The reference
// lives in the controller's PlotReference, which the status display reads as well.

const FingerprintPlot& MainWindow::fingerprint_plot() const {
    return _plots->fingerprint();
}

void MainWindow::_enable_plot_buttons(bool has_sample) {
    ControlsWin.enable_plot_buttons(has_sample && _get_source() == SourceType::serial &&
                                    run_active());
}

void MainWindow::reference() {
    if (_overtone_run()) {
        _overtone_reference();
    } else {
        const RunView view = _worker->view();
        const ResonanceView* first = view.resonances.empty() ? nullptr : &view.resonances[0];
        const PlotReference::Outcome outcome =
            first ? _reference.press(first->frequency, first->dissipation, first->grid)
                  : _reference.press({}, {}, {});
        if (outcome == PlotReference::Outcome::set)
            _worker->add_marker(PlotTexts::reference_set_marker);
        else if (outcome == PlotReference::Outcome::reset)
            _worker->add_marker(PlotTexts::reference_reset_marker);
    }
    _draw_new_markers();
}

void MainWindow::_draw_new_markers() {
    _plots->show_markers(_worker->markers());
}

void MainWindow::clear() {
    const RunView view = _worker->view();
    if (_overtone_run()) {
        if (!view.combined) return;
    } else if (view.resonances.empty() ||
               !PlotReference::has_newest(view.resonances.front().frequency)) {
        return;
    }
    Console::overwrite(PlotTexts::plots_cleared);
    // A run of one resonance empties its histories: the next tick redraws from them. The
    // sweep plot and the reference stay; the marker lines go with the history points (the
    // markers file keeps them).
    if (!_overtone_run()) _update_sample_size();
    _plots->clear(view);
    _enable_plot_buttons(false);
}
