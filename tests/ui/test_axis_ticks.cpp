#include "common/constants.h"
#include "ui/appWindows.h"
#include "ui/fittingTicker.h"
#include "ui/plotPanels.h"
#include "ui/plotReference.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QSet>
#include <cmath>
#include <limits>
#include <string>

// Tick labels of every axis of the plot window, at its minimum size and at a large one,
// over the spans a run goes through: adjacent labels never overlap and no label repeats.

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double t0 = 1765796520000000.0;  // Dec-15 11:02:00 as a wall-clock stamp

std::vector<double> newest_first(std::vector<double> oldest_first) {
    std::vector<double> h(Constants::ring_buffer_samples, nan);
    std::copy(oldest_first.rbegin(), oldest_first.rend(), h.begin());
    return h;
}

// A measurement whose histories span `seconds`, with a 5 kHz sweep around 10 MHz.
PlotData measurement(double seconds, double frequency_spread) {
    PlotData d;
    d.source = SourceType::serial;
    const std::size_t points = 501, samples = 200;
    for (std::size_t i = 0; i < points; ++i) {
        d.amplitude.push_back(-60.0 + 50.0 * std::exp(-std::pow((double(i) - 250.0) / 40.0, 2)));
        d.phase.push_back(90.0 * double(i) / 500.0);
    }
    std::vector<double> t, f, dissipation, temperature;
    for (std::size_t k = 0; k < samples; ++k) {
        const double x = double(k) / double(samples - 1);
        t.push_back(t0 + x * seconds * 1e6);
        f.push_back(9998000.0 + frequency_spread * std::sin(6.0 * x));
        dissipation.push_back(3.5e-4 + 2e-7 * std::cos(5.0 * x));
        temperature.push_back(25.0 + 0.3 * std::sin(3.0 * x));
    }
    d.t1 = d.t2 = d.t3 = newest_first(t);
    d.d1 = newest_first(f);
    d.d2 = newest_first(dissipation);
    d.d3 = newest_first(temperature);
    return d;
}

PlotData calibration_sweep() {
    PlotData d;
    d.source = SourceType::calibration;
    for (int i = 0; i < Constants::calibration_default_samples; ++i) {
        d.amplitude.push_back(-40.0 + std::sin(i * 1e-3));
        d.phase.push_back(10.0 * std::cos(i * 1e-3));
    }
    d.t1 = d.d1 = d.t2 = d.d2 = d.t3 = d.d3 = newest_first({});
    return d;
}

std::vector<double> sweep_grid() {
    std::vector<double> g(501);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = 9995000.0 + 10.0 * double(i);
    return g;
}

struct Span {
    const char* name;
    double seconds;
    bool calibration;
};

class TickLabels : public ::testing::TestWithParam<std::tuple<QSize, Span>> {};

// Where the axis draws a label: centred on its tick, across the axis.
QRect label_rect(QCPAxis* axis, double tick, const QString& text) {
    const QSize size = QFontMetrics(axis->tickLabelFont())
                           .boundingRect(QRect(), Qt::AlignHCenter | Qt::TextDontClip, text)
                           .size();
    const double at = axis->coordToPixel(tick);
    if (axis->orientation() == Qt::Horizontal)
        return QRect(int(std::floor(at - size.width() / 2.0)), 0, size.width(), size.height());
    return QRect(0, int(std::floor(at - size.height() / 2.0)), size.width(), size.height());
}

TEST_P(TickLabels, AdjacentLabelsAreApartAndNoneRepeats) {
    const auto [size, span] = GetParam();
    PlotsWindow window;
    PlotPanels panels(window.ui2.plt, window.ui2.pltB);
    window.resize(size);
    window.show();
    QApplication::processEvents();
    const PlotReference absolute;
    if (span.calibration)
        panels.redraw(calibration_sweep(), {}, absolute);
    else
        panels.redraw(measurement(span.seconds, 0.5), sweep_grid(), absolute);
    // The layout settles in the replots the panels queue after a change of axis length.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    window.ui2.plt->replot();
    window.ui2.pltB->replot();

    int axes_checked = 0;
    for (QCPAxisRect* rect : panels.rects())
        for (QCPAxis* axis : rect->axes()) {
            if (!axis->visible() || !axis->tickLabels()) continue;
            SCOPED_TRACE(axis->label().toStdString());
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> labels = axis->tickVectorLabels();
            ASSERT_EQ(ticks.size(), labels.size());
            // An axis that shows data names at least two places along it.
            EXPECT_GE(labels.size(), 2);
            ++axes_checked;
            // Numbers of one axis with the same decimals ("4.990", "4.995"), so that they
            // line up; clock times are labelled as such, without a unit of seconds.
            if (dynamic_cast<NumberTicker*>(axis->ticker().data())) {
                const auto decimals = [](const QString& label) {
                    const int point = label.indexOf('.');
                    return point < 0 ? 0 : int(label.size()) - point - 1;
                };
                for (const QString& label : labels)
                    EXPECT_EQ(decimals(label), decimals(labels.front()))
                        << label.toStdString() << " beside " << labels.front().toStdString();
            } else if (axis->axisType() == QCPAxis::atBottom) {
                EXPECT_EQ(axis->label(), "Time");
            }
            // A time label reads with the date last shown on the axis (it is shown where
            // the day changes), so "06:00" on two days is no repeat.
            QSet<QString> seen;
            QString date;
            for (int i = 0; i < labels.size(); ++i) {
                const QStringList lines = labels[i].split('\n');
                if (lines.size() > 1) date = lines[1];
                const QString reading = date + ' ' + lines[0];
                EXPECT_FALSE(seen.contains(reading)) << reading.toStdString();
                seen.insert(reading);
                if (i == 0) continue;
                const QRect a = label_rect(axis, ticks[i - 1], labels[i - 1]);
                const QRect b = label_rect(axis, ticks[i], labels[i]);
                EXPECT_FALSE(a.intersects(b))
                    << labels[i - 1].toStdString() << " | " << labels[i].toStdString();
            }
        }
    // Sweep (3 axes), history (3) and temperature (2), or the sweep alone in calibration.
    EXPECT_EQ(axes_checked, span.calibration ? 3 : 8);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TickLabels,
    ::testing::Combine(::testing::Values(QSize(705, 518), QSize(1600, 1000), QSize(1920, 1080)),
                       ::testing::Values(Span{"seconds", 2.0, false}, Span{"minute", 45.0, false},
                                         Span{"minutes", 600.0, false},
                                         Span{"hours", 3 * 3600.0, false},
                                         Span{"days", 3 * 86400.0, false},
                                         Span{"calibration", 0.0, true})),
    [](const auto& p) {
        const QSize size = std::get<0>(p.param);
        return std::string(std::get<1>(p.param).name) + "_" + std::to_string(size.width()) + "x" +
               std::to_string(size.height());
    });

}  // namespace
