/*
 * Turns each combined reading into one line of JSON and keeps the latest ones in a bounded queue
 * that readers poll. add() stores the text from json() and counts it; after() compares a reader's
 * own count with the total and copies out what it lacks. The total goes on growing when old rows
 * are dropped, so it numbers rows across the whole run, and clear() restarts it under a new
 * generation.
 */
#include "core/rowFeed.h"

#include "core/combinedColumns.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// NaN and infinities have no JSON form: they are null, as an empty cell of the file.
QJsonValue number(double value) {
    // Also used by number_text(), so a text that parses to NaN or infinity becomes null too.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// A number as the file writes it (its rounding), or null for an empty cell.
QJsonValue number_text(const std::string& text) {
    if (text.empty()) return QJsonValue(QJsonValue::Null);
    bool ok = false;
    const double value = QString::fromStdString(text).toDouble(&ok);
    return ok ? number(value) : QJsonValue(QJsonValue::Null);
}

std::string compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

std::uint64_t RowFeed::_next_generation() {
    // One counter shared by all feeds, so two feeds never hold the same generation; the first
    // value given is 1.
    static std::uint64_t next = 0;
    return ++next;
}

void RowFeed::clear() {
    _rows.clear();
    _count = 0;
    _generation = _next_generation();
}

void RowFeed::add(const CombinedReading& reading, const std::vector<int>& harmonics) {
    _rows.push_back(json(reading, harmonics));
    // At most one row is over the limit here, since each call adds one.
    if (_rows.size() > capacity) _rows.pop_front();
    ++_count;
}

std::vector<std::string> RowFeed::after(std::size_t seen) const {
    // Covers a reader whose count comes from before a clear() and exceeds the new total; without
    // it the unsigned subtraction below would wrap round to a huge number.
    if (seen >= _count) return {};
    // With 5000 rows fed, 4096 kept and 100 seen, 4900 are missing but only 4096 can be given:
    // rows 905 to 5000.
    const std::size_t missing = std::min(_count - seen, _rows.size());
    return {_rows.end() - static_cast<std::ptrdiff_t>(missing), _rows.end()};
}

std::string RowFeed::json(const CombinedReading& reading, const std::vector<int>& harmonics) {
    std::vector<int> sorted = harmonics;
    std::sort(sorted.begin(), sorted.end());
    QJsonObject o;
    // The columns with a unit hold numbers; the date, time, validity and status are text.
    for (const RowColumn& c : CombinedColumns::leading()) {
        const std::string text = c.text(reading);
        // A unit that is an empty string marks a text column.
        o[c.name] = *c.unit ? number_text(text) : QJsonValue(QString::fromStdString(text));
    }
    for (int n : sorted) {
        const auto values =
            std::find_if(reading.values.begin(), reading.values.end(),
                         [n](const OvertoneRowValues& v) { return v.harmonic == n; });
        for (const HarmonicColumn& c : CombinedColumns::per_harmonic()) {
            const QString key = QString::fromStdString(CombinedColumns::name_of(c, n));
            // A harmonic asked for but absent from the reading keeps its keys, with null values,
            // so the set of keys depends on the harmonics and not on the reading. Present values
            // go through the column's own text first, which gives the JSON the same rounding as
            // the file.
            o[key] = values == reading.values.end() ? QJsonValue(QJsonValue::Null)
                                                    : number_text(c.number.text(c.value(*values)));
        }
    }
    o["Validity"] = QString::fromStdString(reading.validity_verdict);
    o["Status"] = QString::fromStdString(reading.status);
    // JSON numbers are held as doubles here, which are exact for whole numbers up to 2^53, about
    // 9.0e15.
    o["timestamp_us"] = static_cast<double>(reading.timestamp);
    return compact(o);
}
