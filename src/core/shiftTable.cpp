/*
 * Parses a CSV table of frequency and half-bandwidth shifts into rows of values per harmonic.
 * read() loads the file's bytes and hands them to parse(), which first settles from the header
 * which column belongs to which harmonic and then reads every data row by that map. Faults are
 * thrown as ShiftTableError, with the line last read where one applies. The table is built locally
 * and returned only when complete, so a caller never gets part of one.
 */
#include "core/shiftTable.h"

#include "common/numberFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace {

// Strips outer white space first and then one pair of enclosing quotes, so spaces inside the
// quotes stay. The casts to unsigned char are needed because std::isspace is undefined for
// negative values, which bytes of UTF-8 text can be.
std::string trimmed(const std::string& text) {
    std::size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1]))) --to;
    std::string field = text.substr(from, to - from);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    return field;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = line.find(',', at);
        // An empty last field is kept: "a,b," gives three fields. The check of a row's field count
        // against the header relies on this.
        fields.push_back(trimmed(line.substr(at, comma == std::string::npos ? comma : comma - at)));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
}

// "delf3_hz" -> (frequency, 3); nothing for a column of another kind.
struct ShiftColumn {
    bool half_bandwidth;
    int harmonic;
};
std::optional<ShiftColumn> shift_column(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The suffix goes first, so that "delf3_hz" and "delf3" are read alike from here on.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "_hz") == 0)
        name.resize(name.size() - 3);
    if (name.size() < 5 || name.compare(0, 3, "del") != 0 || (name[3] != 'f' && name[3] != 'g'))
        return std::nullopt;
    std::string digits = name.substr(4);
    if (!digits.empty() && digits[0] == '_') digits.erase(0, 1);
    // One to three digits without a leading zero keep the harmonic within 1 to 999, so std::stoi
    // cannot overflow. "delf03" is therefore not a shift column and is left aside like any unknown
    // name.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return std::nullopt;
    return ShiftColumn{name[3] == 'g', std::stoi(digits)};
}

}  // namespace

ShiftTable ShiftTable::parse(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    std::size_t line_number = 0;
    // Moves to the next line that is not blank and leaves it in `line`, without its CR. Blank
    // lines are counted too, so the number in a message is the line's place in the file.
    const auto next_line = [&]() {
        while (std::getline(in, line)) {
            ++line_number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!trimmed(line).empty()) return true;
        }
        return false;
    };
    const auto fail = [&](const std::string& what) -> ShiftTableError {
        return ShiftTableError(name + ": line " + std::to_string(line_number) + ": " + what);
    };

    if (!next_line()) throw ShiftTableError(name + ": empty: expected a header line");
    const std::vector<std::string> header = fields_of(line);
    // Three fields are the least that can hold a time and one pair. A first column that is itself
    // a shift means the time column was left out.
    if (header.size() < 3 || header[0].empty() || shift_column(header[0]))
        throw fail("expected a time column, then delf<n>_hz and delg<n>_hz for each harmonic n");

    ShiftTable table;
    table._time_column = header[0];
    // Per harmonic, the columns of Δf and ΔΓ.
    std::map<int, std::pair<std::size_t, std::size_t>> columns;
    for (std::size_t c = 1; c < header.size(); ++c) {
        const auto column = shift_column(header[c]);
        if (!column) continue;
        if (column->harmonic % 2 == 0)
            throw fail(header[c] + ": harmonic " + std::to_string(column->harmonic) +
                       " is even; a thickness-shear crystal has odd harmonics only");
        // Column 0 is always the time, so index 0 can stand for "not found yet" in either half of
        // the pair; the duplicate test and the completeness test below both depend on this.
        auto& pair = columns.try_emplace(column->harmonic, 0, 0).first->second;
        std::size_t& slot = column->half_bandwidth ? pair.second : pair.first;
        if (slot != 0) throw fail(header[c] + ": a second column of that harmonic's shift");
        slot = c;
    }
    // The map iterates in ascending harmonic, whatever the order of the header's columns. The rows
    // below are filled from the same map, so entry i of a row belongs to entry i of _harmonics.
    for (const auto& [harmonic, pair] : columns) {
        if (pair.first == 0 || pair.second == 0)
            throw fail("harmonic " + std::to_string(harmonic) + " has " +
                       (pair.first ? "delf but no delg" : "delg but no delf") + " column");
        table._harmonics.push_back(harmonic);
    }
    if (columns.empty()) throw fail("no delf<n>_hz and delg<n>_hz columns");

    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    const auto value = [&](const std::vector<std::string>& fields, std::size_t c) {
        // An empty cell becomes NaN before the parser sees it, as the parser's refusal would be
        // reported as an error. Columns left aside never come here, so they may hold any text.
        if (fields[c].empty()) return missing;
        double v = 0.0;
        if (!NumberFormat::parse_double(fields[c], v))
            throw fail(header[c] + ": '" + fields[c] + "' is not a number");
        return v;
    };
    while (next_line()) {
        const std::vector<std::string> fields = fields_of(line);
        // This check has to come before value(), which indexes the fields by header column without
        // a bounds test.
        if (fields.size() != header.size())
            throw fail("expected " + std::to_string(header.size()) + " fields, found " +
                       std::to_string(fields.size()));
        std::vector<OvertoneShift> row;
        for (const auto& [harmonic, pair] : columns)
            row.push_back(
                {harmonic, value(fields, pair.first), missing, value(fields, pair.second)});
        table._times.push_back(fields[0]);
        table._rows.push_back(std::move(row));
    }
    if (table._rows.empty()) throw ShiftTableError(name + ": no rows after the header");
    return table;
}

ShiftTable ShiftTable::read(const std::string& path) {
    std::error_code ec;
    // On some platforms a directory can be opened as a stream and fails only when read, so it is
    // told apart first. If the query itself fails it returns false, and the open below reports the
    // trouble.
    if (std::filesystem::is_directory(path, ec))
        throw ShiftTableError(path + ": is a directory, not a table of shifts");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ShiftTableError(path + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only a real read error sets bad() on the input. An empty file sets a failure flag on `bytes`
    // instead and goes on to parse(), which reports the missing header.
    if (in.bad()) throw ShiftTableError(path + ": cannot be read");
    return parse(bytes.str(), path);
}
