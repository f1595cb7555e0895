#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// A numeric text file that cannot be read as a table; the message names the file and,
// where one is at fault, the line ("Lunaro/PeakFrequencies.txt: line 3: expected 2
// fields, found 1").
class NumericTableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reader of the blank-separated numeric tables the program writes (peak frequencies,
// calibration sweeps). Lenient about layout (runs of blanks or tabs, empty lines,
// "#" comments, LF or CR LF), strict about content: every row the same width, every
// field a number, at least two rows.
class NumericTable {
  public:
    using Rows = std::vector<std::vector<double>>;

    static constexpr std::size_t min_rows = 2;

    // Whether "nan", "inf" (and a number too large for a double) are accepted. A sweep
    // file may hold them; a calibration, whose every value feeds a fit or a grid, may not.
    enum class Values { any, finite };

    // Row by row, in file order; `lines`, when given, receives the file line of each row.
    static Rows read_rows(const std::string& path, Values values = Values::any,
                          std::vector<std::size_t>* lines = nullptr);
    // Column by column (every column as long as the table).
    static Rows read_columns(const std::string& path, Values values = Values::any);
    // One column; NumericTableError when the table is narrower.
    static std::vector<double> read_column(const std::string& path, std::size_t column,
                                           Values values = Values::any);

    // The same rules on text already in memory; `name` stands for the file in messages.
    static Rows parse(const std::string& text, const std::string& name, Values values = Values::any,
                      std::vector<std::size_t>* lines = nullptr);
    static Rows transpose(const Rows& rows);
};
