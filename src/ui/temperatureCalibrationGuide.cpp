/*
 * Follows a running measurement from a dialog and turns its combined log into a stored temperature
 * calibration. A timer calls follow(), which polls the Worker, widens the temperature range seen
 * and enables the fit button once the range is wide enough; the button runs _store(), which hands
 * the log's path to TemperatureCalibrationFile. The row count and range belong to the log in _log
 * and start again when that path changes. add_to() must run before serve(), which finds the menu
 * entry by its object name.
 */
#include "ui/temperatureCalibrationGuide.h"

#include "analysis/temperatureCalibration.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "core/temperatureCalibrationFile.h"
#include "core/worker.h"
#include "ui/dialogPlacement.h"
#include "ui/exportMenu.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int follow_ms = 1000;

// The labels show rich text, so a "<" or "&" in a path or an error message would otherwise be read
// as markup.
QString html(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

}  // namespace

void TemperatureCalibrationGuide::add_to(QMainWindow& window) {
    QMenu* file = window.menuBar()->findChild<QMenu*>(ExportMenu::menu_name);
    if (!file) file = window.menuBar()->addMenu("&File");
    file->addAction("&Temperature calibration\u2026")->setObjectName(action_name);
}

// The lambda holds a reference to the caller's unique_ptr, not to the Worker in it, so a guide
// already open sees the Worker of a later START. That pointer must therefore outlive the window.
void TemperatureCalibrationGuide::serve(QMainWindow& window,
                                        const std::unique_ptr<Worker>& worker) {
    QAction* action = window.findChild<QAction*>(action_name);
    if (!action) return;
    QObject::connect(action, &QAction::triggered, &window, [&window, &worker] {
        // An open guide is brought to the front instead of a second one being made. A closed one
        // deletes itself (WA_DeleteOnClose), so the next opening counts from zero.
        auto* guide = window.findChild<TemperatureCalibrationGuide*>();
        if (!guide) guide = new TemperatureCalibrationGuide(worker, &window);
        guide->show();
        guide->raise();
        guide->activateWindow();
    });
}

TemperatureCalibrationGuide::TemperatureCalibrationGuide(const std::unique_ptr<Worker>& worker,
                                                         QWidget* parent)
    : QDialog(parent), _worker(worker) {
    setWindowTitle(title);
    setObjectName("TemperatureCalibrationGuide");
    setAttribute(Qt::WA_DeleteOnClose);
    DialogPlacement::keep_on_screen(this);
    auto* layout = new QVBoxLayout(this);
    auto* steps = new QLabel(
        "<b>The bare crystal's temperature calibration</b><ol>"
        "<li>The clean crystal in air, nothing on it. Choose several overtones "
        "(Overtones\u2026) and START a measurement.</li>"
        "<li>Change its temperature slowly over at least 1 K (more is better; the "
        "calibration holds only within the range it spans).</li>"
        "<li>Fit and store: every harmonic's f/n and D as polynomials in T, kept beside the "
        "crystal's calibration, for the temperature compensation.</li></ol>",
        this);
    steps->setWordWrap(true);
    layout->addWidget(steps);
    _progress = new QLabel(this);
    _progress->setObjectName("lTemperatureSpan");
    layout->addWidget(_progress);
    _outcome = new QLabel(this);
    _outcome->setObjectName("lTemperatureCalibration");
    _outcome->setWordWrap(true);
    _outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_outcome);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    _fit = buttons->addButton(fit_text, QDialogButtonBox::ActionRole);
    _fit->setObjectName("pButton_FitTemperature");
    connect(_fit, &QPushButton::clicked, this, &TemperatureCalibrationGuide::_store);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    _timer = new QTimer(this);
    _timer->setInterval(follow_ms);
    connect(_timer, &QTimer::timeout, this, &TemperatureCalibrationGuide::follow);
    _timer->start();
    // Fills the progress text and sets the button's state at once instead of after the first
    // second. It comes last because follow() writes to _progress and _fit.
    follow();
}

void TemperatureCalibrationGuide::follow() {
    const auto log = _worker ? _worker->combined_log_path() : std::nullopt;
    // Another path means another run. The old minimum and maximum may stay: with _rows at 0 the
    // next row overwrites both.
    if (log != _log) {
        _log = log;
        _last_row.reset();
        _rows = 0;
    }
    // Only the newest row is seen at each tick, and its timestamp keeps it from being counted
    // twice; an empty _last_row differs from any timestamp, so the first row counts. Rows that
    // come and go between two ticks are missed, hence "rows seen". Temperatures of 21.0, 22.3 and
    // 21.5 give a range of 21.0 to 22.3, a span of 1.3 K.
    if (const auto row = _worker ? _worker->latest_combined() : std::nullopt;
        _log && row && row->timestamp != _last_row) {
        _last_row = row->timestamp;
        _min_c = _rows == 0 ? row->temperature : std::min(_min_c, row->temperature);
        _max_c = _rows == 0 ? row->temperature : std::max(_max_c, row->temperature);
        ++_rows;
    }
    const double span = _max_c - _min_c;
    // The row check matters after a change of log, when _min_c and _max_c still hold the previous
    // run's range.
    const bool enough = _log && _rows > 0 && span >= TemperatureCalibration::min_span_k;
    if (!_log || _rows == 0) {
        _progress->setText("Waiting for the combined rows of a measurement (START).");
    } else {
        _progress->setText(html(std::filesystem::path(*_log).filename().string()) + "<br>" +
                           QString::number(_rows) + " rows seen, " +
                           html(NumberFormat::fixed(_min_c, 2) + " to " +
                                NumberFormat::fixed(_max_c, 2) + " °C: a span of " +
                                NumberFormat::fixed(span, 2) + " K") +
                           (enough ? QString() : QString(" (at least 1 K is needed)")));
    }
    _fit->setEnabled(enough);
}

// Fits from the log file itself, not from the rows follow() happened to see. The guide stays open,
// so the fit can be repeated as the log grows; the outcome text stands until the next attempt.
void TemperatureCalibrationGuide::_store() {
    if (!_log) return;
    try {
        TemperatureCalibration fitted;
        const std::string path = TemperatureCalibrationFile::calibrate_from(*_log, fitted);
        const std::string summary = TemperatureCalibrationFile::summary(fitted);
        Logger::report_info("Temperature calibration from " + *_log + ": " + summary);
        Logger::report_info("Temperature calibration stored: " + path);
        _outcome->setText("<font color=#008000>Stored: </font>" + html(path) + "<br>" +
                          html(summary));
        // A wrapped label's height is not followed by the dialog's layout by itself.
        adjustSize();
    } catch (const std::exception& e) {
        // A failed fit or write ends here as a red message and a log warning, since an exception
        // must not leave a slot into Qt's event loop.
        const std::string why = std::string("Temperature calibration failed: ") + e.what();
        Logger::report_warning(why);
        _outcome->setText("<font color=#c00000>" + html(why) + "</font>");
        adjustSize();
    }
}
