/*
 * Answers the control port's lines with compact JSON replies. handle() parses a line into a
 * ControlCommand and dispatches it by kind to one private method, which checks the run's state
 * through ControlTarget, acts on its Worker and builds the reply from ok() or error(). The class
 * keeps no state of its own besides the target, so every answer is read from the Worker at that
 * moment. A change is made first, then marked, reported on the console and announced with
 * changed().
 */
#include "app/runControl.h"

#include "app/controlTarget.h"
#include "common/logger.h"
#include "common/numberFormat.h"
#include "core/worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Compact output has no line breaks, which the one-line reply depends on; the indented format
// would split it.
std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject ok() {
    QJsonObject o;
    o["ok"] = true;
    return o;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// A row of the feed as the JSON value it already is.
QJsonValue row_value(const std::string& json) {
    // No row yet becomes null. A row's text is parsed rather than added as a string, so that it
    // nests as an object instead of arriving quoted and escaped.
    if (json.empty()) return QJsonValue(QJsonValue::Null);
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

}  // namespace

std::string RunControl::error(const std::string& why) {
    QJsonObject o;
    o["ok"] = false;
    o["error"] = text(why);
    return compact(o);
}

RunControl::Reply RunControl::handle(const std::string& line) {
    const auto parsed = ControlCommand::parse(line);
    // The parse gives either the reason for a refusal or the command; the std::get below is valid
    // only because the reason has been ruled out here.
    if (const auto* why = std::get_if<std::string>(&parsed)) return {error(*why)};
    const ControlCommand& command = std::get<ControlCommand>(parsed);
    using Kind = ControlCommand::Kind;
    switch (command.kind) {
        case Kind::help: {
            QJsonObject o = ok();
            QJsonArray commands;
            for (const std::string& usage : ControlCommand::usage()) commands.append(text(usage));
            o["commands"] = commands;
            return {compact(o)};
        }
        case Kind::status:
            return {_status()};
        case Kind::mark:
            return {_mark(command.text)};
        case Kind::reference_set:
        case Kind::reference_reset:
        case Kind::reference_mean:
            return {_reference(command)};
        case Kind::start:
            return {_start(command)};
        case Kind::stop:
            return {_stop()};
        case Kind::subscribe_rows: {
            QJsonObject o = ok();
            o["subscribed"] = "rows";
            // The second member sets subscribe: this method only confirms the subscription, and
            // following the rows is left to the caller.
            return {compact(o), true};
        }
    }
    // Reached only by a kind that no case above names; a new kind without a case ends here.
    return {error("unknown command")};
}

// The order of the tests matters: a calibration that has ended is "stopped", not "calibrating",
// because running() is asked before the source.
std::string RunControl::_state() const {
    const Worker* worker = _target.worker();
    if (!worker) return "idle";
    if (!_target.running()) return "stopped";
    if (worker->source() == SourceType::calibration) return "calibrating";
    return worker->row_feed().count() == 0 ? "warm-up" : "monitoring";
}

std::string RunControl::_status() const {
    QJsonObject o = ok();
    o["program"] = text(_target.program());
    const Worker* worker = _target.worker();
    // The conditional yields null without a worker, and reports any source other than serial as a
    // calibration.
    o["mode"] = !worker                                  ? QJsonValue(QJsonValue::Null)
                : worker->source() == SourceType::serial ? QJsonValue("measurement")
                                                         : QJsonValue("calibration");
    o["state"] = text(_state());
    QJsonArray overtones;
    if (worker)
        for (const TrackedResonance& t : worker->tracked()) overtones.append(t.harmonic);
    o["overtones"] = overtones;
    // JSON numbers are doubles in Qt, so the count is converted; whole numbers stay exact up to
    // 2^53.
    o["rows"] = worker ? static_cast<double>(worker->row_feed().count()) : 0.0;
    o["latest"] = worker ? row_value(worker->row_feed().latest()) : QJsonValue(QJsonValue::Null);
    o["markers"] = worker ? static_cast<double>(worker->markers().size()) : 0.0;
    // Without a combined log the key is left out, not set to null, so a client has to test for its
    // presence.
    if (worker)
        if (const auto combined = worker->combined_log_path()) o["combined_log"] = text(*combined);
    return compact(o);
}

// The callers dereference _target.worker() right after an empty answer, so the null test here has
// to stay.
std::string RunControl::_not_measuring() const {
    const Worker* worker = _target.worker();
    if (!worker || !_target.running()) return "no run is going: start one first";
    if (worker->source() != SourceType::serial) return "a calibration has no markers or reference";
    return {};
}

bool RunControl::_add_marker(const std::string& text) {
    const auto marker = _target.worker()->add_marker(text);
    if (!marker) return false;
    Logger::report_info("Marker added: " + marker->text);
    _target.changed();
    return true;
}

std::string RunControl::_mark(const std::string& marker_text) {
    if (const std::string why = _not_measuring(); !why.empty()) return error(why);
    Worker& worker = *_target.worker();
    // Adds the marker itself instead of calling _add_marker(), because the reply needs the stored
    // text and its time, not just success.
    const auto marker = worker.add_marker(marker_text);
    if (!marker) return error("mark: the text is blank");
    Logger::report_info("Marker added: " + marker->text);
    _target.changed();
    QJsonObject o = ok();
    o["marker"] = text(marker->text);
    o["relative_time"] = marker->relative_time;
    return compact(o);
}

// The reference is changed first and the marker added afterwards, so a refused change returns
// before any marker is written.
std::string RunControl::_reference(const ControlCommand& command) {
    if (const std::string why = _not_measuring(); !why.empty()) return error(why);
    Worker& worker = *_target.worker();
    using Kind = ControlCommand::Kind;
    std::string marker;
    if (command.kind == Kind::reference_set) {
        if (!worker.set_reference())
            return error("no combined row yet: the reference can be set after the warm-up");
        marker = OvertoneLog::reference_set_marker;
    } else if (command.kind == Kind::reference_reset) {
        // reset_reference() reports nothing back here, so the missing first row has to be caught
        // before the call.
        if (!worker.latest_combined())
            return error("no combined row yet: the reference is the run's first row");
        worker.reset_reference();
        marker = OvertoneLog::reference_reset_marker;
    } else {
        // A returned text is the reason for refusal; nothing returned means the mean was set.
        if (const auto why = worker.set_reference_mean(command.from_s, command.to_s))
            return error("reference mean: " + *why);
        marker = std::string(OvertoneLog::reference_set_marker) + ": mean of " +
                 NumberFormat::round_trip(command.from_s) + " s to " +
                 NumberFormat::round_trip(command.to_s) + " s";
    }
    _add_marker(marker);
    QJsonObject o = ok();
    o["marker"] = text(marker);
    return compact(o);
}

std::string RunControl::_start(const ControlCommand& command) {
    if (_target.running()) return error("a run is going: stop it first");
    if (const auto why = _target.start({command.overtones, command.average}))
        return error("start: " + *why);
    QJsonObject o = ok();
    QJsonArray overtones;
    // Read back from the worker after the start, so the reply lists the harmonics really tracked,
    // also when the command named none. A start that gives no reason must therefore leave a worker
    // behind.
    for (const TrackedResonance& t : _target.worker()->tracked()) overtones.append(t.harmonic);
    o["overtones"] = overtones;
    return compact(o);
}

std::string RunControl::_stop() {
    if (!_target.running()) return error("no run is going");
    _target.stop();
    QJsonObject o = ok();
    const Worker* worker = _target.worker();
    // Counted after the stop, so the number is the one the ended run is left with.
    o["rows"] = worker ? static_cast<double>(worker->row_feed().count()) : 0.0;
    return compact(o);
}
