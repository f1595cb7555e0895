#include "common/console.h"
#include "core/worker.h"
#include "ui/mainWindow.h"
#include "ui/plotPanels.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>

namespace {

// The controller's side of the plots: panels built into the plot window, the plotting
// half of the tick, and the two plot buttons before any sample has arrived.
class PlotWindowTest : public ::testing::Test {
protected:
    ConsoleCapture console;
    MainWindow window;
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

}  // namespace
