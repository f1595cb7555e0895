/*
 * Copies an INI file into a map once, hands out checked values from that map, and merges changes
 * back into the file on request. When the constructor gives up on a file it leaves read_ empty, so
 * the readers answer nullopt and the caller's defaults hold. A reader looks its key up with
 * value(), tests or parses what it finds, and sends a failure through reject(), which logs it and
 * notes the key. save() acts on those notes, so the readers have to run before it. What set()
 * stores is not seen by the readers.
 */
#include "common/settingsStore.h"

#include "common/logger.h"
#include "common/numberFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Characters a terminal would not show (controls, blanks other than the space, marks of
// no width) as \u escapes: "1\u00a0" must not read as the valid "1".
std::string visible(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const bool invisible = c.category() == QChar::Other_Control ||
                               c.category() == QChar::Other_Format ||
                               (c.isSpace() && c != QLatin1Char(' '));
        if (invisible)
            out += QString("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out.toStdString();
}

std::string shown(const QVariant& value) {
    // QVariant has no text form for a rectangle, so without this case the warning would show an
    // empty value.
    if (value.type() == QVariant::Rect) {
        const QRect r = value.toRect();
        return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + " " + std::to_string(r.height());
    }
    // A list is what an unquoted comma makes of a line: say so, or "1, 2" reads as a text.
    if (value.type() == QVariant::StringList)
        return "a list of " + std::to_string(value.toStringList().size()) + ": " +
               visible(value.toStringList().join(", "));
    return visible(value.toString());
}

// Called only with a status other than NoError, which leaves AccessError for the second text.
std::string status_text(QSettings::Status status) {
    return status == QSettings::FormatError ? "not in the settings format" : "cannot be read";
}

// A value as the file's text: what Qt reads from the file, or what this process wrote
// into it (Qt keeps the written values of a file for the whole process). Lists,
// rectangles and other compound values have none.
std::optional<QString> as_text(const QVariant& value) {
    // A bool gives "true" or "false", the very words flag() compares with.
    switch (value.type()) {
        case QVariant::String:
        case QVariant::Int:
        case QVariant::UInt:
        case QVariant::LongLong:
        case QVariant::ULongLong:
        case QVariant::Bool:
        case QVariant::Double:
            return value.toString();
        default:
            return std::nullopt;
    }
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
    const QString file = QString::fromStdString(path_);
    const QFileInfo info(file);
    // used_ stays true here: a missing file counts as an empty one, and save() simply creates it.
    if (!info.exists()) return;
    // QSettings reports a directory or an unreadable file only as an empty store.
    if (!info.isFile() || !info.isReadable()) {
        // Besides what used() answers, this tells save() to remove the old file before writing. A
        // directory at this path is left alone there, because save() asks isFile() first.
        used_ = false;
        Logger::report_warning("Warning: settings file " + path_ +
                               " cannot be read; defaults used");
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    // Tested before any key is copied, so a file that Qt could not parse contributes nothing at
    // all.
    if (settings.status() != QSettings::NoError) {
        used_ = false;
        Logger::report_warning("Warning: settings file " + path_ + " " +
                               status_text(settings.status()) + "; defaults used");
        return;
    }
    // Keys inside an INI section arrive as "section/key", and the readers must be given that full
    // form.
    for (const QString& key : settings.allKeys()) read_[key.toStdString()] = settings.value(key);

    const auto format = read_.find(format_key);
    // A file without a format number is accepted as it stands.
    if (format == read_.end()) return;
    bool ok = false;
    const auto text = as_text(format->second);
    // A compound value has no text, so ok stays false and the format counts as unknown.
    const int number = text ? text->toInt(&ok) : 0;
    // With format_version 1, a file saying 1 is used, while one saying 2 goes on to be turned
    // away.
    if (ok && number <= format_version) return;
    // Has to be made before read_.clear(), which invalidates the iterator `format`.
    const std::string format_shown = shown(format->second);
    used_ = false;
    read_.clear();
    if (ok) {
        // Makes save() return before it touches the file. With used_ false alone, save() would
        // delete it.
        newer_ = true;
        Logger::report_warning("Warning: settings file " + path_ +
                               " was written by a newer version (format " + std::to_string(number) +
                               "); defaults used, the file is kept");
    } else {
        Logger::report_warning("Warning: settings file " + path_ + " has an unknown format '" +
                               format_shown + "'; defaults used");
    }
}

std::optional<QVariant> SettingsStore::value(const std::string& key) const {
    const auto it = read_.find(key);
    if (it == read_.end()) return std::nullopt;
    return it->second;
}

// Const because the const readers call it, which is why rejected_ is mutable.
void SettingsStore::reject(const std::string& key, const QVariant& value,
                           const std::string& why) const {
    rejected_.insert(key);
    Logger::report_warning("Warning: setting " + key + " = '" + shown(value) + "' ignored: " + why);
}

std::optional<int> SettingsStore::whole_number(const std::string& key, int min, int max) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    bool ok = false;
    const auto text = as_text(*v);
    // toInt() also fails on overflow, so "3000000000" is reported as not a whole number rather
    // than as out of range; "12.5" fails here too.
    const int number = text ? text->trimmed().toInt(&ok) : 0;
    if (!ok) {
        reject(key, *v, "not a whole number");
        return std::nullopt;
    }
    if (number < min || number > max) {
        reject(key, *v, "outside " + std::to_string(min) + " to " + std::to_string(max));
        return std::nullopt;
    }
    return number;
}

std::optional<double> SettingsStore::number(const std::string& key, double min, double max) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    double number = 0.0;
    const auto text = as_text(*v);
    // The finite test must come before the range test: NaN compares false with both bounds and
    // would otherwise be returned as a valid number.
    if (!text || !NumberFormat::parse_double(text->toStdString(), number) ||
        !std::isfinite(number)) {
        reject(key, *v, "not a number");
        return std::nullopt;
    }
    if (number < min || number > max) {
        reject(key, *v,
               "outside " + NumberFormat::round_trip(min) + " to " + NumberFormat::round_trip(max));
        return std::nullopt;
    }
    return number;
}

std::optional<bool> SettingsStore::flag(const std::string& key) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    // A list or rectangle becomes an empty text, which matches neither word and is refused below.
    // The comparison is exact, so "True" and "1" are refused as well.
    const QString text = as_text(*v).value_or(QString());
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    reject(key, *v, "neither true nor false");
    return std::nullopt;
}

std::optional<std::string> SettingsStore::text(const std::string& key,
                                               const std::vector<std::string>& choices) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    const auto text = as_text(*v);
    // An unquoted comma makes Qt read the line as a list, which has no text and is refused here
    // even when `choices` is empty.
    if (!text || text->isEmpty()) {
        reject(key, *v, "not a single text");
        return std::nullopt;
    }
    std::string chosen = text->toStdString();
    if (choices.empty()) return chosen;
    for (const auto& choice : choices)
        if (choice == chosen) return chosen;
    std::string listed;
    for (const auto& choice : choices) listed += (listed.empty() ? "" : ", ") + choice;
    reject(key, *v, "not one of " + listed);
    return std::nullopt;
}

std::optional<std::vector<int>> SettingsStore::whole_numbers(
    const std::string& key, const std::vector<int>& allowed) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    const auto text = as_text(*v);
    std::vector<int> numbers;
    bool ok = text.has_value();
    if (ok)
        for (const QString& part : text->split(' ', Qt::SkipEmptyParts)) {
            bool whole = false;
            const int n = part.toInt(&whole);
            // One bad part refuses the whole value. With 1, 3 and 5 allowed, "5 3" ends as 3, 5,
            // but "5 3 3" stops at the second 3, already in `numbers`, and "5 7" stops at 7.
            ok = whole && std::find(allowed.begin(), allowed.end(), n) != allowed.end() &&
                 std::find(numbers.begin(), numbers.end(), n) == numbers.end();
            if (!ok) break;
            numbers.push_back(n);
        }
    // A text of blanks only gives no parts and leaves ok true, hence the separate test for empty.
    if (!ok || numbers.empty()) {
        std::string listed;
        for (int n : allowed) listed += (listed.empty() ? "" : ", ") + std::to_string(n);
        reject(key, *v, "not distinct numbers among " + listed);
        return std::nullopt;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Unlike whole_numbers(), order and repeats carry meaning here. With count 3 and bounds 0 to 9, "4
// 0 4" is answered as 4, 0, 4; "4 0 12" stops at 12, and "4 0" fails the count below.
std::optional<std::vector<int>> SettingsStore::number_row(const std::string& key, int count,
                                                          int min, int max) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    const auto text = as_text(*v);
    std::vector<int> numbers;
    bool ok = text.has_value();
    if (ok)
        for (const QString& part : text->split(' ', Qt::SkipEmptyParts)) {
            bool whole = false;
            const int n = part.toInt(&whole);
            ok = whole && n >= min && n <= max;
            if (!ok) break;
            numbers.push_back(n);
        }
    if (!ok || int(numbers.size()) != count) {
        reject(key, *v,
               "not " + std::to_string(count) + " whole numbers from " + std::to_string(min) +
                   " to " + std::to_string(max));
        return std::nullopt;
    }
    return numbers;
}

std::optional<QRect> SettingsStore::rectangle(const std::string& key, const QRect& bounds) const {
    const auto v = value(key);
    if (!v) return std::nullopt;
    // QSettings restores a stored QRect with its type, so four plain numbers typed as text do not
    // pass.
    if (v->type() != QVariant::Rect) {
        reject(key, *v, "not a rectangle");
        return std::nullopt;
    }
    const QRect r = v->toRect();
    // contains() accepts shared edges: in bounds of 0, 0, 100 x 100, a rectangle at x = 50 may be
    // 50 wide but not 51. It also normalises negative sizes, so isEmpty() is needed to refuse
    // those.
    if (r.isEmpty() || !bounds.contains(r)) {
        reject(key, *v, "outside the bounds of a window");
        return std::nullopt;
    }
    return r;
}

void SettingsStore::set(const std::string& key, const QVariant& value) {
    // Nothing reaches the file until save(); a second set() of the same key replaces the first.
    written_[key] = value;
}

bool SettingsStore::save() {
    // Counts as success although the set values are not stored: leaving this file alone is the
    // intended result.
    if (newer_) return true;
    const QString file = QString::fromStdString(path_);
    // An unreadable file of the settings format's own name holds nothing worth keeping;
    // it is replaced so that the choices of this run are remembered.
    if (!used_ && QFileInfo(file).isFile()) QFile::remove(file);
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(format_key, format_version);
    // Removal comes before writing because QSettings::remove() also takes the sub-keys: removing a
    // refused "a" afterwards would delete a newly set "a/b".
    for (const std::string& key : rejected_)
        if (!written_.count(key)) settings.remove(QString::fromStdString(key));
    for (const auto& [key, value] : written_) settings.setValue(QString::fromStdString(key), value);
    // Forces the write now. Left to the destructor, it would happen after status() was asked, and
    // a failure would go unreported.
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    Logger::report_warning("Warning: settings not saved: " + path_ + " cannot be written");
    return false;
}

bool SettingsStore::forget(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // Tests the error code, not the result of remove(), which is false for a missing file as well.
    if (!ec) return true;
    Logger::report_warning("Warning: settings file " + path + " not removed: " + ec.message());
    return false;
}
