#pragma once
#include "ui/plotPoints.h"
#include "ui/viewLimits.h"

#include <qcustomplot.h>
#include <limits>
#include <memory>
#include <vector>

// The temperature plot: the sensor's temperature history against the clock, on its left
// axis only, its view bounded to -10…50 °C.
class TemperaturePlot {
  public:
    // Builds the plot into `column` of the widget's layout.
    TemperaturePlot(QCustomPlot* plot, int column);
    ~TemperaturePlot();

    QCPAxisRect* rect() const { return _rect; }
    QCPTextElement* title() const { return _title; }
    QCPGraph* temperature() const { return _temperature; }
    const ViewLimits& limits() const { return *_limits; }

    void clear() { _temperature->data()->clear(); }
    // A history, newest first, from the samples after `shown_after`.
    PlotPoints::Change show(const std::vector<double>& t, const std::vector<double>& y,
                            double shown_after = -std::numeric_limits<double>::infinity());
    // No temperature to show (a calibration); whether points went.
    bool show_none();
    // The bounds of the view; an absolute view spans at least half a degree, a relative
    // one keeps the extent it had.
    void bound(bool relative);

  private:
    QCPAxisRect* _rect = nullptr;
    QCPTextElement* _title = nullptr;
    QCPGraph* _temperature = nullptr;
    std::unique_ptr<ViewLimits> _limits;
};
