#include "ui/runFigures.h"

#include "core/combinedExport.h"
#include "ui/plotExport.h"
#include "ui/plotPanels.h"

#include <qcustomplot.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A marker's place on the log's time axis, seconds.
double marker_time(const SessionMarker& marker, const FinishedRun& run) {
    if (run.clock_start_us)
        return static_cast<double>(marker.timestamp_us - *run.clock_start_us) / 1e6;
    return marker.relative_time;
}

// Labels stand beside their lines near the top, one below the other, so that markers made
// close together stay readable.
void draw_markers(QCustomPlot& plot, const FinishedRun& run) {
    const QCPRange x = plot.xAxis->range();
    int drawn = 0;
    for (const SessionMarker& marker : run.markers) {
        const double t = marker_time(marker, run);
        if (t < x.lower || t > x.upper) continue;
        auto* line = new QCPItemStraightLine(&plot);
        line->point1->setCoords(t, 0);
        line->point2->setCoords(t, 1);
        line->setPen(QPen(QColor(110, 110, 110), 1, Qt::DashLine));
        auto* label = new QCPItemText(&plot);
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(t, 0.03 + 0.06 * (drawn++ % 6));
        // Near the right end the label stands on the line's left.
        const bool late = t > x.lower + 0.8 * x.size();
        label->setPositionAlignment((late ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        label->setPadding(QMargins(4, 1, 4, 1));
        label->setBrush(QBrush(QColor(255, 255, 255, 210)));
        label->setText(QString::fromStdString(marker.text));
        label->setFont(QFont(plot.font().family(), 8));
        label->setColor(QColor(70, 70, 70));
    }
}

}  // namespace

std::vector<std::string> RunFigures::save(const FinishedRun& run, const std::string& directory,
                                          int dpi) {
    const CombinedExport table = CombinedExport::read(run.combined_log);
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) throw std::runtime_error(directory + ": cannot be created: " + ec.message());
    const std::string stem = (fs::path(directory) / fs::path(run.combined_log).stem()).string();

    QVector<double> t;
    for (const auto& row : table.rows()) t.push_back(row[0] ? row[0]->value : std::nan(""));
    struct Figure {
        const char* name;
        const char* y_label;
    };
    const Figure figures[] = {{"frequency", "Δf/n (Hz)"},
                              {"bandwidth", "ΔΓ/n (Hz)"},
                              {"temperature", "Temperature (°C)"}};
    std::vector<std::string> written;
    for (std::size_t f = 0; f < std::size(figures); ++f) {
        QCustomPlot plot;
        plot.resize(width, height);
        plot.setObjectName(figures[f].name);
        plot.xAxis->setLabel("Time (s)");
        plot.yAxis->setLabel(QString::fromUtf8(figures[f].y_label));
        const auto column_curve = [&](std::size_t column, double divisor, const QColor& colour,
                                      const QString& name) {
            QVector<double> y;
            for (const auto& row : table.rows())
                y.push_back(row[column] ? row[column]->value / divisor : std::nan(""));
            QCPGraph* graph = plot.addGraph();
            graph->setData(t, y, true);
            graph->setPen(QPen(colour, 1.5));
            graph->setName(name);
        };
        if (f == 2) {
            column_curve(1, 1.0, QColor(200, 60, 30), "temperature");
        } else {
            for (std::size_t h = 0; h < table.harmonics().size(); ++h) {
                const int n = table.harmonics()[h];
                column_curve(2 + 2 * h + f, n, PlotPanels::overtone_colour(n),
                             "n = " + QString::number(n));
            }
            plot.legend->setVisible(true);
        }
        plot.rescaleAxes();
        // Room around the curves, and the markers before the first row (START) in view.
        QCPRange x = plot.xAxis->range();
        for (const SessionMarker& m : run.markers) x.expand(marker_time(m, run));
        plot.xAxis->setRange(x.lower, x.upper + 0.02 * std::max(x.size(), 1.0));
        plot.yAxis->scaleRange(1.1, plot.yAxis->range().center());
        draw_markers(plot, run);
        plot.replot();
        for (const auto& [suffix, format] : {std::pair{".png", PlotExport::Format::png},
                                             std::pair{".svg", PlotExport::Format::svg},
                                             std::pair{".pdf", PlotExport::Format::pdf}}) {
            const std::string path = stem + "_" + figures[f].name + suffix;
            if (!PlotExport::save(plot, QString::fromStdString(path), format, dpi, width, height))
                throw std::runtime_error(path + ": cannot be written");
            written.push_back(path);
        }
    }
    return written;
}
