#pragma once
#include <qcustomplot.h>
#include <QString>
#include <QVector>

// Time axis of the history plots. Tick values are the histories' time stamps: whole
// microseconds since 1970-01-01 00:00 of local wall-clock time. Because the stamps already
// carry the local time, they are turned into calendar time without any zone conversion
// (read as UTC), which shows the wall-clock time they were taken at.
class DateAxis : public QCPAxisTicker {
  public:
    using QCPAxisTicker::QCPAxisTicker;

    // "%b-%d %H:%M:%S" for every value (English month abbreviations, fractions of a second
    // dropped). When any value of the list has no calendar time (NaN, infinite, beyond the
    // years 1 to 9999) the whole list gets no texts: the result is empty.
    static QVector<QString> tick_strings(const QVector<double>& values);

  protected:
    // The axis expects one text per tick, so a list without texts becomes blank texts.
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar formatChar, int precision) override;
};
