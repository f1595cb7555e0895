#include "common/console.h"
#include "core/worker.h"
#include "test_support.h"
#include "ui/mainWindow.h"
#include "ui/plotPanels.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>

namespace {

std::vector<double> sweep_grid() {
    std::vector<double> g(501);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = 9995000.0 + 10.0 * double(i);
    return g;
}

// A Worker filled through its channels as a run would fill it: three sweeps with their
// samples, the newest last. Their rows go to the measurement log of the working directory.
std::unique_ptr<Worker> worker_with_samples() {
    auto worker = std::make_unique<Worker>(RunContext(), std::nullopt, std::nullopt, 501,
                                           SourceType::serial, false);
    worker->reset_buffers(501);
    ParserProcess parser(worker->channels());
    const std::int64_t t0 = 1700000000000000;
    const double frequencies[] = {10004560.0, 10004565.0, 10004567.891};
    for (int k = 0; k < 3; ++k)
        parser.add_sweep(
            std::vector<double>(501, -20.0), std::vector<double>(501, 45.0),
            Sample{t0 + k * 200000, frequencies[k], 3.456789e-05 + (k - 2) * 1e-7, 25.0});
    worker->drain();
    return worker;
}

// The controller's side of the plots: panels built into the plot window, the plotting
// half of the tick, and the two plot buttons before any sample has arrived.
class PlotWindowTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir{true};
    ConsoleCapture console;
    MainWindow window{RunContext()};
};

TEST_F(PlotWindowTest, PanelsAreBuiltIntoThePlotWindowsTwoAreas) {
    ASSERT_NE(window._plots, nullptr);
    EXPECT_EQ(window._plots->sweep_rect()->parentPlot(), window.PlotsWin.ui2.plt);
    EXPECT_EQ(window._plots->temperature_rect()->parentPlot(), window.PlotsWin.ui2.plt);
    EXPECT_EQ(window._plots->history_rect()->parentPlot(), window.PlotsWin.ui2.pltB);
    EXPECT_TRUE(window._plots->welcome_shown());
}

TEST_F(PlotWindowTest, TheFirstTickRemovesTheWelcomeTextsAndSurvivesAMissingGrid) {
    // Before START there is no grid: the sweep arrays have nothing to be drawn against.
    window._update_plot_curves();
    EXPECT_FALSE(window._plots->welcome_shown());
    EXPECT_EQ(window._plots->amplitude()->dataCount(), 0);
    EXPECT_EQ(window._plots->frequency()->dataCount(), 0);
}

TEST_F(PlotWindowTest, ButtonsDoNothingWhileTheNewestFrequencyIsNaN) {
    console.clear();
    window._labelref1 = "not set";
    window.reference();
    window.clear();
    EXPECT_FALSE(window._reference_flag);
    EXPECT_EQ(window._labelref1, "not set");
    EXPECT_EQ(console.text(), "");
}

TEST_F(PlotWindowTest, ReferenceAndClearActOnTheRunsSamplesAndPlots) {
    window.worker = worker_with_samples();
    window._readFREQ = sweep_grid();
    window._update_plot_curves();
    EXPECT_EQ(window._plots->amplitude()->dataCount(), 501);
    ASSERT_EQ(window._plots->frequency()->dataCount(), 3);

    console.clear();
    window.reference();
    EXPECT_TRUE(window._reference_flag);
    EXPECT_EQ(window._reference_value_frequency, 10004567.891);
    EXPECT_EQ(window._labelref1, "10004567.89Hz");
    EXPECT_EQ(window._labelref2, "34.5679e-06");
    EXPECT_EQ(window._vector_reference_frequency.front(), 9995000.0 - 10004567.891);
    EXPECT_EQ(console.text(), " Reference set!     \r");

    window._update_plot_curves();
    QCPGraph* frequency = window._plots->frequency();
    EXPECT_EQ(frequency->pen().color(), QColor(Constants::plot_colors[6]));
    EXPECT_EQ(frequency->data()->at(2)->value, 0.0);
    EXPECT_NEAR(frequency->data()->at(0)->value, 10004560.0 - 10004567.891, 1e-6);

    console.clear();
    window.reference();
    EXPECT_FALSE(window._reference_flag);
    EXPECT_EQ(window._labelref1, "not set");
    EXPECT_EQ(window._labelref2, "not set");
    EXPECT_EQ(console.text(), " Reference reset!   \r");

    window.reference();  // on again: Clear keeps it
    console.clear();
    window.clear();
    EXPECT_EQ(console.text(), " All Plots Cleared!\r");
    EXPECT_TRUE(std::isnan(window.worker->get_d1_buffer().front()));
    EXPECT_EQ(window._plots->frequency()->dataCount(), 0);
    EXPECT_EQ(window._plots->amplitude()->dataCount(), 501);
    EXPECT_TRUE(window._reference_flag);

    // Nothing to clear or refer to until the next sample.
    console.clear();
    window.clear();
    window.reference();
    EXPECT_EQ(console.text(), "");
    EXPECT_TRUE(window._reference_flag);
}

TEST(PlotWindow, ClearToAnotherSampleCountThanTheGridKeepsTheTickGoing) {
    testsupport::TempDir dir(true);
    ConsoleCapture console;
    MainWindow window(RunContext(), 1000);  // the samples option: 1000 zero points after Clear
    window.worker = worker_with_samples();
    window._readFREQ = sweep_grid();
    window._update_plot_curves();
    window.clear();
    EXPECT_EQ(window.worker->get_value1_buffer().size(), 1000u);
    window._update_plot_curves();
    EXPECT_EQ(window._plots->amplitude()->dataCount(), 0);
    EXPECT_EQ(window._plots->phase()->dataCount(), 0);
    EXPECT_EQ(window._plots->frequency()->dataCount(), 0);
}

}  // namespace
