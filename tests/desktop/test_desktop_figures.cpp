// The plots of the windows saved as figures, as the context menu saves them, on this
// program's X server at each screen size: PNG at the chosen resolution, SVG and PDF, with
// the run's markers; the File menu of the control window and the plots' context menu.
//
// With LUNARO_DESKTOP_SHOTS set to a directory, the figures and a picture of the screen
// with each menu open are saved there too, to be looked at.
#include "desktopFixture.h"
#include "ui/exportMenu.h"
#include "ui/plotExport.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Desktop = DesktopFixture;

// The popup that `open` shows, looked at and closed once it is on the screen.
QStringList popup_items(const std::function<void()>& open, const QString& shot) {
    QStringList items;
    QTimer::singleShot(400, [&items, shot] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        if (auto* menu = qobject_cast<QMenu*>(popup))
            for (QAction* action : menu->actions()) items << action->text();
        Desktop::save_screen(shot.toStdString());
        popup->close();
    });
    open();
    return items;
}

}  // namespace

class DesktopFigures : public DesktopFixture {};

TEST_F(DesktopFigures, EveryPlotSavesItselfWithItsMarkersAndTheMenusOfferIt) {
    // The program makes the log directory at start-up; the combined log goes there.
    QDir().mkpath(Constants::csv_export_path);
    MainWindow w(context());
    calibrate(w);
    OvertoneChoice three;
    three.several = true;
    three.harmonics = {1, 3, 5};
    three.average = 5;
    w.set_overtone_choice(three);
    start_measurement(w);
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().latest_combined().has_value(); }));
    w.controls_window().ui1.lEdit_Marker->setText("injection 1");
    w.add_marker();
    ASSERT_TRUE(tick_until(w, [&] { return w.worker().row_feed().count() >= 3; }));
    settle();

    const QString out = Desktop::shots_dir().isEmpty() ? QString::fromStdString(dir.path().string())
                                                       : Desktop::shots_dir();
    const QList<QCustomPlot*> plots = w.plots_window().findChildren<QCustomPlot*>();
    ASSERT_EQ(plots.size(), 3);  // the upper area, the history and the fingerprint
    bool marker_drawn = false;
    for (QCustomPlot* plot : plots) {
        SCOPED_TRACE(plot->objectName().toStdString());
        const QString stem = out + "/" + Desktop::screen_name() + "-" + plot->objectName();
        ASSERT_TRUE(PlotExport::save(*plot, stem + ".png", PlotExport::Format::png, 192));
        ASSERT_TRUE(PlotExport::save(*plot, stem + ".svg", PlotExport::Format::svg));
        ASSERT_TRUE(PlotExport::save(*plot, stem + ".pdf", PlotExport::Format::pdf));
        // Twice the plot's pixels at 192 dpi.
        const QImage png(stem + ".png");
        EXPECT_EQ(png.size(), plot->size() * 2);
        QFile svg(stem + ".svg");
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QByteArray drawing = svg.readAll();
        EXPECT_TRUE(drawing.contains("<svg"));
        QFile pdf(stem + ".pdf");
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
        marker_drawn = marker_drawn || drawing.contains("injection 1");
    }
    EXPECT_TRUE(marker_drawn) << "the history plot's marker label";
    EXPECT_TRUE(PlotExport::format_of("a.PNG") == PlotExport::Format::png);
    EXPECT_FALSE(PlotExport::format_of("a.jpg"));

    // The plots' context menu, and the control window's File menu.
    QCustomPlot* lower = plots.back();
    const QStringList offered = popup_items(
        [lower] {
            emit lower->customContextMenuRequested(QPoint(lower->width() / 2, lower->height() / 2));
        },
        "plot-menu");
    EXPECT_EQ(offered,
              QStringList({"Save as PNG\u2026", "Save as SVG\u2026", "Save as PDF\u2026"}));
    auto* file = w.controls_window().findChild<QMenu*>(ExportMenu::menu_name);
    ASSERT_TRUE(file);
    const QStringList file_items = popup_items(
        [&w, file] {
            const QRect at = w.controls_window().menuBar()->actionGeometry(file->menuAction());
            file->exec(w.controls_window().menuBar()->mapToGlobal(at.bottomLeft()));
        },
        "file-menu");
    EXPECT_EQ(file_items, QStringList({"&Export\u2026", "&Temperature calibration\u2026"}));

    // What Export… writes, once the file is named.
    const auto log = w.worker().combined_log_path();
    ASSERT_TRUE(log);
    const std::string table = (dir.path() / "table.xlsx").string();
    const auto failure = ExportMenu::export_to(*log, table);
    EXPECT_FALSE(failure) << *failure;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(table)));
    const auto refused = ExportMenu::export_to(*log, (dir.path() / "table.ods").string());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find(".csv or .xlsx"), std::string::npos);
    w.stop();
}
