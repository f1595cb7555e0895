#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A combined log that cannot be read or exported; the message names the file and why.
class CombinedExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The combined overtone log as a table that other programs read, such as RheoQCM's import
// of QCM-D data: one row per combined row, the columns t(s) (the log's relative time),
// temp (°C), then for each harmonic n ascending delf<n> and delg<n>, the shifts Δf_n and
// ΔΓ_n in Hz (Δf_n not divided by n). Δf_n is n times the log's DeltaF<n>_n; ΔΓ_n is its
// DeltaGamma<n>, from the resonance model; a log without DeltaGamma columns gives
// ΔΓ_n = n f1 ΔD_n / 2, with f1 the fundamental its description states. A cell the log
// leaves empty is empty here too.
//
// As CSV (comma, CR LF, the numbers as decimal text) or as an .xlsx workbook of one sheet
// (libxlsxwriter), written beside the target and renamed over it, so that a failed export
// leaves no half file.
class CombinedExport {
  public:
    enum class Format { csv, xlsx };
    // "csv" or "xlsx"; nullopt for anything else.
    static std::optional<Format> format_named(const std::string& name);

    // Reads `combined_csv` (and, when it has no DeltaGamma columns, the description beside
    // it). CombinedExportError when either cannot be read or is not a combined log.
    static CombinedExport read(const std::string& combined_csv);

    // The harmonics, ascending, and the header: t(s), temp, delf1, delg1, ...
    const std::vector<int>& harmonics() const { return _harmonics; }
    std::vector<std::string> header() const;
    // One cell: its number and its text in the CSV; none for an empty cell.
    struct Cell {
        double value = 0.0;
        std::string text;
    };
    // The rows, each with the header's cells.
    const std::vector<std::vector<std::optional<Cell>>>& rows() const { return _rows; }

    // "<log stem>_rheoqcm.csv" or ".xlsx", beside the log.
    static std::string path_beside(const std::string& combined_csv, Format format);
    // Writes the table; CombinedExportError naming `path` when it cannot.
    void write(const std::string& path, Format format) const;
    // Reads the log and writes its table beside it; the path written.
    static std::string export_beside(const std::string& combined_csv, Format format);

  private:
    std::vector<int> _harmonics;
    std::vector<std::vector<std::optional<Cell>>> _rows;

    std::string _csv() const;
    void _write_xlsx(const std::string& path) const;
};
