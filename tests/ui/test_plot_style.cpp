#include "ui/plotStyle.h"
#include "ui/plotTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace {

// A plot of the several overtones' history as the plot window lays it out: its captions
// on both sides, in the caption size.
struct CaptionedPlot {
    QCustomPlot plot;
    QCPAxisRect* rect = nullptr;
    QCPTextElement* title = nullptr;
    CaptionedPlot() {
        PlotStyle::style_widget(&plot);
        rect = PlotStyle::add_plot(&plot, 0, "Real-Time Plot: history", 0, &title);
        PlotStyle::caption_axis(rect->axis(QCPAxis::atLeft), PlotTexts::overtone_shift_axis);
        PlotStyle::caption_axis(rect->axis(QCPAxis::atRight), PlotTexts::overtone_dissipation_axis);
    }
    void show_at(int width, int height) {
        plot.resize(width, height);
        plot.show();
        QApplication::processEvents();  // the resize reaches the plot's viewport
        plot.replot();
    }
};

int caption_length(const QCPAxis* axis) {
    return QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label());
}

// The caption is centred on its axis and cut where the plot's outer rect ends.
int room_of(const QCPAxisRect* rect) {
    const int centre = rect->rect().center().y();
    return 2 * std::min(centre - rect->outerRect().top(), rect->outerRect().bottom() - centre);
}

// A caption longer than its plot is tall was cut at both ends ("Δf/n (Hz), soli" on a
// 1280 x 720 screen): it is shown smaller until it fits, and at its own size again when
// the plot is tall enough.
TEST(SideCaptions, FitAShortPlotAndComeBackToTheirSizeInATallOne) {
    CaptionedPlot p;
    QCPAxis* const dissipation = p.rect->axis(QCPAxis::atRight);
    for (int height : {400, 140, 130, 400}) {
        SCOPED_TRACE(height);
        p.show_at(600, height);
        for (QCPAxis* axis : {p.rect->axis(QCPAxis::atLeft), dissipation}) {
            SCOPED_TRACE(axis->label().toStdString());
            EXPECT_LE(caption_length(axis), room_of(p.rect));
            if (height == 400) {
                EXPECT_EQ(axis->labelFont().pointSize(), PlotTexts::axis_label_pt);
            } else {
                EXPECT_LE(axis->labelFont().pointSize(), PlotTexts::axis_label_pt);
                EXPECT_GE(axis->labelFont().pointSize(), PlotStyle::least_caption_pt);
            }
        }
        // The longer caption does not fit at its own size there.
        if (height == 130) {
            EXPECT_LT(dissipation->labelFont().pointSize(), PlotTexts::axis_label_pt);
        }
    }
}

// Below the least size that reads, a caption keeps that size (and is cut) rather than
// shrinking to nothing.
TEST(SideCaptions, NeverGoBelowTheLeastSizeThatReads) {
    CaptionedPlot p;
    p.show_at(600, 60);
    EXPECT_EQ(p.rect->axis(QCPAxis::atLeft)->labelFont().pointSize(), PlotStyle::least_caption_pt);
}

}  // namespace
