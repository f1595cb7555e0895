/*
 * Reads blank-separated numbers into rows of doubles and throws NumericTableError at the first
 * fault, so a caller gets a whole table or none. The file readers build on each other: read_column
 * takes a column from read_columns, which transposes the result of read_rows, which loads the file
 * and hands its text to parse. The content rules sit in parse alone and so hold for each reader.
 */
#include "common/numericTable.h"

#include "common/numberFormat.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
    throw NumericTableError(name + ": " + reason);
}

[[noreturn]] void fail_line(const std::string& name, std::size_t line, const std::string& reason) {
    fail(name, "line " + std::to_string(line) + ": " + reason);
}

// Trailing blanks leave an empty run, which is not stored: " 1\t 2 " gives "1" and "2".
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) fields.push_back(line.substr(b, i - b));
    }
    return fields;
}

std::string read_whole(const std::string& path) {
    // With an error code the check does not throw; a path that does not exist passes it and fails
    // at the open below.
    std::error_code ec;
    // A directory opens like a file on some systems and then reads as nothing.
    if (std::filesystem::is_directory(path, ec)) fail(path, "cannot open: Is a directory");
    // Binary mode keeps CR LF as it is in the file; parse removes the CR itself, so the result is
    // the same on every system.
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, std::string("cannot open: ") + std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) fail(path, std::string("cannot read: ") + std::strerror(errno));
    return ss.str();
}

}  // namespace

NumericTable::Rows NumericTable::parse(const std::string& text, const std::string& name,
                                       Values values, std::vector<std::size_t>* lines) {
    Rows rows;
    if (lines) lines->clear();
    std::size_t line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line end; `pos` then lands past the text and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before empty and comment lines are skipped, so messages and `lines` give the
        // line number an editor shows.
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto hash = line.find('#');
        // Numbers before the mark still count: "1 2 # note" is a row of two.
        if (hash != std::string::npos) line.erase(hash);

        const auto fields = split_fields(line);
        if (fields.empty()) continue;
        // The first row with data sets the width for the rest.
        if (!rows.empty() && fields.size() != rows.front().size())
            fail_line(name, line_no,
                      "expected " + std::to_string(rows.front().size()) + " fields, found " +
                          std::to_string(fields.size()));
        std::vector<double> row;
        row.reserve(fields.size());
        for (const auto& f : fields) {
            double v = 0.0;
            if (!NumberFormat::parse_double(f, v))
                fail_line(name, line_no, "not a number: \"" + f + "\"");
            // Also catches an overflowing number, since parse_double turns "1e999" into infinity.
            if (values == Values::finite && !std::isfinite(v))
                fail_line(name, line_no, "not a finite number: \"" + f + "\"");
            row.push_back(v);
        }
        rows.push_back(std::move(row));
        // Pushed together with the row, so lines[i] belongs to rows[i].
        if (lines) lines->push_back(line_no);
    }
    if (rows.size() < min_rows)
        fail(name, "expected at least " + std::to_string(min_rows) + " rows, found " +
                       std::to_string(rows.size()));
    return rows;
}

// Rows must be no wider than the first, as parse ensures, because the first row sets the number of
// columns. {{1,2},{3,4},{5,6}} becomes {{1,3,5},{2,4,6}}; no rows give no columns.
NumericTable::Rows NumericTable::transpose(const Rows& rows) {
    Rows columns(rows.empty() ? 0 : rows.front().size());
    for (auto& c : columns) c.reserve(rows.size());
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) columns[c].push_back(row[c]);
    return columns;
}

NumericTable::Rows NumericTable::read_rows(const std::string& path, Values values,
                                           std::vector<std::size_t>* lines) {
    return parse(read_whole(path), path, values, lines);
}

NumericTable::Rows NumericTable::read_columns(const std::string& path, Values values) {
    return transpose(read_rows(path, values));
}

// `column` counts from 0. The whole table is parsed, so a fault in another column throws as well.
std::vector<double> NumericTable::read_column(const std::string& path, std::size_t column,
                                              Values values) {
    Rows columns = read_columns(path, values);
    if (column >= columns.size())
        fail(path, "no column " + std::to_string(column) + ", the table has " +
                       std::to_string(columns.size()));
    // Without the move this element would be copied, as it is not a local variable by itself.
    return std::move(columns[column]);
}
