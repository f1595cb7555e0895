// Any text as a peak-frequency or calibration file. The reader either refuses it with a
// message naming the file, or gives a rectangular table of at least two rows; a table of
// finite values written the way the program writes its files reads back unchanged.
#include "common/fileStorage.h"
#include "common/numericTable.h"
#include "fuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    NumericTable::Rows rows;
    try {
        rows = NumericTable::parse(text, "table.txt");
    } catch (const NumericTableError& error) {
        FUZZ_CHECK(std::string(error.what()).rfind("table.txt: ", 0) == 0,
                   "a refusal names the file");
        return 0;
    }
    FUZZ_CHECK(rows.size() >= NumericTable::min_rows, "at least two rows");
    const std::size_t width = rows.front().size();
    FUZZ_CHECK(width > 0, "rows have fields");
    bool finite = true;
    for (const auto& row : rows) {
        FUZZ_CHECK(row.size() == width, "every row as wide as the first");
        for (double v : row) finite = finite && std::isfinite(v);
    }

    const NumericTable::Rows columns = NumericTable::transpose(rows);
    FUZZ_CHECK(columns.size() == width, "one column per field");
    for (std::size_t c = 0; c < width; ++c) {
        FUZZ_CHECK(columns[c].size() == rows.size(), "columns as long as the table");
        for (std::size_t r = 0; r < rows.size(); ++r)
            FUZZ_CHECK(same_bits(columns[c][r], rows[r][c]), "transpose keeps every value");
    }

    if (finite) {
        const NumericTable::Rows again =
            NumericTable::parse(FileStorage::format_columns(columns), "again.txt");
        FUZZ_CHECK(again.size() == rows.size(), "written table reads back with its rows");
        for (std::size_t r = 0; r < rows.size(); ++r) {
            FUZZ_CHECK(again[r].size() == width, "written table reads back with its width");
            for (std::size_t c = 0; c < width; ++c)
                FUZZ_CHECK(
                    same_bits(again[r][c], rows[r][c]) || (again[r][c] == 0.0 && rows[r][c] == 0.0),
                    "written values read back exactly");
        }
    }
    return 0;
}
