/*
 * Draws one temperature curve in a plot column and feeds it through PlotPoints, while a ViewLimits
 * on the curve's value axis holds the y range to what bound() sets.
 */
#include "ui/temperaturePlot.h"

#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

TemperaturePlot::TemperaturePlot(QCustomPlot* plot, int column) {
    _rect = PlotStyle::add_plot(plot, column, PlotTexts::title_temperature, 0, &_title);
    _rect->axis(QCPAxis::atRight)->setVisible(false);
    QCPAxis* time = _rect->axis(QCPAxis::atBottom);
    PlotStyle::date_ticks(time);
    PlotStyle::label_axis(time, PlotTexts::time_axis, std::nullopt);
    PlotStyle::label_axis(_rect->axis(QCPAxis::atLeft), PlotTexts::temperature_axis,
                          PlotStyle::temperature_c);
    _temperature =
        PlotStyle::add_curve(time, _rect->axis(QCPAxis::atLeft), PlotStyle::temperature_c);
    // Comes after the curve is made, because the limits attach to that curve's value axis.
    _limits = std::make_unique<ViewLimits>(_temperature->valueAxis());
}

TemperaturePlot::~TemperaturePlot() = default;

PlotPoints::Change TemperaturePlot::show(const std::vector<double>& t, const std::vector<double>& y,
                                         double shown_after) {
    return PlotPoints::show_history(_temperature, t, y, 0.0, 1.0, shown_after);
}

bool TemperaturePlot::show_none() {
    const bool had = !_temperature->data()->isEmpty();
    _temperature->data()->clear();
    return had;
}

void TemperaturePlot::bound(bool relative) {
    // An empty field keeps its last limit, so bound(true) after bound(false) still holds the 0.5
    // minimum extent.
    _limits->set({-10.0, 50.0, relative ? std::optional<double>() : 0.5, {}});
}
