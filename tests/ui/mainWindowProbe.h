#pragma once
#include "ui/mainWindow.h"
#include "ui/plotPanels.h"
#include "ui/runPlots.h"
#include "ui/updateCheck.h"

#include <QTimer>

// What the tests need of the controller beyond its windows, slots and Worker: the tick,
// which they run themselves instead of waiting for the timer, and the parts the windows
// show only as pixels (plots, reference, update check).
class MainWindowProbe {
  public:
    explicit MainWindowProbe(MainWindow& window) : _window(window) {}

    void tick() { _window._update_plot(); }
    const QTimer& timer() const { return _window._timer_plot; }
    PlotPanels& panels() { return _window._plots->panels(); }
    const PlotReference& reference() const { return _window._reference; }
    UpdateCheck& update_check() { return *_window._update_check; }

  private:
    MainWindow& _window;
};
