/*
 * Turns a SessionManifest into JSON text and back, and defines equality for it and its parts.
 * Writing builds one Qt JSON tree in to_json and hands the text to FileStorage; reading takes the
 * bytes through RecordingRules::read_file and gives them to from_json. There each JSON object gets
 * its own ObjectReader, which notes the keys asked for, and its closing finish() refuses those
 * left over. A key added to to_json must therefore also be read in from_json, or the program
 * refuses its own manifests. The first problem found throws SessionManifestError, so a caller gets
 * a complete manifest or none.
 */
#include "link/sessionManifest.h"

#include "common/fileStorage.h"
#include "link/recordingRules.h"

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

// A version or a crystal type ("2.1", "@10MHz_QCM"): a few characters.
constexpr std::size_t short_text_chars = 64;

// QString::fromStdString takes the bytes as UTF-8, and toStdString in ObjectReader::text gives
// UTF-8 back.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Reads one JSON object strictly: every key it holds must be one the program knows, and
// every key the program needs must be there with the right type.
class ObjectReader {
  public:
    // The object and `where` are kept as the reader's own, so callers may pass temporaries;
    // `source` is only referred to and must outlive the reader.
    ObjectReader(const QJsonObject& object, std::string where, const std::string& source)
        : object_(object), where_(std::move(where)), source_(source) {}

    // A text of at most `chars` characters: a longer one is no text this program writes.
    std::string text(const char* key, std::size_t chars = RecordingRules::largest_name_chars) {
        const QJsonValue v = take(key);
        // No conversion takes place: a number or null under this key is an error, not an empty
        // text.
        if (!v.isString()) fail(key, "is not a text");
        const QString text = v.toString();
        // size() counts UTF-16 units, so a character outside the basic plane counts as two, and
        // the returned UTF-8 string may have more bytes than `chars`. A text of exactly `chars`
        // units passes.
        if (static_cast<std::size_t>(text.size()) > chars)
            fail(key, "is longer than " + std::to_string(chars) + " characters");
        return text.toStdString();
    }
    // A name that becomes part of a path: it must have the form `form` says.
    std::string name(const char* key, bool (*valid)(const std::string&), const std::string& form) {
        // The length bound of text() applies before the form is checked. `valid` is a plain
        // function pointer, so a lambda passed here cannot capture anything.
        const std::string value = text(key);
        if (!valid(value)) fail(key, "is " + RecordingRules::shown(value) + ", not " + form);
        return value;
    }
    // Does not mark the key as seen: a key found with has() must still be read, or finish()
    // reports it as unknown.
    bool has(const char* key) const { return object_.contains(key); }
    // A key that must be there, holding null (seen) or another value (read it next).
    bool is_null(const char* key) {
        // A missing key fails in take(); only a written null counts as "no value".
        if (take(key).isNull()) return true;
        // take() has just marked the key as seen. Taking the mark back means that a caller who
        // learns of a value but never reads it is caught by finish().
        seen_.erase(key);
        return false;
    }
    // finish() looks at one level only, so the returned object needs an ObjectReader and a
    // finish() of its own.
    QJsonObject object(const char* key) {
        const QJsonValue v = take(key);
        if (!v.isObject()) fail(key, "is not an object");
        return v.toObject();
    }
    bool flag(const char* key) {
        const QJsonValue v = take(key);
        if (!v.isBool()) fail(key, "is not true or false");
        return v.toBool();
    }
    double number(const char* key) {
        const QJsonValue v = take(key);
        // isDouble() is true for JSON numbers only: the text "5" is refused, not converted.
        if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(key, "is not a finite number");
        return v.toDouble();
    }
    int whole(const char* key, int min, int max) {
        const double v = number(key);
        // The range is checked while the value is still a double, because casting one that does
        // not fit an int is undefined. With min 1 and max 100000, 16.0 gives 16, while 16.5 and 0
        // are refused.
        if (v != std::floor(v) || v < min || v > max)
            fail(key, "is not a whole number from " + std::to_string(min) + " to " +
                          std::to_string(max));
        return static_cast<int>(v);
    }
    // Sets no lower bound beyond the size check, so negative numbers pass; a caller that needs
    // one, as for first_exchange, checks it itself.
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
        // Must be called after the last read, optional keys included, since a key not yet taken
        // counts as unknown. The names are gathered first so that one message lists them all.
        QStringList unknown;
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (!seen_.count(it.key().toStdString())) unknown << it.key();
        if (!unknown.isEmpty())
            throw SessionManifestError(source_ + ": " + where_ + " holds settings this program " +
                                       "does not know: " + unknown.join(", ").toStdString());
    }

  private:
    // Every typed read passes through here, which is what makes the record in seen_ complete. The
    // presence check comes before value(), which would give an undefined value for a missing key
    // and so a misleading complaint about its type.
    QJsonValue take(const char* key) {
        seen_.insert(key);
        if (!object_.contains(key)) fail(key, "is missing");
        return object_.value(key);
    }
    [[noreturn]] void fail(const char* key, const std::string& what) const {
        // A message reads like: <path>/session.json: resonance 2: "step_hz" is not a finite
        // number.
        throw SessionManifestError(source_ + ": " + where_ + ": \"" + key + "\" " + what);
    }

    QJsonObject object_;
    std::string where_;
    const std::string& source_;
    std::set<std::string> seen_;
};

// `i` counts from 0 and the message from 1, so element 0 is reported as "resonance 1". The check
// is needed because toObject() turns anything else into an empty object, which would then be
// reported as a missing key.
QJsonObject object_at(const QJsonArray& array, int i, const std::string& where,
                      const std::string& source) {
    if (!array.at(i).isObject())
        throw SessionManifestError(source + ": " + where + " " + std::to_string(i + 1) +
                                   " is not an object");
    return array.at(i).toObject();
}

// Used both for the run's starting constants and for each change of them, so both have the form
// that physics_from_json reads.
QJsonObject physics_json(const RecordedPhysics& physics) {
    QJsonObject p;
    p["quartz_acoustic_impedance_kg_per_m2_s"] = physics.quartz_acoustic_impedance;
    p["film_density_g_per_cm3"] = physics.film_density_g_per_cm3;
    // An absent area is written as null rather than left out, because the reader's is_null() fails
    // on a missing key. The same holds for the liquid below.
    p["electrode_area_cm2"] = physics.electrode_area_cm2 ? QJsonValue(*physics.electrode_area_cm2)
                                                         : QJsonValue(QJsonValue::Null);
    if (physics.liquid) {
        QJsonObject liquid;
        liquid["density_kg_per_m3"] = physics.liquid->density_kg_per_m3;
        liquid["viscosity_pa_s"] = physics.liquid->viscosity_pa_s;
        p["liquid"] = liquid;
    } else {
        p["liquid"] = QJsonValue(QJsonValue::Null);
    }
    return p;
}

RecordedPhysics physics_from_json(const QJsonObject& object, const std::string& where,
                                  const std::string& source) {
    ObjectReader p(object, where, source);
    RecordedPhysics physics;
    physics.quartz_acoustic_impedance = p.number("quartz_acoustic_impedance_kg_per_m2_s");
    physics.film_density_g_per_cm3 = p.number("film_density_g_per_cm3");
    // The key is taken twice: is_null() withdraws its mark when there is a value, and number()
    // sets it again.
    if (!p.is_null("electrode_area_cm2"))
        physics.electrode_area_cm2 = p.number("electrode_area_cm2");
    if (!p.is_null("liquid")) {
        // The places add up in messages: for the second change, `where` is "combined change 2's
        // physics" and becomes "combined change 2's physics's liquid".
        ObjectReader l(p.object("liquid"), where + "'s liquid", source);
        // Braces evaluate their items from left to right, so the values land in the order in which
        // Liquid declares them, and a missing density is reported before a missing viscosity.
        physics.liquid =
            RecordedPhysics::Liquid{l.number("density_kg_per_m3"), l.number("viscosity_pa_s")};
        l.finish();
    }
    p.finish();
    return physics;
}

}  // namespace

// Doubles are compared exactly, without a tolerance, here and in the comparisons below. A new
// field must be added to its struct's comparison by hand, or a difference in it goes unnoticed.
bool ResonanceSettings::operator==(const ResonanceSettings& o) const {
    return name == o.name && value == o.value && start == o.start && stop == o.stop &&
           step == o.step && filter_window == o.filter_window && spline_factor == o.spline_factor &&
           average == o.average;
}

bool RecordedPhysics::Liquid::operator==(const Liquid& o) const {
    return density_kg_per_m3 == o.density_kg_per_m3 && viscosity_pa_s == o.viscosity_pa_s;
}

// Two optionals are equal when both are empty or both hold equal values, so an absent electrode
// area differs from one of 0. Comparing `liquid` needs Liquid's own operator==.
bool RecordedPhysics::operator==(const RecordedPhysics& o) const {
    return quartz_acoustic_impedance == o.quartz_acoustic_impedance &&
           film_density_g_per_cm3 == o.film_density_g_per_cm3 &&
           electrode_area_cm2 == o.electrode_area_cm2 && liquid == o.liquid;
}

bool RecordedStability::operator==(const RecordedStability& o) const {
    return window_s == o.window_s && auto_reference_s == o.auto_reference_s &&
           drift_correction == o.drift_correction;
}

bool CombinedChange::operator==(const CombinedChange& o) const {
    return kind == o.kind && after_row_us == o.after_row_us && physics == o.physics &&
           from_s == o.from_s && to_s == o.to_s;
}

bool SessionMarker::operator==(const SessionMarker& o) const {
    return timestamp_us == o.timestamp_us && relative_time == o.relative_time && text == o.text;
}

// The lists compare element by element in order: the same markers in another order make a
// different manifest.
bool SessionManifest::operator==(const SessionManifest& o) const {
    return program_version == o.program_version && operation_mode == o.operation_mode &&
           port == o.port && crystal_type == o.crystal_type && start_stamp == o.start_stamp &&
           first_exchange == o.first_exchange && resonances == o.resonances &&
           calibration_file == o.calibration_file &&
           peak_frequencies_file == o.peak_frequencies_file && markers == o.markers &&
           last_exchange == o.last_exchange && run_start_stamp == o.run_start_stamp &&
           physics == o.physics && stability == o.stability &&
           combined_changes == o.combined_changes && sweep_window == o.sweep_window;
}

// Checks nothing: the limits of from_json, such as a filter window and an average of at least 1,
// must already hold, or the text cannot be read back. Keys written without a condition are the
// ones from_json requires. QJsonObject keeps its keys sorted, so the order of the assignments does
// not show in the text.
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
        // Stored as a double, which is also how whole64() reads it, so the value returns unchanged
        // as long as it stays within 2^53.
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
    // Tests whether a number is there, not whether it is nonzero: a run that starts at exchange 1
    // and used none has 0 here, and that 0 is written.
    if (last_exchange) root["last_exchange"] = static_cast<double>(*last_exchange);
    // Left out when empty, because from_json holds the key, once present, to the form of a start
    // stamp.
    if (!run_start_stamp.empty()) root["run_start_stamp"] = q(run_start_stamp);
    if (physics) root["physics"] = physics_json(*physics);
    if (stability) {
        QJsonObject o;
        o["window_s"] = stability->window_s;
        // Only what was chosen: a manifest of a run without them reads as before.
        if (stability->auto_reference_s) o["auto_reference_s"] = *stability->auto_reference_s;
        if (stability->drift_correction) o["drift_correction"] = true;
        root["stability"] = o;
    }
    if (!sweep_window.empty()) root["sweep_window"] = q(sweep_window);
    if (!combined_changes.empty()) {
        QJsonArray changes;
        for (const CombinedChange& c : combined_changes) {
            QJsonObject o;
            o["kind"] = q(c.kind);
            // Always written, with null for a change made before the first row, since from_json
            // requires the key for every kind.
            o["after_row_us"] = c.after_row_us ? QJsonValue(static_cast<double>(*c.after_row_us))
                                               : QJsonValue(QJsonValue::Null);
            // These three follow what is set, not the kind. from_json asks for physics only with
            // new_physics and for the span only with mean_reference, so a value set on another
            // kind makes the manifest unreadable.
            if (c.physics) o["physics"] = physics_json(*c.physics);
            if (c.from_s) o["from_s"] = *c.from_s;
            if (c.to_s) o["to_s"] = *c.to_s;
            changes.append(o);
        }
        root["combined_changes"] = changes;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// The parse, the top level and the format number are checked before any other key, so a manifest
// of another format is refused for its format and not for some key that differs.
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
    // Only an exact match passes: with format 1, a file that says 2 is refused here, although
    // whole() accepted the number.
    if (version != format)
        throw SessionManifestError(source + ": manifest format " + std::to_string(version) +
                                   " is not the format " + std::to_string(format) +
                                   " this program reads");
    SessionManifest m;
    m.program_version = root.text("program_version", short_text_chars);
    m.operation_mode = root.text("operation_mode");
    if (m.operation_mode != "measurement" && m.operation_mode != "calibration")
        throw SessionManifestError(source + ": unknown operation mode \"" + m.operation_mode +
                                   "\"");
    m.port = root.text("port");
    m.crystal_type = root.text("crystal_type", short_text_chars);
    m.start_stamp = root.name("start_stamp", RecordingRules::is_start_stamp,
                              "a start stamp like \"2019-May-03_14-22-05\"");
    m.first_exchange = root.whole64("first_exchange");
    if (m.first_exchange < 1)
        throw SessionManifestError(source + ": the manifest: \"first_exchange\" is less than 1");
    // Copies lie in the recording's own directory under the names the recorder gives them;
    // empty when the run read none (or they could not be copied).
    m.calibration_file = root.name(
        "calibration_file",
        [](const std::string& n) { return n.empty() || RecordingRules::is_calibration_copy(n); },
        "the name of a calibration copy (Calibration_5MHz.txt, Calibration_10MHz.txt)");
    m.peak_frequencies_file = root.name(
        "peak_frequencies_file",
        [](const std::string& n) {
            return n.empty() || RecordingRules::is_peak_frequencies_copy(n);
        },
        "the name of a peak-frequency copy (PeakFrequencies.txt)");

    // The list may be empty. The frequencies are checked for type and finiteness only, not for how
    // start, stop and step relate to each other.
    const QJsonArray tracked = root.array("resonances");
    for (int i = 0; i < tracked.size(); ++i) {
        const std::string where = "resonance " + std::to_string(i + 1);
        ObjectReader r(object_at(tracked, i, "resonance", source), where, source);
        ResonanceSettings s;
        s.name = r.name("name", RecordingRules::is_overtone_name,
                        "the name of a resonance (\"fundamental\", \"3th Overtone\", ...)");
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
        s.text = r.text("text", RecordingRules::largest_marker_chars);
        r.finish();
        m.markers.push_back(s);
    }
    // Optional: only a run that has ended says which of its exchanges it used.
    if (root.has("last_exchange")) {
        m.last_exchange = root.whole64("last_exchange");
        // One less than the first exchange is allowed and means that none was used: with
        // first_exchange 5, a 4 passes and a 3 is refused.
        if (*m.last_exchange < m.first_exchange - 1)
            throw SessionManifestError(source +
                                       ": the manifest: \"last_exchange\" comes before the "
                                       "run's first exchange");
    }
    // Optional: kept for runs of several resonances, absent in older recordings.
    if (root.has("run_start_stamp"))
        m.run_start_stamp = root.name("run_start_stamp", RecordingRules::is_start_stamp,
                                      "a start stamp like \"2019-May-03_14-22-05\"");
    // A run without constants leaves the key out; a null here is refused by object(), unlike the
    // null that stands for no liquid.
    if (root.has("physics"))
        m.physics = physics_from_json(root.object("physics"), "the physics", source);
    if (root.has("stability")) {
        ObjectReader r(root.object("stability"), "the stability", source);
        RecordedStability st;
        st.window_s = r.number("window_s");
        // number() has already refused values that are not finite, so this turns away zero and
        // negative windows.
        if (!(st.window_s > 0))
            throw SessionManifestError(source +
                                       ": the stability: \"window_s\" is not a positive number");
        if (r.has("auto_reference_s")) {
            st.auto_reference_s = r.number("auto_reference_s");
            // Zero passes and is not the same as an absent key, which leaves the optional empty.
            if (*st.auto_reference_s < 0)
                throw SessionManifestError(
                    source + ": the stability: \"auto_reference_s\" is a negative time");
        }
        // An absent key leaves the default, false. to_json writes the key only when it is true,
        // but a written false is read as well.
        if (r.has("drift_correction")) st.drift_correction = r.flag("drift_correction");
        r.finish();
        m.stability = st;
    }
    if (root.has("combined_changes")) {
        const QJsonArray changes = root.array("combined_changes");
        for (int i = 0; i < changes.size(); ++i) {
            const std::string where = "combined change " + std::to_string(i + 1);
            ObjectReader r(object_at(changes, i, "combined change", source), where, source);
            CombinedChange c;
            // The kind is read and checked first because it decides which of the other keys are
            // asked for.
            c.kind = r.text("kind", short_text_chars);
            if (c.kind != CombinedChange::set_reference &&
                c.kind != CombinedChange::reset_reference &&
                c.kind != CombinedChange::new_physics && c.kind != CombinedChange::mean_reference)
                throw SessionManifestError(source + ": " + where + ": unknown kind \"" + c.kind +
                                           "\"");
            // Null leaves after_row_us empty: the change came before the run's first row.
            if (!r.is_null("after_row_us")) c.after_row_us = r.whole64("after_row_us");
            if (c.kind == CombinedChange::new_physics)
                c.physics = physics_from_json(r.object("physics"), where + "'s physics", source);
            if (c.kind == CombinedChange::mean_reference) {
                c.from_s = r.number("from_s");
                c.to_s = r.number("to_s");
            }
            // Also ties the keys to the kind: a "reset reference" that carries from_s fails here,
            // since nothing above asked for it.
            r.finish();
            m.combined_changes.push_back(c);
        }
    }
    // Optional: a run whose bands followed its resonances; absent: the table's bands.
    if (root.has("sweep_window")) {
        m.sweep_window = root.text("sweep_window", short_text_chars);
        // Only one value is known, so the key is either absent or "following"; an empty text is
        // refused too.
        if (m.sweep_window != following_window)
            throw SessionManifestError(source + ": the manifest: unknown \"sweep_window\" \"" +
                                       m.sweep_window + "\"");
    }
    // Has to stay after every read of `root`: an optional key handled below this line would be
    // refused as unknown whenever it is present.
    root.finish();
    return m;
}

// A storage failure is passed on as SessionManifestError with its message kept, so callers handle
// it like any other manifest error.
void SessionManifest::write(const std::string& directory) const {
    try {
        FileStorage::replace_file((fs::path(directory) / file_name).string(), to_json());
    } catch (const FileStorageError& e) {
        throw SessionManifestError(e.what());
    }
}

SessionManifest SessionManifest::read(const std::string& directory) {
    const std::string path = (fs::path(directory) / file_name).string();
    try {
        // The same path opens the file and names it in from_json's messages. The size limit
        // applies before anything is parsed.
        return from_json(RecordingRules::read_file(path, RecordingRules::largest_manifest_bytes),
                         path);
    } catch (const RecordingFileError& e) {
        // Only failures to read the file are converted here; from_json's own SessionManifestError
        // is not a RecordingFileError and passes through unchanged.
        throw SessionManifestError(e.what());
    }
}
