/*
 * Writes a plot to a PNG, SVG or PDF file and puts a context menu on plots that leads the user
 * there. The menu asks for a path and, for PNG, a resolution, then passes both to save, whose
 * result decides whether a warning appears.
 */
#include "ui/plotExport.h"

#include <qcustomplot.h>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSvgGenerator>

// Only the part after the last dot counts: "run.1.SVG" gives svg, and a name without a dot gives
// nullopt.
std::optional<PlotExport::Format> PlotExport::format_of(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png") return Format::png;
    if (suffix == "svg") return Format::svg;
    if (suffix == "pdf") return Format::pdf;
    return std::nullopt;
}

bool PlotExport::save(QCustomPlot& plot, const QString& path, Format format, int dpi, int width,
                      int height) {
    const int w = width > 0 ? width : plot.width();
    const int h = height > 0 ? height : plot.height();
    switch (format) {
        // At 150 dpi the scale is 150 / 96 = 1.5625, so a plot of 800 by 400 becomes an image of
        // 1250 by 625 pixels. The -1 leaves the quality at its default.
        case Format::png:
            // The scale gives the resolution: at 192 dpi every screen pixel is two.
            return plot.savePng(path, w, h, dpi / 96.0, -1, dpi, QCP::ruDotsPerInch);
        case Format::pdf:
            // epNoCosmetic gives hairline pens a real width, so they scale with the drawing when
            // the PDF is zoomed.
            return plot.savePdf(path, w, h, QCP::epNoCosmetic, "Lunaro K-5");
        case Format::svg: {
            QSvgGenerator svg;
            svg.setFileName(path);
            // Size and view box are equal, so one unit of the drawing is one screen pixel. Both
            // must be set before the painter begins.
            svg.setSize(QSize(w, h));
            svg.setViewBox(QRect(0, 0, w, h));
            svg.setTitle(plot.objectName());
            QCPPainter painter;
            if (!painter.begin(&svg)) return false;
            plot.toPainter(&painter, w, h);
            // The file is complete only after end(), so its size is checked second; an empty or
            // absent file counts as a failure.
            return painter.end() && QFileInfo(path).size() > 0;
        }
    }
    return false;
}

// Call it once per plot, as each call adds another connection and so another menu. The plot is
// also the connection's context, which ends it with the plot.
void PlotExport::offer_on(QCustomPlot* plot) {
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(plot, &QWidget::customContextMenuRequested, plot, [plot](const QPoint& at) {
        QMenu menu(plot);
        const struct {
            const char* text;
            Format format;
            const char* filter;
        } choices[] = {{"Save as PNG\u2026", Format::png, "PNG image (*.png)"},
                       {"Save as SVG\u2026", Format::svg, "SVG drawing (*.svg)"},
                       {"Save as PDF\u2026", Format::pdf, "PDF document (*.pdf)"}};
        for (const auto& choice : choices) {
            menu.addAction(choice.text, plot, [plot, choice] {
                QString path = QFileDialog::getSaveFileName(plot->window(), choice.text, QString(),
                                                            choice.filter);
                if (path.isEmpty()) return;
                // An unknown ending is kept and extended: "run.v2" saved as PNG becomes
                // "run.v2.png".
                if (!format_of(path))
                    path += choice.format == Format::png   ? ".png"
                            : choice.format == Format::svg ? ".svg"
                                                           : ".pdf";
                // Only PNG uses this value; save ignores it for the other formats.
                int dpi = 96;
                if (choice.format == Format::png) {
                    bool ok = false;
                    dpi =
                        QInputDialog::getInt(plot->window(), choice.text,
                                             "Resolution (dots per inch):", 150, 72, 1200, 1, &ok);
                    // Cancelling the resolution cancels the whole export, before anything is
                    // written.
                    if (!ok) return;
                }
                if (!save(*plot, path, choice.format, dpi))
                    QMessageBox::warning(plot->window(), "Lunaro K-5",
                                         "The figure could not be saved: " + path);
            });
        }
        // exec blocks until the menu closes, so the menu can live on the stack. The position
        // arrives in the plot's coordinates and has to be mapped to the screen's.
        menu.exec(plot->mapToGlobal(at));
    });
}
