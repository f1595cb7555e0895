#include "ui/fittingTicker.h"

#include "common/numberFormat.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

constexpr int assumed_length = 400;
// More ticks than this say nothing more, whatever the room.
constexpr int most_ticks = 12;

// Kept texts of one font; a run's labels are a few hundred.
constexpr int most_kept_sizes = 2000;

}  // namespace

int FittingTicker::axis_length() const {
    if (!_axis || !_axis->axisRect()) return assumed_length;
    const QRect rect = _axis->axisRect()->rect();
    return _axis->orientation() == Qt::Horizontal ? rect.width() : rect.height();
}

QVector<double> FittingTicker::multiples(const QCPRange& range, double step) {
    QVector<double> ticks;
    if (!(step > 0) || !std::isfinite(range.lower) || !std::isfinite(range.upper)) return ticks;
    const double first = std::ceil(range.lower / step);
    const double last = std::floor(range.upper / step);
    if (!(last - first < 10000)) return ticks;
    for (double k = first; k <= last; k += 1) ticks.append(k * step);
    return ticks;
}

void FittingTicker::generate(const QCPRange& range, const QLocale&, QChar, int,
                             QVector<double>& ticks, QVector<double>* subTicks,
                             QVector<QString>* tickLabels) {
    _fitted_length = axis_length();
    ticks.clear();
    QVector<QString> labels;
    for (double step : steps(range)) {
        QVector<double> candidate = multiples(range, step);
        if (candidate.size() > most_ticks) continue;
        QVector<QString> candidate_labels = texts(candidate, step);
        const bool apart = _labels_apart(range, candidate, candidate_labels);
        ticks = std::move(candidate);
        labels = std::move(candidate_labels);
        // The coarsest step is taken even when its labels crowd: one or two ticks then.
        if (apart) break;
    }
    if (ticks.size() > 1 && !_labels_apart(range, ticks, labels)) {
        // Not even the coarsest step leaves room: the first label alone says where we are.
        ticks.resize(1);
        labels.resize(1);
    }
    if (subTicks) subTicks->clear();
    if (tickLabels) *tickLabels = labels;
}

bool FittingTicker::_labels_apart(const QCPRange& range, const QVector<double>& ticks,
                                  const QVector<QString>& texts) const {
    if (ticks.size() < 2) return true;
    const QFont font = _axis ? _axis->tickLabelFont() : QFont();
    if (font != _sized_font || _sizes.size() > most_kept_sizes) {
        _sizes.clear();
        _sized_font = font;
    }
    const QFontMetrics metrics(font);
    const bool horizontal = !_axis || _axis->orientation() == Qt::Horizontal;
    // Room between labels: two average characters across, half a line up and down.
    const double gap = horizontal ? 2.0 * metrics.averageCharWidth() : 0.5 * metrics.height();
    const double per_unit = double(std::max(axis_length(), 1)) / range.size();
    for (int i = 0; i + 1 < ticks.size(); ++i) {
        const QSize a = _text_size(metrics, texts[i]), b = _text_size(metrics, texts[i + 1]);
        const double extent =
            horizontal ? 0.5 * (a.width() + b.width()) : 0.5 * (a.height() + b.height());
        if ((ticks[i + 1] - ticks[i]) * per_unit < extent + gap) return false;
    }
    return true;
}

QSize FittingTicker::_text_size(const QFontMetrics& metrics, const QString& text) const {
    auto kept = _sizes.constFind(text);
    if (kept != _sizes.constEnd()) return *kept;
    const QSize size =
        metrics.boundingRect(QRect(), Qt::AlignHCenter | Qt::TextDontClip, text).size();
    _sizes.insert(text, size);
    return size;
}

// ---------------------------------------------------------------- numbers

QString NumberTicker::text(double shown_value, int decimals) {
    // Every label of an axis has the decimals of its step, trailing zeros included, so that
    // "4.990" and "4.995" read as neighbours.
    return QString::fromStdString(NumberFormat::fixed(shown_value, decimals));
}

int NumberTicker::decimals_for(double shown_step) {
    if (!(shown_step > 0) || !std::isfinite(shown_step)) return 0;
    return std::max(0, int(-std::floor(std::log10(shown_step) + 1e-9)));
}

std::vector<double> NumberTicker::steps(const QCPRange& range) const {
    std::vector<double> result;
    const double scale = std::abs(_scale);
    const double size = range.size() * scale;  // in shown units
    if (!(size > 0) || !std::isfinite(size)) return result;
    // From a step that would give a hundred ticks up to one that gives a single one.
    const double finest = size / 100.0;
    double decade = std::pow(10.0, std::floor(std::log10(finest)));
    for (int i = 0; i < 6; ++i, decade *= 10.0) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double shown = mantissa * decade;
            if (shown >= finest) result.push_back(shown / scale);
        }
        if (!result.empty() && result.back() * scale >= size) break;
    }
    return result;
}

QVector<QString> NumberTicker::texts(const QVector<double>& ticks, double step) const {
    const int decimals = decimals_for(step * std::abs(_scale));
    QVector<QString> result;
    result.reserve(ticks.size());
    for (double tick : ticks) {
        // A multiple of the step that lands next to zero is zero: no "-0.0", no "1e-17".
        double shown = tick * _scale;
        if (std::abs(shown) < 1e-9 * step * std::abs(_scale)) shown = 0.0;
        result.append(text(shown, decimals));
    }
    return result;
}
