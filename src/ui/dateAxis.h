#pragma once
#include "ui/fittingTicker.h"

#include <QString>
#include <QVector>
#include <vector>

// Time axis of the history plots. Tick values are the histories' time stamps: whole
// microseconds since 1970-01-01 00:00 of local wall-clock time. Because the stamps already
// carry the local time, they are turned into calendar time without any zone conversion
// (read as UTC), which shows the wall-clock time they were taken at.
//
// Ticks sit on round steps of time (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min,
// 1, 2, 6, 12 h, then days), as many as fit the axis with their labels apart.
class DateAxis : public FittingTicker {
  public:
    static constexpr double second = 1e6;  // in the stamps' unit

    // The round steps, finest first, in microseconds.
    static const std::vector<double>& round_steps();

    // Texts of ticks `step` microseconds apart: the time of day ("11:02:10"; "11:02" for
    // steps of a minute and more; none from a day on) and, on a second line, the date
    // ("Dec-15", English month names) on the first tick and wherever the day changes.
    // Fractions of a second are dropped. When any value has no calendar time (NaN,
    // infinite, beyond the years 1 to 9999) the list gets no texts: the result is empty.
    static QVector<QString> tick_texts(const QVector<double>& values, double step);

  protected:
    std::vector<double> steps(const QCPRange& range) const override;
    // The axis expects one text per tick, so a list without texts becomes blank texts.
    QVector<QString> texts(const QVector<double>& ticks, double step) const override;
};
