#include "ui/mainWindow.h"

#include "common/console.h"
#include "core/worker.h"
#include "ui/plotPanels.h"
#include "ui/plotReference.h"
#include "ui/plotTexts.h"

// The plot panels of the plot window and the two plot buttons. The reference state lives
// in the controller's members, which the status display reads as well; PlotReference
// holds the rule, so the members are handed to it and taken back. The reference labels of
// the information window are written by _update_plot just before _update_plot_curves.

namespace {

PlotReference reference_of(const MainWindow& w) {
    PlotReference r;
    r.on = w._reference_flag;
    r.frequency = w._reference_value_frequency;
    r.dissipation = w._reference_value_dissipation;
    r.frequency_text = w._labelref1;
    r.dissipation_text = w._labelref2;
    r.frequency_bounds = w._vector_reference_frequency;
    r.dissipation_bounds = w._vector_reference_dissipation;
    return r;
}

void keep(MainWindow& w, const PlotReference& r) {
    w._reference_flag = r.on;
    w._reference_value_frequency = r.frequency;
    w._reference_value_dissipation = r.dissipation;
    w._labelref1 = r.frequency_text;
    w._labelref2 = r.dissipation_text;
    w._vector_reference_frequency = r.frequency_bounds;
    w._vector_reference_dissipation = r.dissipation_bounds;
}

PlotData read(const Worker& worker, SourceType source) {
    PlotData data;
    data.source = source;
    data.amplitude = worker.get_value1_buffer();
    data.phase = worker.get_value2_buffer();
    data.t1 = worker.get_t1_buffer();
    data.d1 = worker.get_d1_buffer();
    data.t2 = worker.get_t2_buffer();
    data.d2 = worker.get_d2_buffer();
    data.t3 = worker.get_t3_buffer();
    data.d3 = worker.get_d3_buffer();
    return data;
}

}  // namespace

void MainWindow::PlotPanelsDeleter::operator()(PlotPanels* panels) const {
    delete panels;
}

void MainWindow::_configure_plot() {
    _plots.reset(new PlotPanels(PlotsWin.ui2.plt, PlotsWin.ui2.pltB));
}

void MainWindow::_update_plot_curves() {
    _plots->redraw(read(*worker, _get_source()), _readFREQ, reference_of(*this));
}

void MainWindow::reference() {
    PlotReference r = reference_of(*this);
    if (r.press(worker->get_d1_buffer(), worker->get_d2_buffer(), _readFREQ) !=
        PlotReference::Outcome::unchanged)
        keep(*this, r);
}

void MainWindow::clear() {
    if (!PlotReference::has_newest(worker->get_d1_buffer())) return;
    Console::overwrite(PlotTexts::plots_cleared);
    _update_sample_size();
    // The sweep plot and the reference stay; the next tick redraws from the emptied buffers.
    _plots->clear_histories();
}
