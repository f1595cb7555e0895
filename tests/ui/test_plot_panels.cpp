/*
 * Checks how measurement data becomes curves, scales and marks, without a device or the
 * controller. Helpers build sweeps and newest-first histories; PlotPanels::redraw takes them with
 * a frequency grid and a reference, and the tests read the result back from the QCustomPlot
 * graphs, axes and items. A panel remembers things between redraws, such as view limits, a view
 * taken over by the mouse and whether the welcome texts are gone, so the order of redraws within a
 * test matters. The last tests exercise ViewLimits by itself, first its range arithmetic and then
 * its effect on an axis.
 */
#include "common/console.h"
#include "ui/plotPanels.h"
#include "ui/plotReference.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace {

// Marks a place in a history that holds no sample. It doesn't compare equal even to itself, so
// tests must use std::isnan to find it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t history_size = Constants::ring_buffer_samples;
// Small enough for a double to hold whole microseconds exactly, as whole numbers are exact up to
// about 9.0e15. Stamps can therefore be compared without a tolerance of their own.
constexpr double t0 = 1700000000000000.0;  // a wall-clock stamp in microseconds

// Multiplies the step by the index instead of adding it up, so rounding errors don't pile up
// towards the end of the grid.
std::vector<double> grid(double first, double step, std::size_t n) {
    std::vector<double> g(n);
    for (std::size_t i = 0; i < n; ++i) g[i] = first + double(i) * step;
    return g;
}

// A history as the Worker holds it: newest first, NaN where never filled.
std::vector<double> history(const std::vector<double>& newest_first) {
    // The list may hold at most history_size values, as they are copied over the front of a vector
    // of that fixed length. An empty list gives a history made of NaN alone.
    std::vector<double> h(history_size, nan);
    std::copy(newest_first.begin(), newest_first.end(), h.begin());
    return h;
}

// `count` samples, 0.2 s apart, newest first; value(k) for sample k counted from the oldest.
template <class F>
std::pair<std::vector<double>, std::vector<double>> samples(std::size_t count, F value) {
    std::vector<double> t, y;
    for (std::size_t i = 0; i < count; ++i) {
        // Turns the storage position into the age order. With 100 samples, i = 0 gives k = 99,
        // stamped 19.8 s after t0, and i = 99 gives k = 0, stamped t0 itself.
        const std::size_t k = count - 1 - i;
        t.push_back(t0 + double(k) * 200000.0);
        y.push_back(value(k));
    }
    return {history(t), history(y)};
}

// Runs from 9995000 Hz to 10000000 Hz in 501 points, and several expected limits below derive from
// these two ends. It must stay in step with the 501 points expected of a drawn sweep.
const std::vector<double> sweep_grid = grid(9995000.0, 10.0, 501);

// A complete, noise-free data set whose values can be worked out by hand. The count sets the
// length of the three histories; the sweep is the same for any count.
PlotData measurement(std::size_t count = 100) {
    PlotData d;
    d.source = SourceType::serial;
    d.amplitude.resize(sweep_grid.size());
    d.phase.resize(sweep_grid.size());
    for (std::size_t i = 0; i < sweep_grid.size(); ++i) {
        // A bell-shaped peak: -10 dB at point 250, about -41.6 dB 40 points away from it and
        // practically -60 dB at both ends. The phase rises in a straight line from 0 to 90
        // degrees.
        d.amplitude[i] = -60.0 + 50.0 * std::exp(-std::pow((double(i) - 250.0) / 40.0, 2));
        d.phase[i] = 90.0 * double(i) / 500.0;
    }
    // The oldest frequency is 9998000.0 Hz. With the default 100 samples the newest, at the front,
    // is 9998009.9 Hz.
    std::tie(d.t1, d.d1) =
        samples(count, [](std::size_t k) { return 9998000.0 + 0.1 * double(k); });
    std::tie(d.t2, d.d2) = samples(count, [](std::size_t k) { return 3.0e-5 + 1e-9 * double(k); });
    // Climbs from 25.0 to 25.099 °C over 100 samples, which is far less than the smallest
    // temperature span the view allows.
    std::tie(d.t3, d.d3) = samples(count, [](std::size_t k) { return 25.0 + 0.001 * double(k); });
    return d;
}

// One press on a fresh reference switches it on and takes the newest entry of both histories, so
// one-element histories are enough to choose the reference values.
PlotReference reference_on(double frequency, double dissipation) {
    // Swallows the message that the press prints, so it doesn't mix with the test output.
    ConsoleCapture quiet;
    PlotReference r;
    r.press(history({frequency}), history({dissipation}), sweep_grid);
    return r;
}

// Indices used in this suite: 0 amplitude, 1 phase, 2 frequency, 3 dissipation, 4 temperature; 6
// and 7 replace 2 and 3 while a reference is on.
QColor colour(int index) {
    return QColor(Constants::plot_colors[std::size_t(index)]);
}

class PlotPanelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plots are not shown on screen, so they get a definite size here; positions in
        // pixels, as for mouse events and text layout, depend on it.
        plt.resize(900, 300);
        pltB.resize(900, 300);
        panels = std::make_unique<PlotPanels>(&plt, &pltB);
    }

    QCPAxis* axis(QCPAxisRect* rect, QCPAxis::AxisType type) const { return rect->axis(type); }

    // Declared before the panels, which work on these two plots: members are destroyed in reverse
    // order, so the panels go first.
    QCustomPlot plt, pltB;
    std::unique_ptr<PlotPanels> panels;
    // Not pressed, hence off: a redraw with it draws the values as measured.
    const PlotReference absolute;
};

// Positions are given as row and column of the plot's layout, so a title in row 0 sits directly
// above its axis rectangle in row 1 of the same column.
TEST_F(PlotPanelsTest, TitlesSitAboveTheirPlotsInTheirAreas) {
    EXPECT_EQ(panels->sweep_title()->text(), "Real-Time Plot: Amplitude / Phase");
    EXPECT_EQ(panels->history_title()->text(), "Real-Time Plot: Resonance Frequency / Dissipation");
    EXPECT_EQ(panels->temperature_title()->text(), "Real-Time Plot: Temperature");
    EXPECT_EQ(panels->sweep_title()->font().pointSize(), 10);
    EXPECT_EQ(panels->history_title()->font().pointSize(), 12);

    // Upper area: sweep on the left, temperature on the right; lower area: the history.
    EXPECT_EQ(plt.plotLayout()->element(0, 0), panels->sweep_title());
    EXPECT_EQ(plt.plotLayout()->element(1, 0), panels->sweep_rect());
    EXPECT_EQ(plt.plotLayout()->element(0, 1), panels->temperature_title());
    EXPECT_EQ(plt.plotLayout()->element(1, 1), panels->temperature_rect());
    EXPECT_EQ(pltB.plotLayout()->element(0, 0), panels->history_title());
    EXPECT_EQ(pltB.plotLayout()->element(1, 0), panels->history_rect());
    EXPECT_EQ(pltB.axisRectCount(), 1);
}

// One expected axis. Its rect is an index into the array of rectangles in the test below and has
// to follow that array's order.
struct AxisCase {
    int rect;  // 0 sweep, 1 history, 2 temperature
    QCPAxis::AxisType type;
    const char* label;
    int colour;  // -1: not coloured
};

TEST_F(PlotPanelsTest, AxesCarryTheirLabelsUnitsAndColours) {
    // The temperature plot has no row for a right-hand axis, because it shows a single quantity;
    // the check after the loop demands that this axis stays invisible.
    const AxisCase cases[] = {
        {0, QCPAxis::atBottom, "Frequency (MHz)", -1},
        {0, QCPAxis::atLeft, "Amplitude (dB)", 0},
        {0, QCPAxis::atRight, "Phase (deg)", 1},
        {1, QCPAxis::atBottom, "Time", -1},
        {1, QCPAxis::atLeft, "Resonance Frequency (Hz)", 2},
        {1, QCPAxis::atRight, "Dissipation (e-06)", 3},
        {2, QCPAxis::atBottom, "Time", -1},
        {2, QCPAxis::atLeft, "Temperature (\u00b0C)", 4},
    };
    QCPAxisRect* rects[] = {panels->sweep_rect(), panels->history_rect(),
                            panels->temperature_rect()};
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.label);
        QCPAxis* a = axis(rects[c.rect], c.type);
        EXPECT_TRUE(a->visible());
        // The degree sign is outside ASCII, so the expected label is decoded as UTF-8 explicitly.
        EXPECT_EQ(a->label(), QString::fromUtf8(c.label));
        if (c.colour >= 0) {
            EXPECT_EQ(a->labelColor(), colour(c.colour));
            EXPECT_EQ(a->labelFont().pointSize(), 10);
        }
    }
    EXPECT_FALSE(axis(panels->temperature_rect(), QCPAxis::atRight)->visible());
    for (QCPAxisRect* rect : rects) {
        EXPECT_TRUE(axis(rect, QCPAxis::atBottom)->grid()->visible());
        EXPECT_TRUE(axis(rect, QCPAxis::atLeft)->grid()->visible());
    }
}

TEST_F(PlotPanelsTest, TimeAxesAreDateAxesAndCurvesHaveTheirColours) {
    // The kind of axis is seen from its ticker: the cast gives null unless the ticker is a
    // DateAxis. Both history plots need one, while the sweep's x axis shows frequency and must not
    // have it.
    EXPECT_NE(
        dynamic_cast<DateAxis*>(axis(panels->history_rect(), QCPAxis::atBottom)->ticker().data()),
        nullptr);
    EXPECT_NE(dynamic_cast<DateAxis*>(
                  axis(panels->temperature_rect(), QCPAxis::atBottom)->ticker().data()),
              nullptr);
    EXPECT_EQ(
        dynamic_cast<DateAxis*>(axis(panels->sweep_rect(), QCPAxis::atBottom)->ticker().data()),
        nullptr);

    const std::pair<QCPGraph*, int> curves[] = {{panels->amplitude(), 0},
                                                {panels->phase(), 1},
                                                {panels->frequency(), 2},
                                                {panels->dissipation(), 3},
                                                {panels->temperature(), 4}};
    for (auto [graph, c] : curves) EXPECT_EQ(graph->pen().color(), colour(c));
    // The second quantity of a plot shares its x axis and has the right-hand scale.
    EXPECT_EQ(panels->phase()->keyAxis(), panels->amplitude()->keyAxis());
    // Separate value axes are what allow two quantities of very different size in one plot, such
    // as hertz near 1e7 beside a dissipation near 3e-5.
    EXPECT_EQ(panels->phase()->valueAxis(), axis(panels->sweep_rect(), QCPAxis::atRight));
    EXPECT_EQ(panels->dissipation()->keyAxis(), panels->frequency()->keyAxis());
    EXPECT_EQ(panels->dissipation()->valueAxis(), axis(panels->history_rect(), QCPAxis::atRight));
}

TEST_F(PlotPanelsTest, BothAreasAreDrawnOnTheDarkBackgroundWithAntialiasing) {
    for (QCustomPlot* plot : {&plt, &pltB}) {
        EXPECT_EQ(plot->antialiasedElements(), QCP::aeAll);
        // Renders off screen at a size of its own, so no visible window is needed. The pixel is
        // taken next to the corner, where the background shows.
        const QImage image = plot->toPixmap(200, 100).toImage();
        EXPECT_EQ(image.pixelColor(1, 1), QColor("#0e1c20"));
    }
}

TEST_F(PlotPanelsTest, WelcomeTextsShowUntilTheFirstRedrawAndNeverReturn) {
    struct Expected {
        const char* text;
        int point_size;
        QColor colour;
    };
    const Expected expected[] = {
        {"Welcome to the real-time Lunaro K-5 device GUI", 14, QColor(255, 255, 255)},
        {"Please do not forget, if needed, to calibrate (in air) your device with the properly "
         "selected quartz before starting.",
         10, QColor(250, 250, 250)},
        {"Please check the command line on the side for useful information.", 10,
         QColor(250, 250, 250)},
        {"(https://www.example.com - info@example.com)", 10, QColor(250, 250, 250)},
    };
    ASSERT_TRUE(panels->welcome_shown());
    const int follow_marks = 1;  // one per plot, hidden while it follows
    // Four texts and the hidden follow mark. A hidden item still counts as an item, which is why
    // the mark has to be added.
    EXPECT_EQ(pltB.itemCount(), 4 + follow_marks);
    const auto texts = panels->welcome_texts();
    // At any width each text is whole (wrapped, not cut) inside the plot, the texts
    // keep their order from the top and none touches the next.
    for (int width : {300, 705, 1600}) {
        SCOPED_TRACE(width);
        // The new size reaches the layout in the replot, so positions and wrapping are read after
        // it.
        pltB.resize(width, 300);
        pltB.replot();
        const QRect area = panels->history_rect()->rect();
        QRect above;
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(texts[i], nullptr);
            // Wrapping puts line breaks into the text. simplified() turns them into single blanks,
            // so the same expected string fits at each of the three widths.
            EXPECT_EQ(texts[i]->text().simplified().toStdString(), expected[i].text);
            EXPECT_EQ(texts[i]->font().pointSize(), expected[i].point_size);
            EXPECT_EQ(texts[i]->color(), expected[i].colour);
            EXPECT_EQ(texts[i]->positionAlignment(), Qt::AlignHCenter | Qt::AlignVCenter);
            // Measures the text with its line breaks. As the item is centred on its position, half
            // the size to either side gives the area it covers.
            const QSize size = QFontMetrics(texts[i]->font())
                                   .boundingRect(QRect(), Qt::AlignHCenter, texts[i]->text())
                                   .size();
            const QPointF centre = texts[i]->position->pixelPosition();
            const QRect drawn(
                QPoint(int(centre.x() - size.width() / 2.0), int(centre.y() - size.height() / 2.0)),
                size);
            // Full containment, height included, is asked from a width of 705 on. At 300 the
            // longer wrapped texts take more height, so just the left and right edges and the
            // order are checked.
            if (width >= 705) {
                EXPECT_TRUE(area.contains(drawn));
            }
            EXPECT_GE(drawn.left(), area.left());
            EXPECT_LE(drawn.right(), area.right());
            // The first text has no predecessor. From the second on, the top must lie below the
            // bottom of the text before it.
            if (i > 0) {
                EXPECT_GT(drawn.top(), above.bottom());
            }
            above = drawn;
        }
    }
    EXPECT_EQ(pltB.itemCount(), 4 + follow_marks);

    panels->redraw(measurement(), sweep_grid, absolute);
    EXPECT_FALSE(panels->welcome_shown());
    // The welcome texts are removed from the plot, not merely hidden, so the follow mark is the
    // one item left. A further redraw must not add them again.
    EXPECT_EQ(pltB.itemCount(), follow_marks);
    panels->redraw(measurement(), sweep_grid, absolute);
    EXPECT_EQ(pltB.itemCount(), follow_marks);
}

TEST_F(PlotPanelsTest, MeasurementRedrawShowsTheSweepOnItsGridAndTheHistoriesOldestFirst) {
    const PlotData d = measurement(100);
    panels->redraw(d, sweep_grid, absolute);

    ASSERT_EQ(panels->amplitude()->dataCount(), 501);
    ASSERT_EQ(panels->phase()->dataCount(), 501);
    // Both ends and the middle are enough to catch a shifted or reversed sweep, because the phase
    // differs at these three points.
    for (int i : {0, 250, 500}) {
        EXPECT_DOUBLE_EQ(panels->amplitude()->data()->at(i)->key, sweep_grid[std::size_t(i)]);
        EXPECT_DOUBLE_EQ(panels->amplitude()->data()->at(i)->value, d.amplitude[std::size_t(i)]);
        EXPECT_DOUBLE_EQ(panels->phase()->data()->at(i)->value, d.phase[std::size_t(i)]);
    }
    // Unfilled places are left out; the oldest sample comes first.
    for (QCPGraph* graph : {panels->frequency(), panels->dissipation(), panels->temperature()})
        ASSERT_EQ(graph->dataCount(), 100);
    // The data arrives newest first, but the graph is sorted by time: index 0 is the sample at t0
    // and index 99 the one 19.8 s later.
    EXPECT_DOUBLE_EQ(panels->frequency()->data()->at(0)->key, t0);
    EXPECT_DOUBLE_EQ(panels->frequency()->data()->at(0)->value, 9998000.0);
    EXPECT_DOUBLE_EQ(panels->frequency()->data()->at(99)->value, 9998000.0 + 9.9);
    EXPECT_DOUBLE_EQ(panels->dissipation()->data()->at(99)->value, 3.0e-5 + 99e-9);
    EXPECT_DOUBLE_EQ(panels->temperature()->data()->at(99)->key, t0 + 99 * 200000.0);
    EXPECT_DOUBLE_EQ(panels->temperature()->data()->at(99)->value, 25.099);
}

TEST_F(PlotPanelsTest, ANaNSampleIsKeptAsAGapInTheCurve) {
    PlotData d = measurement(10);
    d.d1[3] = nan;  // newest first: the seventh sample counted from the oldest
    panels->redraw(d, sweep_grid, absolute);
    // The count stays at 10: a NaN among the samples is kept so that the line breaks there, while
    // places without a stamp are dropped.
    ASSERT_EQ(panels->frequency()->dataCount(), 10);
    EXPECT_TRUE(std::isnan(panels->frequency()->data()->at(6)->value));
    EXPECT_FALSE(std::isnan(panels->frequency()->data()->at(5)->value));
    // The gap does not spoil the scale.
    EXPECT_TRUE(std::isfinite(panels->frequency()->valueAxis()->range().lower));
}

TEST_F(PlotPanelsTest, AnInfiniteSampleDoesNotStopTheScaleFollowingTheOthers) {
    PlotData d = measurement(10);
    // An infinite value would make the scale infinite if it took part in finding the data range.
    d.d2[5] = std::numeric_limits<double>::infinity();
    // Stretches the finite data from 3.0e-5 to 3.5e-5, a span of 5e-6. The range has to cover both
    // ends and stay below 1e-5, so a scale that stopped following would be noticed.
    d.d2[0] = 3.5e-5;  // the newest moves the data range
    panels->redraw(d, sweep_grid, absolute);
    const QCPRange range = panels->dissipation()->valueAxis()->range();
    EXPECT_TRUE(std::isfinite(range.lower) && std::isfinite(range.upper));
    EXPECT_TRUE(range.contains(3.0e-5) && range.contains(3.5e-5));
    EXPECT_LT(range.size(), 1e-5);
}

TEST_F(PlotPanelsTest, CalibrationSweepIsDrawnOnTheOneKilohertzGridOfItsOwnLength) {
    for (std::size_t n : {std::size_t(5001), std::size_t(50001)}) {
        SCOPED_TRACE(n);
        PlotData d;
        d.source = SourceType::calibration;
        // The length alone decides where the sweep ends: 5001 points reach from 1 MHz to 6 MHz and
        // 50001 points reach 51 MHz.
        d.amplitude.assign(n, -40.0);
        d.phase.assign(n, 10.0);
        d.t1 = d.d1 = d.t2 = d.d2 = d.t3 = d.d3 = history({});
        // The grid argument is empty on purpose; a calibration sweep must get its frequencies from
        // its own length.
        panels->redraw(d, {}, absolute);
        ASSERT_EQ(panels->amplitude()->dataCount(), int(n));
        ASSERT_EQ(panels->phase()->dataCount(), int(n));
        EXPECT_DOUBLE_EQ(panels->amplitude()->data()->at(0)->key, 1000000.0);
        EXPECT_DOUBLE_EQ(panels->amplitude()->data()->at(1)->key, 1001000.0);
        EXPECT_DOUBLE_EQ(panels->phase()->data()->at(int(n) - 1)->key,
                         1000000.0 + double(n - 1) * 1000.0);
        EXPECT_EQ(panels->frequency()->dataCount(), 0);
    }
}

// The outcome pair (error flag, peak flag) comes where temperatures do; drawn, it made a
// point at the epoch with 1970 dates on the time axis.
TEST_F(PlotPanelsTest, CalibrationOutcomeIsNoTemperatureAndIsNotDrawn) {
    // Fills the temperature curve first, so a count of 0 later shows that the calibration removed
    // the old samples and added none.
    panels->redraw(measurement(), sweep_grid, absolute);  // an earlier run's temperatures
    PlotData d;
    d.source = SourceType::calibration;
    d.amplitude.assign(50001, 0.0);
    d.phase.assign(50001, 0.0);
    d.t1 = d.d1 = d.t2 = d.d2 = history({});
    // A stamp of 0.0 with the value 1.0 has the form of a real temperature sample; what tells it
    // apart is the calibration source.
    d.t3 = history({0.0});
    d.d3 = history({1.0});
    panels->redraw(d, {}, absolute);
    EXPECT_EQ(panels->temperature()->dataCount(), 0);
    // Without data the time axis has no meaningful range, so its numbers are switched off.
    EXPECT_FALSE(axis(panels->temperature_rect(), QCPAxis::atBottom)->tickLabels());
}

TEST_F(PlotPanelsTest, ASweepOfAnotherLengthThanTheGridIsNotDrawnAndTheTickGoesOn) {
    // Clear Plots sizes the zero arrays by the spin box, which may differ from the grid.
    PlotData d = measurement(20);
    // 500 values against the 501 points of the grid: one short is enough for the sweep to be left
    // out.
    d.amplitude.assign(500, 0.0);
    d.phase.assign(500, 0.0);
    // A matching sweep is drawn first, so the empty graphs afterwards prove that the old curve was
    // taken away and not left standing.
    panels->redraw(measurement(20), sweep_grid, absolute);
    panels->redraw(d, sweep_grid, absolute);
    EXPECT_EQ(panels->amplitude()->dataCount(), 0);
    EXPECT_EQ(panels->phase()->dataCount(), 0);
    // The length check concerns the sweep alone; the histories of the same redraw must still
    // appear.
    EXPECT_EQ(panels->frequency()->dataCount(), 20);

    panels->redraw(measurement(20), sweep_grid, absolute);  // the next full sweep is drawn again
    EXPECT_EQ(panels->amplitude()->dataCount(), 501);
}

TEST_F(PlotPanelsTest, EachRightAxisFollowsItsOwnCurveWhileTheXRangeIsShared) {
    panels->redraw(measurement(), sweep_grid, absolute);
    const QCPRange amplitude = axis(panels->sweep_rect(), QCPAxis::atLeft)->range();
    const QCPRange phase = axis(panels->sweep_rect(), QCPAxis::atRight)->range();
    EXPECT_TRUE(amplitude.contains(-60.0) && amplitude.contains(-10.0));
    // 45 lies in the middle of the phase data and -30 in the middle of the amplitude data. A scale
    // shared by both curves would contain them, so their absence proves that the two axes are
    // scaled separately.
    EXPECT_FALSE(amplitude.contains(45.0));
    EXPECT_TRUE(phase.contains(0.0) && phase.contains(90.0));
    EXPECT_FALSE(phase.contains(-30.0));
    const QCPRange x = axis(panels->sweep_rect(), QCPAxis::atBottom)->range();
    // The x axis spans the grid from end to end with no margin added.
    EXPECT_DOUBLE_EQ(x.lower, sweep_grid.front());
    EXPECT_DOUBLE_EQ(x.upper, sweep_grid.back());

    const QCPRange dissipation = axis(panels->history_rect(), QCPAxis::atRight)->range();
    EXPECT_TRUE(dissipation.contains(3.0e-5) && dissipation.contains(3.0e-5 + 99e-9));
    EXPECT_LT(dissipation.size(), 1e-4);
}

TEST_F(PlotPanelsTest, MeasurementSetsTheViewLimitsOfTheAbsoluteViews) {
    panels->redraw(measurement(), sweep_grid, absolute);
    const auto& f = panels->frequency_limits().current();
    EXPECT_EQ(f.y_min, sweep_grid.front());
    EXPECT_EQ(f.y_max, sweep_grid.back());
    EXPECT_EQ(f.min_y_range, 10.0);
    EXPECT_EQ(f.max_y_range, 10000.0);
    const auto& d = panels->dissipation_limits().current();
    EXPECT_EQ(d.y_min, 0.0);
    // Equal to the grid's 5000 Hz span divided by its first frequency, about 5.0e-4.
    EXPECT_DOUBLE_EQ(*d.y_max, 5000.0 / 9995000.0);
    EXPECT_EQ(d.min_y_range, 1e-06);
    EXPECT_FALSE(d.max_y_range);
    const auto& t = panels->temperature_limits().current();
    EXPECT_EQ(t.y_min, -10.0);
    EXPECT_EQ(t.y_max, 50.0);
    EXPECT_EQ(t.min_y_range, 0.5);

    // The samples vary by 10 Hz, but the view shows at least 10 Hz and stays in the band.
    QCPAxis* y = panels->frequency()->valueAxis();
    // Limits act on a range as soon as it is set. This one is 1 Hz wide and grows around its
    // centre to 10 Hz, from 9997995.5 to 9998005.5.
    y->setRange(9998000.0, 9998001.0);
    EXPECT_NEAR(y->range().size(), 10.0, 1e-6);
    EXPECT_NEAR(y->range().center(), 9998000.5, 1e-6);
    // 20 Hz is an allowed width, so the range keeps it and is shifted as a whole to 9995000
    // through 9995020.
    y->setRange(9990000.0, 9990020.0);  // below the band: moved into it
    EXPECT_DOUBLE_EQ(y->range().lower, sweep_grid.front());
    EXPECT_NEAR(y->range().size(), 20.0, 1e-6);
    QCPAxis* temperature = panels->temperature()->valueAxis();
    // Widened from 0.1 to the smallest span of 0.5 °C, which gives about 24.8 to 25.3.
    temperature->setRange(25.0, 25.1);
    EXPECT_NEAR(temperature->range().size(), 0.5, 1e-9);
}

TEST_F(PlotPanelsTest, CalibrationSetsNoLimitsAndKeepsThoseOfAnEarlierRun) {
    PlotData cal;
    cal.source = SourceType::calibration;
    cal.amplitude.assign(100, 0.0);
    cal.phase.assign(100, 0.0);
    cal.t1 = cal.d1 = cal.t2 = cal.d2 = cal.t3 = cal.d3 = history({});
    panels->redraw(cal, {}, absolute);
    // On fresh panels a calibration leaves the limits unset, since its sweep says nothing about
    // the band of a later measurement.
    EXPECT_FALSE(panels->frequency_limits().current().min_y_range);
    EXPECT_FALSE(panels->temperature_limits().current().y_min);

    // With the limits of a measurement in place, a second calibration must leave them as they are.
    panels->redraw(measurement(), sweep_grid, absolute);
    panels->redraw(cal, {}, absolute);
    EXPECT_EQ(panels->frequency_limits().current().max_y_range, 10000.0);
    EXPECT_EQ(panels->temperature_limits().current().min_y_range, 0.5);
}

TEST_F(PlotPanelsTest, ReferenceShowsRelativeCurvesInTheirColoursWithinTheShiftedBand) {
    panels->redraw(measurement(), sweep_grid, absolute);
    // Equal to the oldest sample, so the relative curves start at zero and end at 9.9 Hz and
    // 99e-9.
    const double f_ref = 9998000.0, d_ref = 3.0e-5;
    panels->redraw(measurement(), sweep_grid, reference_on(f_ref, d_ref));

    QCPAxis* left = axis(panels->history_rect(), QCPAxis::atLeft);
    QCPAxis* right = axis(panels->history_rect(), QCPAxis::atRight);
    EXPECT_EQ(left->labelColor(), colour(6));
    EXPECT_EQ(right->labelColor(), colour(7));
    EXPECT_EQ(panels->frequency()->pen().color(), colour(6));
    EXPECT_EQ(panels->dissipation()->pen().color(), colour(7));
    // Subtracting two numbers near 1e7 leaves a rounding error of up to about 1e-9, so the result
    // is compared with a tolerance instead of to the last digit.
    EXPECT_NEAR(panels->frequency()->data()->at(99)->value, 9.9, 1e-6);
    EXPECT_NEAR(panels->dissipation()->data()->at(99)->value, 99e-9, 1e-15);
    EXPECT_DOUBLE_EQ(panels->temperature()->data()->at(99)->value, 25.099);  // never relative

    const auto& f = panels->frequency_limits().current();
    // The band moves with the reference: 9995000 and 10000000 minus 9998000 give -3000 and 2000
    // Hz.
    EXPECT_EQ(f.y_min, sweep_grid.front() - f_ref);
    EXPECT_EQ(f.y_max, sweep_grid.back() - f_ref);
    EXPECT_EQ(f.min_y_range, 5.0);
    EXPECT_EQ(f.max_y_range, 10000.0);  // kept from the absolute view
    const auto& d = panels->dissipation_limits().current();
    EXPECT_DOUBLE_EQ(*d.y_min, -d_ref);
    // The absolute bound of about 5.0e-4 less the reference of 3.0e-5, roughly 4.7e-4.
    EXPECT_DOUBLE_EQ(*d.y_max, 5000.0 / 9995000.0 - d_ref);
    EXPECT_EQ(d.min_y_range, 1e-07);
    EXPECT_EQ(panels->temperature_limits().current().min_y_range, 0.5);  // kept

    // Width 1 grows around its centre 1.5 to 5 Hz, giving -1 to 4.
    left->setRange(1.0, 2.0);  // no closer than 5 Hz
    EXPECT_NEAR(left->range().size(), 5.0, 1e-9);
    // The width of 1000 Hz is allowed, so the range is moved up until it starts at -3000.
    left->setRange(-9000.0, -8000.0);  // not outside the shifted band
    EXPECT_DOUBLE_EQ(left->range().lower, sweep_grid.front() - f_ref);

    // Drawing with a reference that is off must undo the colours and the subtraction; nothing
    // relative may stick to the panels.
    panels->redraw(measurement(), sweep_grid, absolute);  // reset: absolute colours again
    EXPECT_EQ(left->labelColor(), colour(2));
    EXPECT_EQ(right->labelColor(), colour(3));
    EXPECT_DOUBLE_EQ(panels->frequency()->data()->at(99)->value, 9998000.0 + 9.9);
}

TEST_F(PlotPanelsTest, ClearEmptiesTheHistoryPlotsOnly) {
    panels->redraw(measurement(), sweep_grid, absolute);
    // Only the three curves over time are emptied. The sweep shows a current state and not a
    // history, so it stays until the next redraw.
    panels->clear_histories();
    EXPECT_EQ(panels->frequency()->dataCount(), 0);
    EXPECT_EQ(panels->dissipation()->dataCount(), 0);
    EXPECT_EQ(panels->temperature()->dataCount(), 0);
    EXPECT_EQ(panels->amplitude()->dataCount(), 501);
    EXPECT_EQ(panels->phase()->dataCount(), 501);
}

TEST_F(PlotPanelsTest, AResizeKeepsTheCurves) {
    panels->redraw(measurement(), sweep_grid, absolute);
    plt.resize(500, 200);
    pltB.resize(500, 200);
    // Lets pending resize events reach the plots before they are drawn again.
    QApplication::processEvents();
    plt.replot();
    pltB.replot();
    for (QCPGraph* graph : {panels->amplitude(), panels->phase(), panels->frequency(),
                            panels->dissipation(), panels->temperature()})
        EXPECT_GT(graph->dataCount(), 0);
}

TEST_F(PlotPanelsTest, AWheelZoomHoldsTheViewUntilADoubleClick) {
    // Starts with 50 samples, ending 9.8 s after t0, so that the redraw with 100 samples has newer
    // data for a following view to move to.
    panels->redraw(measurement(50), sweep_grid, absolute);
    QCPAxis* x = axis(panels->history_rect(), QCPAxis::atBottom);
    const QPointF centre = panels->history_rect()->rect().center();
    QWheelEvent wheel(centre, pltB.mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the zoomed range can be read on the next
    // line.
    QApplication::sendEvent(&pltB, &wheel);
    const QCPRange zoomed = x->range();

    panels->redraw(measurement(100), sweep_grid, absolute);  // more samples: wider data
    EXPECT_EQ(x->range(), zoomed);

    // The double click hands the view back to the data: the range jumps to the full 19.8 s, the
    // samples added during the hold included.
    QMouseEvent click(QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&pltB, &click);
    EXPECT_DOUBLE_EQ(x->range().lower, t0);
    EXPECT_DOUBLE_EQ(x->range().upper, t0 + 99 * 200000.0);
}

// Taking a plot over by wheel or drag shows its follow mark at once; one click on the mark
// makes the plot follow the data again, and only that plot.
TEST_F(PlotPanelsTest, TheFollowMarkShowsATakenOverPlotAndOneClickOnItFollowsAgain) {
    // Both ways of taking a plot over are tried on each of the panels' rectangles. A round ends
    // with the plot following again, which the next round needs as its starting point.
    enum Gesture { wheel, drag };
    for (Gesture gesture : {wheel, drag})
        for (QCPAxisRect* rect : panels->rects()) {
            SCOPED_TRACE(std::string(gesture == wheel ? "wheel " : "drag ") +
                         rect->axis(QCPAxis::atLeft)->label().toStdString());
            QCustomPlot* plot = rect->parentPlot();
            // Goes back to 50 samples in each round, so the redraw with 100 samples below again
            // brings data beyond the held view.
            panels->redraw(measurement(50), sweep_grid, absolute);
            ASSERT_TRUE(panels->following(rect));
            EXPECT_FALSE(panels->follow_mark(rect)->visible());

            const QPoint centre = rect->rect().center();
            if (gesture == wheel) {
                QWheelEvent event(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(plot, &event);
            } else {
                QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, centre);
                // The move is built by hand so that it carries the held left button, which is what
                // makes it a drag and not a plain hover.
                QMouseEvent move(QEvent::MouseMove, centre + QPoint(30, 10), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(plot, &move);
                QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, centre + QPoint(30, 10));
            }
            EXPECT_FALSE(panels->following(rect));
            QCPItemText* mark = panels->follow_mark(rect);
            ASSERT_TRUE(mark->visible());
            // The upper area holds two plots in one widget, so a gesture in one of them must not
            // stop its neighbour from following.
            for (QCPAxisRect* other : panels->rects())
                if (other != rect) {
                    EXPECT_TRUE(panels->following(other));
                }

            panels->redraw(measurement(100), sweep_grid, absolute);
            const QCPRange held = rect->axis(QCPAxis::atBottom)->range();
            // The sweep's x axis covers the same grid however many samples there are, so a held
            // range can't be told from a following one there.
            if (rect != panels->sweep_rect()) {  // the newer samples stay outside
                EXPECT_LT(held.upper, t0 + 99 * 200000.0 - 1.0);
            }

            // Brings the mark's position up to date before it is turned into pixels for the click.
            plot->replot();
            // The point lies 10 pixels left of and 8 below the mark's anchor, inside its text. If
            // the mark's alignment or size changes, this offset has to follow.
            const QPoint on_mark = mark->position->pixelPosition().toPoint() + QPoint(-10, 8);
            QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, on_mark);
            EXPECT_TRUE(panels->following(rect));
            EXPECT_FALSE(mark->visible());
            if (rect != panels->sweep_rect()) {
                EXPECT_DOUBLE_EQ(rect->axis(QCPAxis::atBottom)->range().lower, t0);
                EXPECT_DOUBLE_EQ(rect->axis(QCPAxis::atBottom)->range().upper, t0 + 99 * 200000.0);
            }
        }
}

// Limits are listed as lowest value, highest value, smallest width and largest width; an empty
// pair of braces means no such limit.
struct LimitCase {
    const char* name;
    QCPRange range;
    ViewLimits::Setting limits;
    QCPRange expected;
};

class ViewLimitsCase : public ::testing::TestWithParam<LimitCase> {};

// The width is settled first and the position second. "widened_at_bound" shows why: 0 to 1 grows
// around 0.5 to -4.5 through 5.5, then moves up to 0 through 10 without losing its width. In
// "max_beats_min" the bounds are 8 apart, so they win over a smallest width of 10.
TEST_P(ViewLimitsCase, ClampsExtentThenPosition) {
    const QCPRange r = ViewLimits::limited(GetParam().range, GetParam().limits);
    EXPECT_NEAR(r.lower, GetParam().expected.lower, 1e-9);
    EXPECT_NEAR(r.upper, GetParam().expected.upper, 1e-9);
}

// The case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores, hence no blanks in them.
INSTANTIATE_TEST_SUITE_P(
    Table, ViewLimitsCase,
    ::testing::Values(LimitCase{"none", {1, 2}, {}, {1, 2}},
                      LimitCase{"widened", {4, 6}, {{}, {}, 10.0, {}}, {0, 10}},
                      LimitCase{"narrowed", {0, 100}, {{}, {}, {}, 10.0}, {45, 55}},
                      LimitCase{"shifted_up", {-5, 5}, {0.0, 100.0, {}, {}}, {0, 10}},
                      LimitCase{"shifted_down", {95, 105}, {0.0, 100.0, {}, {}}, {90, 100}},
                      LimitCase{"bounds_narrow", {-50, 150}, {0.0, 100.0, {}, {}}, {0, 100}},
                      LimitCase{"max_beats_min", {4, 6}, {0.0, 8.0, 10.0, {}}, {0, 8}},
                      LimitCase{"widened_at_bound", {0, 1}, {0.0, 100.0, 10.0, {}}, {0, 10}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewLimits, EachSettingChangesOnlyWhatItNames) {
    QCustomPlot plot;
    ViewLimits limits(plot.yAxis);
    limits.set({0.0, 100.0, 10.0, 50.0});
    // Empty entries mean "leave as it is", so the bounds and the largest width from the first call
    // survive while the smallest width drops from 10 to 5.
    limits.set({{}, {}, 5.0, {}});
    EXPECT_EQ(limits.current().y_min, 0.0);
    EXPECT_EQ(limits.current().y_max, 100.0);
    EXPECT_EQ(limits.current().min_y_range, 5.0);
    EXPECT_EQ(limits.current().max_y_range, 50.0);
    // As an empty entry already means "unchanged", removing a limit needs a value of its own, and
    // NaN serves for that. The lower bound must not be touched by it.
    limits.set({{}, nan, {}, {}});  // no upper bound any more
    EXPECT_FALSE(limits.current().y_max);
    EXPECT_EQ(limits.current().y_min, 0.0);
}

TEST(ViewLimits, ASettingAppliesToTheCurrentRangeAtOnce) {
    QCustomPlot plot;
    // Set before the limits exist, so nothing changes the range yet. The later call widens it to
    // 195.5 through 205.5 and then moves it down to 90 through 100, without waiting for another
    // range change.
    plot.yAxis->setRange(200, 201);
    ViewLimits limits(plot.yAxis);
    limits.set({0.0, 100.0, 10.0, {}});
    EXPECT_DOUBLE_EQ(plot.yAxis->range().upper, 100.0);
    EXPECT_DOUBLE_EQ(plot.yAxis->range().lower, 90.0);
}

}  // namespace
