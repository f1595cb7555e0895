/*
 * Converts a combined overtone log into a smaller table holding time, temperature and, for each
 * harmonic, the frequency shift and the half bandwidth shift, written as CSV or as an Excel
 * workbook. Reading checks and converts the whole log in memory first; writing then works from
 * that table alone. Each cell carries a number and its text: the CSV takes the text, the workbook
 * the number. When the log lacks a half bandwidth shift, the shifts are computed from the
 * dissipation and the fundamental frequency stated in the JSON file beside the log.
 */
#include "core/combinedExport.h"

#include "common/fileStorage.h"
#include "common/numberFormat.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <xlsxwriter.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The fields of one CSV line; a quoted field may hold commas and doubled quotes.
std::vector<std::string> fields_of(const std::string& line) {
    // Starts with one empty field, so an empty line counts as one field and "a," as two.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // The doubled quote must be tested before the closing one, or the first of the pair
            // would end the field. The text "a,""b""",c yields the two fields a,"b" and c.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// An empty cell means no value and is passed on as nullopt; other text must parse as a number or
// the export stops with the place named in the message.
std::optional<double> number_in(const std::string& text, const std::string& where) {
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    if (!NumberFormat::parse_double(text, value))
        throw CombinedExportError(where + ": '" + text + "' is not a number");
    return value;
}

// Drops only the last extension and keeps the directory: "runs/a.csv" gives "runs/a".
std::string stem_of(const std::string& combined_csv) {
    const fs::path path(combined_csv);
    return (path.parent_path() / path.stem()).string();
}

// The fundamental f1 the description beside the log states.
double fundamental_of(const std::string& combined_csv) {
    const std::string json = stem_of(combined_csv) + ".json";
    QFile file(QString::fromStdString(json));
    if (!file.open(QIODevice::ReadOnly))
        throw CombinedExportError(json + ": cannot be read, and the log has no DeltaGamma columns");
    // Broken JSON, a missing "physics" object or a missing key raises no error here: Qt answers
    // with empty objects and the default 0.0, which the check below refuses.
    const QJsonObject physics =
        QJsonDocument::fromJson(file.readAll()).object()["physics"].toObject();
    const double f1 = physics["fundamental_hz"].toDouble(0.0);
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(f1 > 0.0) || !std::isfinite(f1))
        throw CombinedExportError(json + ": states no fundamental frequency");
    return f1;
}

CombinedExport::Cell cell_of(double value, std::string text) {
    return CombinedExport::Cell{value, std::move(text)};
}

}  // namespace

// The match is exact and case-sensitive; an unknown name gives nullopt and leaves the reaction to
// the caller.
std::optional<CombinedExport::Format> CombinedExport::format_named(const std::string& name) {
    if (name == "csv") return Format::csv;
    if (name == "xlsx") return Format::xlsx;
    return std::nullopt;
}

CombinedExport CombinedExport::read(const std::string& combined_csv) {
    // Binary mode keeps the line ends as stored; one trailing CR is then stripped from each line,
    // so both CR LF and LF logs are read.
    std::ifstream in(combined_csv, std::ios::binary);
    if (!in) throw CombinedExportError(combined_csv + ": cannot be read");
    std::string line;
    if (!std::getline(in, line)) throw CombinedExportError(combined_csv + ": empty");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> header = fields_of(line);
    std::map<std::string, std::size_t> column;
    // Columns are found by name from here on, so their order and extra columns do not matter. If a
    // name occurs twice, the last one counts.
    for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = i;
    const auto at = [&](const std::string& name) -> std::optional<std::size_t> {
        const auto found = column.find(name);
        return found == column.end() ? std::nullopt : std::optional(found->second);
    };
    const auto time = at("Relative_time");
    const auto temperature = at("Temperature");
    if (!time || !temperature)
        throw CombinedExportError(combined_csv +
                                  ": not a combined overtone log (no Relative_time "
                                  "and Temperature columns)");

    CombinedExport table;
    // Tries the odd harmonics from 1 to 99, so the list is ascending whatever the order of the
    // columns in the log.
    for (int n = 1; n < 100; n += 2)
        if (at("DeltaF" + std::to_string(n) + "_n")) table._harmonics.push_back(n);
    if (table._harmonics.empty())
        throw CombinedExportError(combined_csv +
                                  ": not a combined overtone log (no DeltaF<n>_n "
                                  "column)");
    // One source serves the whole table: a single harmonic without DeltaGamma sends every harmonic
    // through the dissipation. The loop after it then requires DeltaD for each of them, which the
    // unchecked column lookups in the row loop rely on.
    bool has_gamma = true;
    for (int n : table._harmonics)
        has_gamma = has_gamma && at("DeltaGamma" + std::to_string(n)).has_value();
    for (int n : table._harmonics)
        if (!has_gamma && !at("DeltaD" + std::to_string(n)))
            throw CombinedExportError(combined_csv + ": harmonic " + std::to_string(n) +
                                      " has neither DeltaGamma nor DeltaD");
    // The description is opened only when it is needed, so a log with all DeltaGamma columns
    // exports without it.
    const double f1 = has_gamma ? 0.0 : fundamental_of(combined_csv);

    for (std::size_t number = 2; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> fields = fields_of(line);
        const std::string where = combined_csv + ": line " + std::to_string(number);
        // The column positions come from the header, so a shorter row would be indexed past its
        // end.
        if (fields.size() != header.size())
            throw CombinedExportError(where + ": " + std::to_string(fields.size()) +
                                      " fields under a header of " + std::to_string(header.size()));
        std::vector<std::optional<Cell>> row;
        for (const auto index : {*time, *temperature}) {
            const auto v = number_in(fields[index], where);
            row.push_back(v ? std::optional(cell_of(*v, fields[index])) : std::nullopt);
        }
        for (int n : table._harmonics) {
            const std::string h = std::to_string(n);
            // The log's shift has two decimals, so n times it has two as well: written so,
            // it is the exact product.
            const auto normalised = number_in(fields[*at("DeltaF" + h + "_n")], where);
            if (normalised) {
                // A shift of -12.34 on harmonic 3 becomes "-37.02". Adding 0.0 turns a negative
                // zero into a plain one, and reading the text back makes the workbook's number
                // agree with the CSV.
                const std::string text = NumberFormat::fixed_round_trip(*normalised * n + 0.0, 2);
                double value = 0.0;
                NumberFormat::parse_double(text, value);
                row.push_back(cell_of(value, text));
            } else {
                row.push_back(std::nullopt);
            }
            if (has_gamma) {
                const std::string& text = fields[*at("DeltaGamma" + h)];
                const auto gamma = number_in(text, where);
                row.push_back(gamma ? std::optional(cell_of(*gamma, text)) : std::nullopt);
            } else {
                const auto d = number_in(fields[*at("DeltaD" + h)], where);
                if (d) {
                    // The half bandwidth is frequency times dissipation over two, with n * f1 as
                    // the frequency: n = 3, f1 = 5e6 Hz and a dissipation shift of 2e-6 give 15
                    // Hz.
                    const double gamma = n * f1 * *d / 2.0 + 0.0;
                    row.push_back(cell_of(gamma, NumberFormat::round_trip(gamma)));
                } else {
                    row.push_back(std::nullopt);
                }
            }
        }
        table._rows.push_back(std::move(row));
    }
    return table;
}

// Must follow the order in which read() fills a row. Harmonics 1 and 3 give t(s), temp, delf1,
// delg1, delf3, delg3.
std::vector<std::string> CombinedExport::header() const {
    std::vector<std::string> names{"t(s)", "temp"};
    for (int n : _harmonics) {
        names.push_back("delf" + std::to_string(n));
        names.push_back("delg" + std::to_string(n));
    }
    return names;
}

// The suffix keeps the CSV export from taking the log's own name: "runs/a.csv" gives
// "runs/a_rheoqcm.csv".
std::string CombinedExport::path_beside(const std::string& combined_csv, Format format) {
    return stem_of(combined_csv) + (format == Format::csv ? "_rheoqcm.csv" : "_rheoqcm.xlsx");
}

std::string CombinedExport::_csv() const {
    std::string text;
    const std::vector<std::string> names = header();
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    text += "\r\n";
    for (const auto& row : _rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            text += (i ? "," : "") + (row[i] ? row[i]->text : std::string());
        text += "\r\n";
    }
    return text;
}

void CombinedExport::_write_xlsx(const std::string& path) const {
    // The workbook is built under a temporary name in the target's directory and renamed only
    // after it closed without error, so a failed export leaves an earlier workbook in place.
    const std::string part = path + ".part";
    lxw_workbook* workbook = workbook_new(part.c_str());
    if (!workbook) throw CombinedExportError(path + ": cannot be created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    const std::vector<std::string> names = header();
    for (std::size_t c = 0; c < names.size() && !error; ++c)
        error =
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), names[c].c_str(), nullptr);
    // Row 0 holds the headings, hence r + 1. A missing value is not written at all, so its cell
    // stays blank instead of showing zero. The first error ends both loops.
    for (std::size_t r = 0; r < _rows.size() && !error; ++r)
        for (std::size_t c = 0; c < _rows[r].size() && !error; ++c)
            if (_rows[r][c])
                error =
                    worksheet_write_number(sheet, static_cast<lxw_row_t>(r + 1),
                                           static_cast<lxw_col_t>(c), _rows[r][c]->value, nullptr);
    // Closing also runs after an error, because it is what frees the workbook. An earlier error
    // takes precedence over the one from closing.
    const lxw_error closed = workbook_close(workbook);
    if (!error) error = closed;
    std::error_code ec;
    if (!error) fs::rename(part, path, ec);
    if (error || ec) {
        fs::remove(part, ec);
        throw CombinedExportError(
            path + ": cannot be written: " + (error ? lxw_strerror(error) : ec.message()));
    }
}

void CombinedExport::write(const std::string& path, Format format) const {
    if (format == Format::xlsx) {
        _write_xlsx(path);
        return;
    }
    try {
        FileStorage::replace_file(path, _csv());
    } catch (const FileStorageError& e) {
        // Storage errors are rethrown as the export's own type, so a caller can handle both
        // formats with one catch.
        throw CombinedExportError(e.what());
    }
}

// Reading finishes before writing starts, so a log that is refused leaves an existing export
// untouched.
std::string CombinedExport::export_beside(const std::string& combined_csv, Format format) {
    const std::string path = path_beside(combined_csv, format);
    read(combined_csv).write(path, format);
    return path;
}
