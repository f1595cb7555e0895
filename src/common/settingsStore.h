#pragma once
#include <QRect>
#include <QVariant>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The user's settings file (Qt's INI format) read once and written once. Reading never
// fails: a file that cannot be read or that a newer version wrote is not used, a value of
// the wrong kind or out of range is not used, and each such case is reported as one
// warning line (console and log) naming the file or the key. The program then starts with
// its defaults for what was not used.
class SettingsStore {
  public:
    // Raised with every change of the meaning of a key. A file with a higher number comes
    // from a newer version: it is neither read nor overwritten, so that version keeps it.
    static constexpr int format_version = 1;
    static constexpr const char* format_key = "format";

    // Reads the file at `path` (a missing file is an empty one).
    explicit SettingsStore(std::string path);

    const std::string& path() const { return path_; }
    // False when the file was unreadable or came from a newer version.
    bool used() const { return used_; }

    // Each reader: nullopt when the key is absent, or (reported) when its value is not of
    // the kind or outside the bounds, both inclusive.
    std::optional<int> whole_number(const std::string& key, int min, int max) const;
    std::optional<double> number(const std::string& key, double min, double max) const;
    std::optional<bool> flag(const std::string& key) const;
    // Any single non-empty text when `choices` is empty, otherwise one of them.
    std::optional<std::string> text(const std::string& key,
                                    const std::vector<std::string>& choices = {}) const;
    // Blank-separated whole numbers, at least one, each one of `allowed` and none twice;
    // answered in ascending order.
    std::optional<std::vector<int>> whole_numbers(const std::string& key,
                                                  const std::vector<int>& allowed) const;
    // Exactly `count` blank-separated whole numbers, each within the bounds, in their order.
    std::optional<std::vector<int>> number_row(const std::string& key, int count, int min,
                                               int max) const;
    // A rectangle whose corners lie within `bounds` and that is not empty.
    std::optional<QRect> rectangle(const std::string& key, const QRect& bounds) const;

    // Values written by save(); keys not set keep what the file holds, except values a
    // reader refused: those are dropped from the file, so that a warning is given once.
    void set(const std::string& key, const QVariant& value);
    // Writes the set values and the format number. Leaves a newer version's file alone.
    // False, with one warning line, when the file could not be written.
    bool save();

    // Removes the file; a missing file is already forgotten. False, with one warning line,
    // when it stays.
    static bool forget(const std::string& path);

  private:
    std::optional<QVariant> value(const std::string& key) const;
    void reject(const std::string& key, const QVariant& value, const std::string& why) const;

    std::string path_;
    bool used_ = true;
    bool newer_ = false;
    std::map<std::string, QVariant> read_;
    std::map<std::string, QVariant> written_;
    // Keys whose value a reader refused (and reported); save() removes them unless set.
    mutable std::set<std::string> rejected_;
};
