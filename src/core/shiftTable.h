#pragma once
#include "analysis/filmValidity.h"

#include <stdexcept>
#include <string>
#include <vector>

// A table of shifts that cannot be read; the message names the file and, where one is at
// fault, the line ("shifts.csv: line 4: delg3_hz: 'abc' is not a number").
class ShiftTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A table of measured shifts from this or another instrument, as CSV: a header, then one
// row a line (LF or CR LF; blank lines skipped). The first column is the row's time or
// label, kept as text; then for each harmonic n a column Δf_n and a column ΔΓ_n in Hz
// named delf<n>_hz and delg<n>_hz (any case, "_hz" and a "_" before n optional:
// "delf_3", "DELG3"). Other columns are left aside. An empty cell or "nan" is a missing
// value; any other text that is not a number is an error.
class ShiftTable {
  public:
    // `name` stands for the file in messages. ShiftTableError when the header has no time
    // column, a harmonic lacks one of its two columns or has either twice, a row has
    // another number of fields than the header, a value is not a number, or there is no row.
    static ShiftTable parse(const std::string& text, const std::string& name);
    // The same from a file; ShiftTableError also when it cannot be read.
    static ShiftTable read(const std::string& path);

    const std::string& time_column() const { return _time_column; }
    // The harmonics with columns, ascending.
    const std::vector<int>& harmonics() const { return _harmonics; }
    std::size_t size() const { return _times.size(); }
    const std::string& time(std::size_t row) const { return _times[row]; }
    // Every harmonic of the row, ascending (Δf_n not divided by n; the dissipation NaN).
    const std::vector<OvertoneShift>& shifts(std::size_t row) const { return _rows[row]; }

  private:
    std::string _time_column;
    std::vector<int> _harmonics;
    std::vector<std::string> _times;
    std::vector<std::vector<OvertoneShift>> _rows;
};
