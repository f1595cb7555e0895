#include "link/sessionManifest.h"

#include "common/fileStorage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Reads one JSON object strictly: every key it holds must be one the program knows, and
// every key the program needs must be there with the right type.
class ObjectReader {
  public:
    ObjectReader(const QJsonObject& object, std::string where, const std::string& source)
        : object_(object), where_(std::move(where)), source_(source) {}

    std::string text(const char* key) {
        const QJsonValue v = take(key);
        if (!v.isString()) fail(key, "is not a text");
        return v.toString().toStdString();
    }
    double number(const char* key) {
        const QJsonValue v = take(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(key, "is not a finite number");
        return v.toDouble();
    }
    int whole(const char* key, int min, int max) {
        const double v = number(key);
        if (v != std::floor(v) || v < min || v > max)
            fail(key, "is not a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max));
        return static_cast<int>(v);
    }
    std::int64_t whole64(const char* key) {
        const double v = number(key);
        // Microsecond time stamps stay far below 2^53, where doubles hold every integer.
        if (v != std::floor(v) || std::fabs(v) > 9007199254740992.0)
            fail(key, "is not a whole number");
        return static_cast<std::int64_t>(v);
    }
    QJsonArray array(const char* key) {
        const QJsonValue v = take(key);
        if (!v.isArray()) fail(key, "is not a list");
        return v.toArray();
    }
    // Keys nobody asked for: settings this program does not know.
    void finish() const {
        QStringList unknown;
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!seen_.count(it.key().toStdString())) unknown << it.key();
        if (!unknown.isEmpty())
            throw SessionManifestError(source_ + ": " + where_ + " holds settings this program " +
                                       "does not know: " + unknown.join(", ").toStdString());
    }

  private:
    QJsonValue take(const char* key) {
        seen_.insert(key);
        if (!object_.contains(key)) fail(key, "is missing");
        return object_.value(key);
    }
    [[noreturn]] void fail(const char* key, const std::string& what) const {
        throw SessionManifestError(source_ + ": " + where_ + ": \"" + key + "\" " + what);
    }

    QJsonObject object_;
    std::string where_;
    const std::string& source_;
    std::set<std::string> seen_;
};

QJsonObject object_at(const QJsonArray& array, int i, const std::string& where,
                      const std::string& source) {
    if (!array.at(i).isObject())
        throw SessionManifestError(source + ": " + where + " " + std::to_string(i + 1) +
                                   " is not an object");
    return array.at(i).toObject();
}

}  // namespace

bool ResonanceSettings::operator==(const ResonanceSettings& o) const {
    return name == o.name && value == o.value && start == o.start && stop == o.stop &&
           step == o.step && filter_window == o.filter_window && spline_factor == o.spline_factor &&
           average == o.average;
}

bool SessionMarker::operator==(const SessionMarker& o) const {
    return timestamp_us == o.timestamp_us && relative_time == o.relative_time && text == o.text;
}

bool SessionManifest::operator==(const SessionManifest& o) const {
    return program_version == o.program_version && operation_mode == o.operation_mode &&
           port == o.port && crystal_type == o.crystal_type && start_stamp == o.start_stamp &&
           first_exchange == o.first_exchange && resonances == o.resonances &&
           calibration_file == o.calibration_file &&
           peak_frequencies_file == o.peak_frequencies_file && markers == o.markers;
}

std::string SessionManifest::to_json() const {
    QJsonArray tracked;
    for (const ResonanceSettings& r : resonances) {
        QJsonObject o;
        o["name"] = q(r.name);
        o["value_hz"] = r.value;
        o["start_hz"] = r.start;
        o["stop_hz"] = r.stop;
        o["step_hz"] = r.step;
        o["filter_window"] = r.filter_window;
        o["spline_factor"] = r.spline_factor;
        o["average"] = r.average;
        tracked.append(o);
    }
    QJsonArray marks;
    for (const SessionMarker& m : markers) {
        QJsonObject o;
        o["timestamp_us"] = static_cast<double>(m.timestamp_us);
        o["relative_time_s"] = m.relative_time;
        o["text"] = q(m.text);
        marks.append(o);
    }
    QJsonObject root;
    root["format"] = format;
    root["program_version"] = q(program_version);
    root["operation_mode"] = q(operation_mode);
    root["port"] = q(port);
    root["crystal_type"] = q(crystal_type);
    root["start_stamp"] = q(start_stamp);
    root["first_exchange"] = static_cast<double>(first_exchange);
    root["resonances"] = tracked;
    root["calibration_file"] = q(calibration_file);
    root["peak_frequencies_file"] = q(peak_frequencies_file);
    root["markers"] = marks;
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

SessionManifest SessionManifest::from_json(const std::string& bytes, const std::string& source) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        throw SessionManifestError(source +
                                   ": not a manifest: " + error.errorString().toStdString() +
                                   " at byte " + std::to_string(error.offset));
    if (!document.isObject())
        throw SessionManifestError(source + ": not a manifest: the top level is not an object");

    ObjectReader root(document.object(), "the manifest", source);
    const int version = root.whole("format", 1, 1000000);
    if (version != format)
        throw SessionManifestError(source + ": manifest format " + std::to_string(version) +
                                   " is not the format " + std::to_string(format) +
                                   " this program reads");
    SessionManifest m;
    m.program_version = root.text("program_version");
    m.operation_mode = root.text("operation_mode");
    if (m.operation_mode != "measurement" && m.operation_mode != "calibration")
        throw SessionManifestError(source + ": unknown operation mode \"" + m.operation_mode +
                                   "\"");
    m.port = root.text("port");
    m.crystal_type = root.text("crystal_type");
    m.start_stamp = root.text("start_stamp");
    m.first_exchange = root.whole64("first_exchange");
    if (m.first_exchange < 1)
        throw SessionManifestError(source + ": the manifest: \"first_exchange\" is less than 1");
    m.calibration_file = root.text("calibration_file");
    m.peak_frequencies_file = root.text("peak_frequencies_file");
    for (const std::string* name : {&m.calibration_file, &m.peak_frequencies_file}) {
        // Copies lie in the recording's own directory: a path would reach outside it.
        if (!name->empty() && fs::path(*name).filename().string() != *name)
            throw SessionManifestError(source + ": \"" + *name +
                                       "\" is not a file name within the recording");
    }

    const QJsonArray tracked = root.array("resonances");
    for (int i = 0; i < tracked.size(); ++i) {
        const std::string where = "resonance " + std::to_string(i + 1);
        ObjectReader r(object_at(tracked, i, "resonance", source), where, source);
        ResonanceSettings s;
        s.name = r.text("name");
        s.value = r.number("value_hz");
        s.start = r.number("start_hz");
        s.stop = r.number("stop_hz");
        s.step = r.number("step_hz");
        s.filter_window = r.whole("filter_window", 1, 100000);
        s.spline_factor = r.number("spline_factor");
        s.average = r.whole("average", 1, 1000000);
        r.finish();
        m.resonances.push_back(s);
    }
    const QJsonArray marks = root.array("markers");
    for (int i = 0; i < marks.size(); ++i) {
        const std::string where = "marker " + std::to_string(i + 1);
        ObjectReader r(object_at(marks, i, "marker", source), where, source);
        SessionMarker s;
        s.timestamp_us = r.whole64("timestamp_us");
        s.relative_time = r.number("relative_time_s");
        s.text = r.text("text");
        r.finish();
        m.markers.push_back(s);
    }
    root.finish();
    return m;
}

void SessionManifest::write(const std::string& directory) const {
    try {
        FileStorage::replace_file((fs::path(directory) / file_name).string(), to_json());
    } catch (const FileStorageError& e) {
        throw SessionManifestError(e.what());
    }
}

SessionManifest SessionManifest::read(const std::string& directory) {
    const fs::path path = fs::path(directory) / file_name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SessionManifestError(path.string() + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return from_json(bytes.str(), path.string());
}
