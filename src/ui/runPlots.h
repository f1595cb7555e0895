#pragma once
#include "ui/mainWindow_ui.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

class FingerprintPlot;
class PlotPanels;
struct PlotReference;
struct RunView;
struct SessionMarker;

// The plot window's part of a run: its plot panels and the fingerprint tab, drawn from the
// run's view at each tick. It knows which kind of run it shows (one resonance or a
// calibration, or several overtones) from the view its start was given, what Clear Plots
// has hidden, and which of the run's markers it has drawn; main thread only.
class RunPlots {
  public:
    // Builds the plots into the window's (empty) plotting areas.
    explicit RunPlots(Ui_Plots& ui);
    ~RunPlots();

    PlotPanels& panels() { return *_panels; }
    const PlotPanels& panels() const { return *_panels; }
    const FingerprintPlot& fingerprint() const { return *_fingerprint; }

    // A new run: the previous run's curves and marker lines go; a run of several overtones
    // shows its harmonics and the fingerprint tab, any other run the single plots.
    void start(const RunView& view);
    // The tick's drawing, the view's last use: its arrays become the curves' (moved over
    // when the caller hands it with std::move). `reference` is that of a run of one
    // resonance.
    void show(RunView view, const PlotReference& reference);
    // The markers of the run not drawn yet, as lines on the history plots.
    void show_markers(const std::vector<SessionMarker>& markers);
    // Clear Plots: the histories' points and marker lines go; a run of several overtones
    // shows only the samples newer than the view's newest from now on.
    void clear(const RunView& view);

  private:
    Ui_Plots& _ui;
    std::unique_ptr<PlotPanels> _panels;
    std::unique_ptr<FingerprintPlot> _fingerprint;
    bool _several = false;
    double _shown_after = -std::numeric_limits<double>::infinity();
    // How many of the run's markers have been drawn (or removed with the histories).
    std::size_t _markers_drawn = 0;
};
