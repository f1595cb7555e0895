// The figures a finished run saves: the harmonics' legend stands above the curves, so
// that neither the latest curves nor the labels of the markers at the run's end (STOP,
// drawn left of its line at the right edge) are hidden under it.
#include "test_support.h"
#include "ui/runFigures.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Three rows one second apart, each carrying harmonics 1 and 3. The shifts are per harmonic
// number: at 1.0 s harmonic 3 reads 14984970 against 14985000 in the first row, so -30 Hz / 3
// gives the -10.0 in DeltaF3_n. Status is empty, hence the comma before each line end.
const char* combined_log =
    "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,DeltaGamma1,"
    "F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,Validity,Status\r\n"
    "2027-01-04,09:00:00,0.0,25.04,4995000.0,1e-05,0.0,0.0,0.0,25.0,0.0,"
    "14985000.0,1.2e-05,0.0,0.0,0.0,90.0,0.0,Sauerbrey applies,\r\n"
    "2027-01-04,09:00:01,1.0,25.05,4994990.0,1.1e-05,-10.0,1e-06,177.0,27.5,2.5,"
    "14984970.0,1.3e-05,-10.0,1e-06,177.0,97.5,7.5,Sauerbrey applies,\r\n"
    "2027-01-04,09:00:02,2.0,25.06,4994980.0,1.1e-05,-20.0,1e-06,354.0,27.5,2.5,"
    "14984940.0,1.3e-05,-20.0,1e-06,354.0,97.5,7.5,Sauerbrey applies,\r\n";

TEST(RunFigures, TheLegendHidesNoCurveAndNoMarkerLabel) {
    testsupport::TempDir dir(true);
    testsupport::write_file("run_overtones.csv", combined_log);
    FinishedRun run;
    run.combined_log = "run_overtones.csv";
    run.clock_start_us = 1'000'000'000;
    // Each marker gives its moment twice, on the clock in microseconds and as seconds since
    // clock_start_us, and the two must agree: 2'050'000 µs after the start is 2.05 s. STOP falls
    // after the last sample at 2.0 s, which puts its line at the right edge.
    run.markers = {{1'000'000'000, 0.0, "START"},
                   {1'000'000'000 + 1'000'000, 1.0, "injection"},
                   {1'000'000'000 + 2'050'000, 2.05, "STOP"}};
    for (const auto figure : {RunFigures::Figure::frequency, RunFigures::Figure::bandwidth,
                              RunFigures::Figure::temperature}) {
        const auto plot = RunFigures::draw(run, figure);
        SCOPED_TRACE(plot->objectName().toStdString());
        const QRect curves = plot->axisRect()->rect();
        // The temperature figure has no harmonics to tell apart, so it must show no legend.
        const bool harmonics = figure != RunFigures::Figure::temperature;
        EXPECT_EQ(plot->legend->visible(), harmonics);
        const QRect legend = plot->legend->outerRect();
        if (harmonics) {
            EXPECT_FALSE(legend.intersects(curves));
        }
        int labels = 0;
        for (int i = 0; i < plot->itemCount(); ++i) {
            auto* label = qobject_cast<QCPItemText*>(plot->item(i));
            // Plot items that are not text are passed over; only the labels are measured.
            if (!label) continue;
            ++labels;
            SCOPED_TRACE(label->text().toStdString());
            const QRectF box(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
            EXPECT_TRUE(QRectF(curves).contains(box));
            if (harmonics) {
                EXPECT_FALSE(box.intersects(QRectF(legend)));
            }
        }
        // One label per marker. Without this count the loop would also pass on a plot that drew no
        // labels.
        EXPECT_EQ(labels, 3);
    }
}

}  // namespace
