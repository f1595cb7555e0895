// Event markers in the windows: START, STOP and the reference presses mark a measurement
// by themselves, the marker field adds typed notes, every marker is in the markers file
// at once, handed to the run context's recorders and drawn as a labelled line on the
// history plots.
#include "controllerFixture.h"
#include "core/markerLog.h"
#include "ui/markerLines.h"
#include "ui/plotPanels.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeps the markers a run tells its recorders of, as a raw recording does in its manifest.
class MarkerWatch : public ExchangeRecorder {
  public:
    explicit MarkerWatch(std::vector<SessionMarker>& seen) : seen_(seen) {}
    void record(const std::string&, const std::string&, const ExchangeTimes&) override {}
    void add_marker(const SessionMarker& marker) override { seen_.push_back(marker); }

  private:
    std::vector<SessionMarker>& seen_;
};

class Markers : public SimulatedRunFixture {
  protected:
    // The directory the program's log makes at start-up, where the data files go.
    void SetUp() override {
        SimulatedRunFixture::SetUp();
        fs::create_directories(Constants::csv_export_path);
    }

    RunContext context() override {
        RunContext context = SimulatedRunFixture::context();
        context.recorders.add(std::make_shared<MarkerWatch>(observed));
        return context;
    }

    static std::vector<std::string> texts(const std::vector<SessionMarker>& markers) {
        std::vector<std::string> t;
        for (const SessionMarker& m : markers) t.push_back(m.text);
        return t;
    }

    // The text column of the markers file, header aside.
    static std::vector<std::string> file_texts() {
        std::vector<std::string> t;
        if (!fs::exists(MarkerLog::file_path())) return t;
        const auto records =
            testsupport::csv_records(testsupport::read_file(MarkerLog::file_path()));
        for (std::size_t i = 1; i < records.size(); ++i) t.push_back(records[i].back());
        return t;
    }

    // Both history plots hold one labelled line per marker given, at its time.
    static void expect_lines(MainWindow& w, const std::vector<SessionMarker>& markers) {
        PlotPanels& panels = MainWindowProbe(w).panels();
        for (QCPAxisRect* rect : {panels.history_rect(), panels.temperature_rect()}) {
            const auto lines = panels.marker_lines(rect);
            ASSERT_EQ(lines.size(), markers.size());
            for (std::size_t i = 0; i < markers.size(); ++i) {
                SCOPED_TRACE(markers[i].text);
                EXPECT_EQ(lines[i].line->point1->coords().x(), double(markers[i].timestamp_us));
                EXPECT_EQ(lines[i].line->point2->coords().x(), double(markers[i].timestamp_us));
                EXPECT_EQ(lines[i].line->clipAxisRect(), rect);
                EXPECT_EQ(lines[i].label->text().toStdString(), markers[i].text);
            }
        }
    }

    void type_and_add(MainWindow& w, const QString& text) {
        w.controls_window().ui1.lEdit_Marker->setText(text);
        w.controls_window().ui1.pButton_Marker->click();
    }

    std::vector<SessionMarker> observed;
};

TEST_F(Markers, AMeasurementRunIsMarkedFromStartToStop) {
    MainWindow w(context());
    Ui_Controls& ui = w.controls_window().ui1;
    calibrate(w);
    EXPECT_TRUE(observed.empty()) << "a calibration has no markers";
    EXPECT_FALSE(fs::exists(MarkerLog::file_path()));

    start_measurement(w);
    EXPECT_TRUE(ui.lEdit_Marker->isEnabled());
    EXPECT_TRUE(ui.pButton_Marker->isEnabled());
    EXPECT_EQ(file_texts(), std::vector<std::string>{"START"});

    // The button, Enter in the field and a blank text.
    type_and_add(w, "buffer in");
    EXPECT_EQ(ui.lEdit_Marker->text(), "");
    EXPECT_EQ(file_texts(), (std::vector<std::string>{"START", "buffer in"}));
    ui.lEdit_Marker->setText("rinse, 2 ml");
    QTest::keyClick(ui.lEdit_Marker, Qt::Key_Return);
    EXPECT_EQ(ui.lEdit_Marker->text(), "");
    type_and_add(w, "   ");
    EXPECT_EQ(ui.lEdit_Marker->text(), "   ") << "nothing added, nothing cleared";
    EXPECT_EQ(file_texts(), (std::vector<std::string>{"START", "buffer in", "rinse, 2 ml"}));
    EXPECT_NE(console.text().find(" Marker added: buffer in\n"), std::string::npos);

    // The reference button marks both of its presses once there is a sample to refer to.
    ASSERT_TRUE(tick_until(w, [&] { return status(w).endsWith("Monitoring"); }));
    w.reference();
    w.reference();
    const std::vector<std::string> before_stop = {"START", "buffer in", "rinse, 2 ml",
                                                  "Set Reference", "Reset Reference"};
    EXPECT_EQ(file_texts(), before_stop);
    expect_lines(w, w.worker().markers());

    w.stop();
    EXPECT_FALSE(ui.lEdit_Marker->isEnabled());
    EXPECT_FALSE(ui.pButton_Marker->isEnabled());
    std::vector<std::string> all = before_stop;
    all.push_back("STOP");
    EXPECT_EQ(file_texts(), all);
    EXPECT_EQ(texts(w.worker().markers()), all);
    EXPECT_EQ(observed, w.worker().markers()) << "the observer saw every marker as it came";
    expect_lines(w, w.worker().markers());
    // After STOP nothing more is added.
    type_and_add(w, "late");
    EXPECT_EQ(file_texts(), all);
}

TEST_F(Markers, ClearPlotsTakesTheLinesWithThePointsAndANewStartBeginsAgain) {
    MainWindow w(context());
    monitor(w);
    type_and_add(w, "before clear");
    ASSERT_EQ(w.worker().markers().size(), 2u);
    expect_lines(w, w.worker().markers());

    w.clear();
    expect_lines(w, {});
    MainWindowProbe(w).tick();
    expect_lines(w, {});  // a tick does not bring them back
    type_and_add(w, "after clear");
    expect_lines(w, {w.worker().markers().back()});
    w.stop();
    const std::vector<SessionMarker> run = w.worker().markers();
    expect_lines(w, {run[2], run[3]});
    // The file keeps every marker, cleared from the plots or not.
    EXPECT_EQ(file_texts(),
              (std::vector<std::string>{"START", "before clear", "after clear", "STOP"}));

    start_measurement(w);
    ASSERT_EQ(w.worker().markers().size(), 1u);
    expect_lines(w, w.worker().markers());
    w.stop();
}

// STOP, written as the run ends just after its last point, is drawn; every label shows
// whole inside its plot (on the left of a line near the right edge), and a label whose
// line is out of view is hidden rather than left as a fragment at the edge.
TEST_F(Markers, LabelsShowWholeInsideThePlotAndOnlyWithTheirLine) {
    MainWindow w(context());
    monitor(w);
    w.stop();
    PlotPanels& panels = MainWindowProbe(w).panels();
    panels.add_marker(1.0, "long before the data");
    panels.replot();
    for (QCPAxisRect* rect : {panels.history_rect(), panels.temperature_rect()}) {
        const auto lines = panels.marker_lines(rect);
        ASSERT_EQ(lines.size(), 3u);
        const QCPRange shown = rect->axis(QCPAxis::atBottom)->range();
        EXPECT_EQ(lines[1].label->text(), "STOP");
        EXPECT_TRUE(shown.contains(lines[1].line->point1->key()));
        EXPECT_FALSE(shown.contains(lines[2].line->point1->key()));
        for (const auto& line : lines) {
            SCOPED_TRACE(line.label->text().toStdString());
            const bool in_view = shown.contains(line.line->point1->key());
            EXPECT_EQ(line.label->visible(), in_view);
            if (!in_view) continue;
            const QRectF box(line.label->topLeft->pixelPosition(),
                             line.label->bottomRight->pixelPosition());
            EXPECT_TRUE(QRectF(rect->rect()).contains(box))
                << box.left() << ".." << box.right() << " in " << rect->left() << ".."
                << rect->right();
        }
    }
}

TEST_F(Markers, LongTextsAreLabelledByTheirFirstLineCut) {
    MainWindow w(context());
    calibrate(w);
    start_measurement(w);
    PlotPanels& panels = MainWindowProbe(w).panels();
    panels.add_marker(1.0, QString(100, 'x'));
    panels.add_marker(2.0, "first line\nsecond line");
    const auto lines = panels.marker_lines(panels.history_rect());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].label->text(), QString(31, 'x') + QChar(0x2026));
    EXPECT_EQ(lines[2].label->text(), "first line");
    w.stop();
}

}  // namespace

namespace {

// Three markers close together step their labels down; a plot too short for three rows (the
// history plot of several overtones on a 1280 x 720 screen, its legend above it) starts the
// rows again sooner, so that every label stays whole inside the plot rather than cut off
// below it. A plot tall enough keeps the three rows.
TEST(MarkerLabels, StayWholeInsideAPlotTooShortForTheirRows) {
    for (const int height : {70, 85, 300}) {
        SCOPED_TRACE(height);
        QCustomPlot plot;
        plot.resize(600, height);
        plot.setViewport(QRect(0, 0, 600, height));  // a widget never shown is not laid out
        plot.xAxis->setRange(0, 100);
        MarkerLines markers({plot.axisRect()});
        markers.add(40, "Set Reference");
        markers.add(45, "buffer in");
        markers.add(50, "rinse, 2 ml");
        QObject::connect(&plot, &QCustomPlot::beforeReplot, [&] { markers.place_labels(&plot); });
        // The labels are placed before the layout of the drawing: a plot drawn for the first
        // time gets its rows at the next drawing, as the windows' plots do at every tick.
        plot.replot();
        plot.replot();
        QCPAxisRect* rect = plot.axisRect();
        const int row_height = QFontMetrics(markers.lines(rect)[0].label->font()).height() + 4;
        std::set<double> tops;
        for (const auto& line : markers.lines(rect)) {
            SCOPED_TRACE(line.label->text().toStdString());
            EXPECT_TRUE(line.label->visible());
            const QRectF box(line.label->topLeft->pixelPosition(),
                             line.label->bottomRight->pixelPosition());
            EXPECT_TRUE(QRectF(rect->rect()).contains(box))
                << box.top() << ".." << box.bottom() << " in " << rect->top() << ".."
                << rect->bottom();
            tops.insert(box.top());
        }
        EXPECT_EQ(tops.size(),
                  static_cast<std::size_t>(std::clamp((rect->height() - 2) / row_height, 1, 3)));
        if (height == 300) {
            EXPECT_EQ(tops.size(), 3u);
        }
    }
}

}  // namespace
