/*
 * Turns each start request into a fresh HeadlessRun built on a copy of the defaults, so one
 * command's choices never leak into the next. Runs finish themselves inside the event loop that
 * exec spins, and their end callback folds their status into the one exec returns.
 */
#include "app/headlessControl.h"

#include "common/logger.h"

#include <QEventLoop>

#include <algorithm>

HeadlessControl::HeadlessControl(HeadlessOptions defaults, RunContext context,
                                 std::shared_ptr<const ReplayPorts> replay)
    : _defaults(std::move(defaults)), _context(std::move(context)), _replay(std::move(replay)) {}

HeadlessControl::~HeadlessControl() = default;

int HeadlessControl::exec() {
    QEventLoop loop;
    _loop = &loop;
    // An interrupt that came before exec had no loop to quit; the flag keeps the wait from
    // starting.
    if (!_interrupted) loop.exec();
    _loop = nullptr;
    return _status;
}

void HeadlessControl::interrupt() {
    _interrupted = true;
    // Finishes the run synchronously, so its status is counted before the loop quits.
    if (running()) _run->interrupt();
    if (_loop) _loop->quit();
}

std::optional<std::string> HeadlessControl::start(const StartRequest& request) {
    HeadlessOptions options = _defaults;
    if (!request.overtones.empty()) {
        std::string list;
        // {1, 3, 5} becomes "1,3,5", the form HeadlessChoice::overtones reads.
        for (int n : request.overtones) list += (list.empty() ? "" : ",") + std::to_string(n);
        options.overtones = list;
        options.speed.reset();
    }
    if (request.average) options.average = request.average;
    auto run = std::make_unique<HeadlessRun>(options, _context, _replay);
    // Stays valid after the move into _run, which transfers ownership but not the object.
    HeadlessRun* started = run.get();
    if (auto refusal = run->begin(
            [this, started] { _status = std::max(_status, started->status().value_or(0)); })) {
        // No run failed: the program waits for the next command, its status unchanged.
        Logger::report_warning("Control start refused: " + *refusal);
        return refusal;
    }
    _run = std::move(run);
    return std::nullopt;
}

void HeadlessControl::stop() {
    if (running()) _run->stop();
}
