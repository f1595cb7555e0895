/*
 * Lets the user save a run's combined log as a table through a menu entry. add_to() creates the
 * entry, serve() later finds it by its object name and connects it, and export_to() does the
 * conversion without any dialog, handing a failure back as text.
 */
#include "ui/exportMenu.h"

#include "core/combinedExport.h"
#include "core/worker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

std::optional<std::string> ExportMenu::export_to(const std::string& combined_log,
                                                 const std::string& path) {
    // The suffix alone picks the format, in any case: "RUN.CSV" gives "csv".
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    const auto format = CombinedExport::format_named(suffix.toStdString());
    if (!format) return "name the file .csv or .xlsx: " + path;
    try {
        CombinedExport::read(combined_log).write(path, *format);
        return std::nullopt;
    } catch (const CombinedExportError& e) {
        // Only CombinedExportError becomes text; other exceptions pass through to the caller.
        return std::string(e.what());
    }
}

void ExportMenu::add_to(QMainWindow& window) {
    QMenu* file = window.menuBar()->addMenu("&File");
    file->setObjectName(menu_name);
    file->addAction("&Export\u2026")->setObjectName(action_name);
}

void ExportMenu::serve(QMainWindow& window, const std::unique_ptr<Worker>& worker) {
    QAction* action = window.findChild<QAction*>(action_name);
    if (!action) return;
    // `worker` is captured by reference and read at each click, so a Worker replaced later is the
    // one used. The pointer itself must outlive the connection, which ends with the window.
    QObject::connect(action, &QAction::triggered, &window, [&window, &worker] {
        const auto log = worker ? worker->combined_log_path() : std::nullopt;
        if (!log) {
            QMessageBox::information(&window, "Lunaro K-5",
                                     "No run has written a combined log yet: start a "
                                     "measurement first.");
            return;
        }
        const QString beside =
            QString::fromStdString(CombinedExport::path_beside(*log, CombinedExport::Format::xlsx));
        QString filter;
        QString path =
            QFileDialog::getSaveFileName(&window, "Export the combined results", beside,
                                         "Excel workbook (*.xlsx);;CSV table (*.csv)", &filter);
        if (path.isEmpty()) return;
        // "run1" under the CSV filter becomes "run1.csv". A suffix already typed stays, and
        // export_to() judges it.
        if (QFileInfo(path).suffix().isEmpty()) path += filter.startsWith("CSV") ? ".csv" : ".xlsx";
        if (const auto failure = export_to(*log, path.toStdString()))
            QMessageBox::warning(&window, "Lunaro K-5",
                                 "The export failed: " + QString::fromStdString(*failure));
    });
}
