/*
 * Carries out the control port's requests on the main window. start() turns the request into the
 * window's overtone choice, refusing what it can check beforehand, then presses on through the
 * window's own start and asks whether a run came of it; the other methods pass straight to the
 * window.
 */
#include "app/windowControl.h"

#include "app/headlessChoice.h"
#include "core/worker.h"
#include "ui/mainWindow.h"
#include "ui/mainWindow_ui.h"
#include "ui/overtoneChoice.h"

Worker* WindowControl::worker() {
    // Before the first START the windows hold a Worker that never ran: no run yet.
    Worker* worker = _window.control_worker();
    // The tracked resonances and the calibration source keep the Worker visible after its run has
    // ended, so an ended run can be told from none at all.
    return worker && (running() || !worker->tracked().empty() ||
                      worker->source() == SourceType::calibration)
               ? worker
               : nullptr;
}

bool WindowControl::running() const {
    return _window.run_active();
}

std::optional<std::string> WindowControl::start(const StartRequest& request) {
    Ui_Controls& controls = _window.controls_window().ui1;
    // Compares the list position with the enum's value, so the entries of cBox_Source must stay in
    // the order of SourceType.
    if (controls.cBox_Source->currentIndex() != static_cast<int>(SourceType::serial))
        return std::string("the control window is set to calibration, not measurement");
    std::optional<std::vector<std::string>> listed;
    // An exception leaves listed without a value, which the test below treats like an empty list:
    // no calibration.
    try {
        listed = Worker::get_source_speeds(SourceType::serial);
    } catch (const std::exception&) {
    }
    if (!listed || listed->empty()) return std::string("no calibration yet: calibrate first");
    OvertoneChoice choice = _window.overtone_choice();
    if (!request.overtones.empty()) {
        std::string given;
        // Joins the numbers into the text form that HeadlessChoice::overtones reads: 1, 3 and 5
        // become "1,3,5".
        for (int n : request.overtones) given += (given.empty() ? "" : ",") + std::to_string(n);
        const HeadlessChoice::Rows rows = HeadlessChoice::overtones(given, listed->size());
        if (rows.refusal) return rows.refusal;
        choice.several = rows.rows.size() > 1;
        choice.harmonics.clear();
        // Rows count the odd harmonics from the lowest: row 0 is 1, row 2 is 5. The resonance list
        // runs the other way, so with five rows row 0 is its index 4.
        for (int row : rows.rows) choice.harmonics.push_back(2 * row + 1);
        // One harmonic is the resonance list's choice, which lists the highest first.
        if (!choice.several)
            controls.cBox_Speed->setCurrentIndex(static_cast<int>(listed->size()) - 1 -
                                                 rows.rows.front());
    }
    if (request.average) {
        if (const auto refusal = HeadlessChoice::average(*request.average)) return refusal;
        choice.average = *request.average;
    }
    // Has to come before start(), which takes no arguments and works from the window's own choice.
    _window.set_overtone_choice(choice);
    _window.start();
    if (!running()) return std::string("the windows refused the start (see their message)");
    return std::nullopt;
}

void WindowControl::stop() {
    _window.stop();
}

void WindowControl::changed() {
    _window.show_outside_change();
}
