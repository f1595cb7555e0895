#pragma once
#include <qcustomplot.h>
#include <QFont>
#include <QHash>
#include <QString>
#include <QVector>
#include <vector>

// Tick placement whose labels never run into each other: of the round steps a subclass
// offers, the finest whose labels, measured in the axis's tick-label font, stay apart
// along the axis's length. So the tick count follows the axis length and the label width,
// and a narrow plot gets fewer ticks rather than merged labels. Steps are whole multiples
// of the step; no sub-ticks.
class FittingTicker : public QCPAxisTicker {
  public:
    // The axis whose length and font decide; until one is set, a 400-pixel axis in the
    // default font is assumed.
    void set_axis(QCPAxis* axis) { _axis = axis; }
    // The axis length (pixels) the latest ticks were chosen for: a layout that changed it
    // since wants another pass.
    int fitted_length() const { return _fitted_length; }
    int axis_length() const;

    // Tick values of `step` within the range, as whole multiples of the step.
    static QVector<double> multiples(const QCPRange& range, double step);

  protected:
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

    // Candidate steps in axis units, finest first.
    virtual std::vector<double> steps(const QCPRange& range) const = 0;
    // One text per tick; `step` is the spacing they were chosen with.
    virtual QVector<QString> texts(const QVector<double>& ticks, double step) const = 0;

  private:
    bool _labels_apart(const QCPRange& range, const QVector<double>& ticks,
                       const QVector<QString>& texts) const;
    // Laying out a text costs more than the rest of a redraw: sizes are kept per text.
    QSize _text_size(const QFontMetrics& metrics, const QString& text) const;

    QCPAxis* _axis = nullptr;
    int _fitted_length = 0;
    mutable QHash<QString, QSize> _sizes;
    mutable QFont _sized_font;
};

// Numbers on round steps (1, 2, 5 times a power of ten) in the axis's unit times `scale`,
// with just as many decimals as the step needs, the same on every label of the axis, so
// that no two labels read alike and all line up:
// a scale of 1e-6 shows hertz as megahertz, 1e6 shows a dissipation in units of 1e-06.
class NumberTicker : public FittingTicker {
  public:
    explicit NumberTicker(double scale = 1.0) : _scale(scale) {}
    double scale() const { return _scale; }
    // The text of one value shown with exactly `decimals` decimals.
    static QString text(double shown_value, int decimals);
    // Decimals that tell apart multiples of a step (shown units): 0.5 -> 1, 2 -> 0.
    static int decimals_for(double shown_step);

  protected:
    std::vector<double> steps(const QCPRange& range) const override;
    QVector<QString> texts(const QVector<double>& ticks, double step) const override;

  private:
    double _scale;
};
