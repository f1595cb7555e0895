#include "ui/runPlots.h"

#include "core/runView.h"
#include "ui/fingerprintPlot.h"
#include "ui/plotPanels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

bool several_overtones(const RunView& view) {
    return view.source == SourceType::serial && view.resonances.size() > 1;
}

}  // namespace

RunPlots::RunPlots(Ui_Plots& ui)
    : _ui(ui),
      _panels(std::make_unique<PlotPanels>(ui.plt, ui.pltB)),
      _fingerprint(std::make_unique<FingerprintPlot>(ui.pltF)) {}

RunPlots::~RunPlots() = default;

void RunPlots::start(const RunView& view) {
    _several = several_overtones(view);
    std::vector<int> harmonics;
    if (view.source == SourceType::serial)
        for (const ResonanceView& r : view.resonances) harmonics.push_back(r.resonance.harmonic);
    if (_several)
        _panels->start_overtone_run(harmonics);
    else
        _panels->start_run();
    _shown_after = -std::numeric_limits<double>::infinity();
    // The fingerprint tab beside the history plot is a run of several overtones' own.
    _ui.lowerTabs->tabBar()->setVisible(_several);
    if (!_several) _ui.lowerTabs->setCurrentWidget(_ui.pltB);
    _fingerprint->start(harmonics);
    _ui.pltF->replot();
    // The previous run's marker lines went with its curves; this run's are drawn anew.
    _markers_drawn = 0;
    show_markers(view.markers);
}

void RunPlots::show(RunView view, const PlotReference& reference) {
    if (!_several) {
        std::vector<double> grid;
        if (view.source == SourceType::serial && !view.resonances.empty())
            grid = std::move(view.resonances.front().grid);
        _panels->redraw(PlotData::of(std::move(view)), grid, reference);
        return;
    }
    OvertonePlotData data = OvertonePlotData::of(std::move(view));
    data.shown_after = _shown_after;
    _panels->redraw_overtones(data);
    // The fingerprint is drawn only while its tab is shown: its points are rebuilt.
    if (_ui.pltF->isVisible()) {
        _fingerprint->show(data);
        _ui.pltF->replot();
    }
}

void RunPlots::show_markers(const std::vector<SessionMarker>& markers) {
    if (_markers_drawn >= markers.size()) return;
    for (std::size_t i = _markers_drawn; i < markers.size(); ++i)
        _panels->add_marker(markers[i].timestamp_us, QString::fromStdString(markers[i].text));
    _markers_drawn = markers.size();
    _panels->replot();
}

void RunPlots::clear(const RunView& view) {
    // The histories stay in the Worker; the plots show only what comes after the press.
    if (_several)
        for (const ResonanceView& r : view.resonances)
            for (double t : r.time)
                if (std::isfinite(t)) _shown_after = std::max(_shown_after, t);
    _panels->clear_histories();
}
