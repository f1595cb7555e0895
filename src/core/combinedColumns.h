#pragma once
#include "analysis/combinedRow.h"
#include "core/combinedReading.h"

#include <string>
#include <vector>

// How a column writes its values: fixed decimals then round-trip (as the measurement log
// rounds), or round-trip as they are.
struct ColumnNumber {
    enum class Form { fixed, round_trip };
    Form form = Form::round_trip;
    int decimals = 0;  // with Form::fixed
    std::string text(double value) const;
};

// A column every tracked harmonic has in the combined overtone log, ascending harmonic by
// harmonic: its header, unit and number form in the file, where its value comes from, and
// how the information window's table shows it.
struct HarmonicColumn {
    const char* pattern;  // header, "{n}" standing for the harmonic: "DeltaF{n}_n"
    const char* unit;     // of the value in the file: "Hz", "ng/cm²", "1" for a ratio
    ColumnNumber number;
    double (*value)(const OvertoneRowValues&);
    // The table: heading (none: the column stays out of the table), unit, the factor
    // between the value and what is shown (1e6 for a ratio shown in millionths), decimals.
    const char* heading;
    const char* shown_unit;
    double shown_scale;
    int shown_decimals;
};

// A column a row has once, before or after the harmonics' columns.
struct RowColumn {
    const char* name;
    const char* unit;
    std::string (*text)(const CombinedReading&);
};

// The columns of the combined overtone log, in one place: the file's header and rows, the
// column list of its description and the information window's table all follow these
// tables, so that a new column is one entry in combinedColumns.cpp.
class CombinedColumns {
  public:
    static const std::vector<RowColumn>& leading();
    static const std::vector<HarmonicColumn>& per_harmonic();
    static const std::vector<RowColumn>& trailing();
    // The viscoelastic film's columns, between the harmonics' columns and the trailing
    // ones, in a log whose run was asked for a film analysis only.
    static const std::vector<RowColumn>& film();

    // The pattern with the harmonic put in: "DeltaF{n}_n", 3 -> "DeltaF3_n".
    static std::string name_of(const HarmonicColumn& column, int harmonic);

    struct Named {
        std::string name;
        std::string unit;
    };
    // Every column of a log of these harmonics, in the file's order (harmonics ascending,
    // whatever the order given), with the film's columns when `film` is true.
    static std::vector<Named> columns(std::vector<int> harmonics, bool film = false);

    // The header line and one row, CR LF included. A harmonic the reading has no values
    // for gets empty cells, and so does a film value the row does not have.
    static std::string csv_header(const std::vector<int>& harmonics, bool film = false);
    static std::string csv_row(const CombinedReading& reading, std::vector<int> harmonics,
                               bool film = false);
};
