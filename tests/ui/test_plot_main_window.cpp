#include "common/console.h"
#include "common/numberFormat.h"
#include "controllerFixture.h"
#include "core/worker.h"
#include "test_support.h"
#include "ui/mainWindow.h"
#include "ui/plotPanels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QWheelEvent>

#include <cmath>

namespace {

using ::testing::HasSubstr;

// The controller's side of the plots: panels built into the plot window, the plotting
// half of the tick, and the two plot buttons, before and during a run.
class PlotWindowTest : public SimulatedRunFixture {};

TEST_F(PlotWindowTest, PanelsAreBuiltIntoThePlotWindowsTwoAreas) {
    MainWindow window(context());
    PlotPanels& panels = MainWindowProbe(window).panels();
    EXPECT_EQ(panels.sweep_rect()->parentPlot(), window.plots_window().ui2.plt);
    EXPECT_EQ(panels.temperature_rect()->parentPlot(), window.plots_window().ui2.plt);
    EXPECT_EQ(panels.history_rect()->parentPlot(), window.plots_window().ui2.pltB);
    EXPECT_TRUE(panels.welcome_shown());
}

TEST_F(PlotWindowTest, TheFirstTickRemovesTheWelcomeTextsAndSurvivesAMissingGrid) {
    MainWindow window(context());
    MainWindowProbe probe(window);
    // Before START there is no grid: the sweep arrays have nothing to be drawn against.
    probe.tick();
    EXPECT_FALSE(probe.panels().welcome_shown());
    EXPECT_EQ(probe.panels().amplitude()->dataCount(), 0);
    EXPECT_EQ(probe.panels().frequency()->dataCount(), 0);
}

TEST_F(PlotWindowTest, ButtonsDoNothingWhileTheNewestFrequencyIsNaN) {
    MainWindow window(context());
    console.clear();
    window.reference();
    window.clear();
    const PlotReference& reference = MainWindowProbe(window).reference();
    EXPECT_FALSE(reference.on);
    EXPECT_EQ(reference.frequency_text, "not set");
    EXPECT_EQ(console.text(), "");
}

TEST_F(PlotWindowTest, ReferenceAndClearActOnTheRunsSamplesAndPlots) {
    MainWindow window(context());
    monitor(window);
    MainWindowProbe probe(window);
    const Ui_Info& info = window.info_window().ui3;
    PlotPanels& panels = probe.panels();
    EXPECT_EQ(panels.amplitude()->dataCount(), 501);
    ASSERT_GT(panels.frequency()->dataCount(), 0);

    const double newest_frequency = window.worker().get_d1_buffer().front();
    const double newest_stamp = window.worker().get_t1_buffer().front();
    // The run goes on meanwhile and may print its sweep count between the lines.
    console.clear();
    window.reference();
    EXPECT_TRUE(probe.reference().on);
    EXPECT_EQ(probe.reference().frequency, newest_frequency);
    EXPECT_EQ(probe.reference().frequency_text,
              NumberFormat::fixed_round_trip(newest_frequency, 2) + "Hz");
    EXPECT_THAT(console.text(), HasSubstr(" Reference set!     \r"));

    probe.tick();
    EXPECT_EQ(info.inforef1->text().toStdString(),
              "<font color=#0000ff > Ref. Frequency </font>" + probe.reference().frequency_text);
    QCPGraph* frequency = panels.frequency();
    EXPECT_EQ(frequency->pen().color(), QColor(Constants::plot_colors[6]));
    // The sample the reference was taken from reads zero; later ones differ from it.
    auto at_reference = frequency->data()->findBegin(newest_stamp, false);
    ASSERT_NE(at_reference, frequency->data()->constEnd());
    EXPECT_EQ(at_reference->key, newest_stamp);
    EXPECT_EQ(at_reference->value, 0.0);

    console.clear();
    window.reference();
    EXPECT_FALSE(probe.reference().on);
    EXPECT_EQ(probe.reference().frequency_text, "not set");
    EXPECT_EQ(probe.reference().dissipation_text, "not set");
    EXPECT_THAT(console.text(), HasSubstr(" Reference reset!   \r"));

    window.reference();  // on again: Clear keeps it
    console.clear();
    window.clear();
    EXPECT_THAT(console.text(), HasSubstr(" All Plots Cleared!\r"));
    EXPECT_TRUE(std::isnan(window.worker().get_d1_buffer().front()));
    EXPECT_EQ(panels.frequency()->dataCount(), 0);
    EXPECT_EQ(panels.amplitude()->dataCount(), 501);
    EXPECT_TRUE(probe.reference().on);
    // Until the next sample the buttons have nothing to act on.
    EXPECT_FALSE(window.controls_window().ui1.pButton_Clear->isEnabled());
    EXPECT_FALSE(window.controls_window().ui1.pButton_Reference->isEnabled());

    // Nothing to clear or refer to until the next sample has been drained.
    console.clear();
    window.clear();
    window.reference();
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(probe.reference().on);
    window.stop();
}

TEST_F(PlotWindowTest, ClearToAnotherSampleCountThanTheGridKeepsTheTickGoing) {
    MainWindow window(context(), 1000);  // the samples option: 1000 zero points after Clear
    monitor(window);
    window.clear();
    EXPECT_EQ(window.worker().get_value1_buffer().size(), 1000u);
    MainWindowProbe probe(window);
    probe.tick();
    // The zero arrays cannot be drawn against the 501-point grid; a new sweep can.
    for (QCPGraph* sweep : {probe.panels().amplitude(), probe.panels().phase()})
        EXPECT_TRUE(sweep->dataCount() == 0 || sweep->dataCount() == 501) << sweep->dataCount();
    window.stop();
}

TEST_F(PlotWindowTest, ANewRunStartsWithEmptyPlotsThatFollowTheData) {
    MainWindow window(context());
    monitor(window);
    MainWindowProbe probe(window);
    PlotPanels& panels = probe.panels();
    QCustomPlot& lower = *window.plots_window().ui2.pltB;
    const QPointF centre = panels.history_rect()->rect().center();
    QWheelEvent wheel(centre, lower.mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&lower, &wheel);
    ASSERT_FALSE(panels.following(panels.history_rect()));
    window.stop();

    window.start();
    ASSERT_TRUE(window.run_active());
    for (QCPAxisRect* rect : panels.rects()) {
        EXPECT_TRUE(panels.following(rect));
        EXPECT_FALSE(panels.follow_mark(rect)->visible());
        // The previous run's axes are gone with its curves: no stale numbers.
        for (QCPAxis* axis : rect->axes()) EXPECT_FALSE(axis->tickLabels());
    }
    EXPECT_EQ(panels.frequency()->dataCount(), 0);
    EXPECT_EQ(panels.temperature()->dataCount(), 0);
    window.stop();
}

}  // namespace
