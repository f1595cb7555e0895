/*
 * Turns the combined log of a finished run into QCustomPlot figures and writes them to disk. Both
 * entry points read the log into a table and pass it to draw_figure, which picks the columns, fits
 * the axes and adds the event markers last, because their lines and labels are placed by the final
 * time range. save() reads the log once for its three figures, while draw() reads it on each call.
 */
#include "ui/runFigures.h"

#include "core/combinedExport.h"
#include "ui/plotExport.h"
#include "ui/plotPanels.h"

#include <qcustomplot.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A marker's place on the log's time axis, seconds.
double marker_time(const SessionMarker& marker, const FinishedRun& run) {
    // The difference is taken in microseconds before it becomes seconds: a start at 5000000 and a
    // marker at 7500000 give 2.5 s. Without a clock start the marker's own relative time is used.
    if (run.clock_start_us)
        return static_cast<double>(marker.timestamp_us - *run.clock_start_us) / 1e6;
    return marker.relative_time;
}

// Labels stand beside their lines near the top, one below the other, so that markers made
// close together stay readable.
void draw_markers(QCustomPlot& plot, const FinishedRun& run) {
    // Needs the final x range: markers outside it are skipped, and the side a label takes depends
    // on it.
    const QCPRange x = plot.xAxis->range();
    int drawn = 0;
    for (const SessionMarker& marker : run.markers) {
        const double t = marker_time(marker, run);
        if (t < x.lower || t > x.upper) continue;
        auto* line = new QCPItemStraightLine(&plot);
        line->point1->setCoords(t, 0);
        // Two points at the same t make the line vertical; it runs through the whole axis rect, so
        // 0 and 1 give only its direction.
        line->point2->setCoords(t, 1);
        line->setPen(QPen(QColor(110, 110, 110), 1, Qt::DashLine));
        auto* label = new QCPItemText(&plot);
        // Only y is a fraction of the axis rect, counted from its top; x stays in seconds, so the
        // label keeps to its line.
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        // Six heights from 0.03 to 0.33, then the seventh drawn marker starts at 0.03 again.
        // Skipped markers use up no height.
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

struct FigureText {
    const char* name;
    const char* y_label;
};
// Indexed by the value of RunFigures::Figure, so the order must match the enumerators. The name
// also becomes part of the file name.
constexpr FigureText figure_texts[] = {
    {"frequency", "Δf/n (Hz)"}, {"bandwidth", "ΔΓ/n (Hz)"}, {"temperature", "Temperature (°C)"}};

// Inside the curves' rectangle the legend covered the latest curves and the labels of the
// markers at the run's end (STOP): it stands in a row of its own above them, side by side.
void legend_above(QCustomPlot& plot) {
    plot.legend->setVisible(true);
    // Moves the axis rect down to row 1, which frees cell (0, 0) for the legend.
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, plot.legend);  // taken out of the curves' rectangle
    plot.legend->setFillOrder(QCPLegend::foColumnsFirst);
    plot.legend->setMargins(QMargins(0, 6, 0, 0));
    plot.legend->setBorderPen(Qt::NoPen);  // a line across the whole figure, else
    // A stretch factor must be above zero; this tiny one keeps the row at the legend's own height
    // and leaves the rest to the curves.
    plot.plotLayout()->setRowStretchFactor(0, 0.001);
}

void draw_figure(QCustomPlot& plot, const CombinedExport& table, const FinishedRun& run,
                 RunFigures::Figure figure) {
    const auto f = static_cast<std::size_t>(figure);
    QVector<double> t;
    // A row without a time gives NaN instead of being left out, so that t stays as long as each
    // curve's y.
    for (const auto& row : table.rows()) t.push_back(row[0] ? row[0]->value : std::nan(""));
    plot.resize(RunFigures::width, RunFigures::height);
    plot.setObjectName(figure_texts[f].name);
    plot.xAxis->setLabel("Time (s)");
    plot.yAxis->setLabel(QString::fromUtf8(figure_texts[f].y_label));
    const auto column_curve = [&](std::size_t column, double divisor, const QColor& colour,
                                  const QString& name) {
        // One entry per table row, to pair with t; an empty cell becomes NaN, which leaves a gap
        // in the curve.
        QVector<double> y;
        for (const auto& row : table.rows())
            y.push_back(row[column] ? row[column]->value / divisor : std::nan(""));
        QCPGraph* graph = plot.addGraph();
        // true promises keys in ascending order, so QCustomPlot does not sort them: the table's
        // rows must be in time order.
        graph->setData(t, y, true);
        graph->setPen(QPen(colour, 1.5));
        graph->setName(name);
    };
    if (figure == RunFigures::Figure::temperature) {
        column_curve(1, 1.0, QColor(200, 60, 30), "temperature");
    } else {
        for (std::size_t h = 0; h < table.harmonics().size(); ++h) {
            const int n = table.harmonics()[h];
            // After time and temperature each harmonic has two columns, frequency (f = 0) and
            // bandwidth (f = 1): the second harmonic's are 4 and 5. Dividing by n turns -30 Hz at
            // n = 3 into -10.
            column_curve(2 + 2 * h + f, n, PlotPanels::overtone_colour(n),
                         "n = " + QString::number(n));
        }
        legend_above(plot);
    }
    plot.rescaleAxes();
    // Room around the curves, and the markers before the first row (START) in view.
    QCPRange x = plot.xAxis->range();
    for (const SessionMarker& m : run.markers) x.expand(marker_time(m, run));
    // Free space on the right is 2% of the span, 2 s for 100 s, and at least 0.02 s for a very
    // short run.
    plot.xAxis->setRange(x.lower, x.upper + 0.02 * std::max(x.size(), 1.0));
    // Widens about the centre: 0 to 10 becomes -0.5 to 10.5.
    plot.yAxis->scaleRange(1.1, plot.yAxis->range().center());
    draw_markers(plot, run);
    plot.replot();
}

}  // namespace

std::unique_ptr<QCustomPlot> RunFigures::draw(const FinishedRun& run, Figure figure) {
    auto plot = std::make_unique<QCustomPlot>();
    draw_figure(*plot, CombinedExport::read(run.combined_log), run, figure);
    return plot;
}

std::vector<std::string> RunFigures::save(const FinishedRun& run, const std::string& directory,
                                          int dpi) {
    const CombinedExport table = CombinedExport::read(run.combined_log);
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) throw std::runtime_error(directory + ": cannot be created: " + ec.message());
    // Log "a/run1.csv" and directory "out" give "out/run1", to which figure name and suffix are
    // added.
    const std::string stem = (fs::path(directory) / fs::path(run.combined_log).stem()).string();

    std::vector<std::string> written;
    for (const Figure figure : {Figure::frequency, Figure::bandwidth, Figure::temperature}) {
        // A new plot for each figure, since draw_figure adds curves and a legend row to whatever
        // the plot already holds.
        QCustomPlot plot;
        draw_figure(plot, table, run, figure);
        for (const auto& [suffix, format] : {std::pair{".png", PlotExport::Format::png},
                                             std::pair{".svg", PlotExport::Format::svg},
                                             std::pair{".pdf", PlotExport::Format::pdf}}) {
            const std::string path =
                stem + "_" + figure_texts[static_cast<std::size_t>(figure)].name + suffix;
            // The first failure ends the whole save; files written before it stay on disk.
            if (!PlotExport::save(plot, QString::fromStdString(path), format, dpi, width, height))
                throw std::runtime_error(path + ": cannot be written");
            written.push_back(path);
        }
    }
    return written;
}
