/*
 * Turns a combined reading into one CSV line, and builds the matching header, from four constant
 * tables whose entries pair a column name with a function that fetches the cell. Header and rows
 * walk the tables in the same order: leading columns, the harmonics ascending, the film's columns
 * when asked for, then the trailing ones. They line up only if both are built with the same
 * harmonics and the same film flag. Nothing here changes after start-up; each call works on its
 * arguments and these tables.
 */
#include "core/combinedColumns.h"

#include "common/fileStorage.h"
#include "common/localClock.h"
#include "common/numberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ColumnNumber two_decimals{ColumnNumber::Form::fixed, 2};
constexpr ColumnNumber as_it_is{ColumnNumber::Form::round_trip, 0};

LocalTime local_time_of(const CombinedReading& r) {
    return LocalClock::from_as_if_utc_us(r.timestamp);
}

// "+ 0.0" on the shifts: a zero shift is written "0.0", never "-0.0".
const std::vector<HarmonicColumn> harmonic_columns{
    {"F{n}", "Hz", two_decimals, [](const OvertoneRowValues& v) { return v.frequency_hz; }, "F",
     "Hz", 1.0, 1},
    {"D{n}", "1", as_it_is, [](const OvertoneRowValues& v) { return v.dissipation; }, "D", "e-06",
     1e6, 2},
    {"DeltaF{n}_n", "Hz", two_decimals,
     [](const OvertoneRowValues& v) { return v.normalised_shift_hz + 0.0; }, "Δf/n", "Hz", 1.0, 2},
    {"DeltaD{n}", "1", as_it_is,
     [](const OvertoneRowValues& v) { return v.dissipation_shift + 0.0; }, "ΔD", "e-06", 1e6, 3},
    {"Mass{n}", "ng/cm²", two_decimals,
     [](const OvertoneRowValues& v) { return v.areal_mass_ng_per_cm2 + 0.0; }, "Δm", "ng/cm²", 1.0,
     1},
    // The half bandwidth stays out of the information window's table, which keeps the width
    // that fits beside the other windows.
    {"Gamma{n}", "Hz", two_decimals, [](const OvertoneRowValues& v) { return v.half_bandwidth_hz; },
     nullptr, "Hz", 1.0, 2},
    {"DeltaGamma{n}", "Hz", two_decimals,
     [](const OvertoneRowValues& v) { return v.half_bandwidth_shift_hz + 0.0; }, nullptr, "Hz", 1.0,
     2},
};

// The order of entries is the order of cells in the file. The lambdas capture nothing, which is
// what lets them convert to the plain function pointer of RowColumn.
const std::vector<RowColumn> leading_columns{
    {"Date", "", [](const CombinedReading& r) { return FileStorage::csv_date(local_time_of(r)); }},
    {"Time", "", [](const CombinedReading& r) { return FileStorage::csv_time(local_time_of(r)); }},
    {"Relative_time", "s",
     [](const CombinedReading& r) { return two_decimals.text(r.relative_time); }},
    {"Temperature", "°C",
     [](const CombinedReading& r) { return two_decimals.text(r.temperature); }},
};

const std::vector<RowColumn> trailing_columns{
    {"Validity", "",
     [](const CombinedReading& r) { return FileStorage::csv_field(r.validity_verdict); }},
    {"Status", "", [](const CombinedReading& r) { return FileStorage::csv_field(r.status); }},
};

// A film value as round-trip text; empty when the row has none (no analysis, not solved).
template <double FilmFigures::*value>
std::string film_value(const CombinedReading& r) {
    // The film is tested before it is dereferenced. A value that is not finite becomes an empty
    // cell, so "nan" and "inf" do not appear among the film figures.
    if (!r.film || !std::isfinite((*r.film).*value)) return std::string();
    return as_it_is.text((*r.film).*value);
}

// Each film_value instance is an ordinary function bound to one member, so it fits the table's
// function pointer. FilmStatus reads the reading itself, not r.film, and so is written even when
// the film figures are empty.
const std::vector<RowColumn> film_columns{
    {"FilmDrho", "µm·g/cm³", film_value<&FilmFigures::areal_mass_um_g_per_cm3>},
    {"FilmDrhoSigma", "µm·g/cm³", film_value<&FilmFigures::areal_mass_sigma_um_g_per_cm3>},
    {"FilmMass", "ng/cm²", film_value<&FilmFigures::areal_mass_ng_per_cm2>},
    {"FilmThickness", "nm", film_value<&FilmFigures::thickness_nm>},
    {"FilmGrho3", "Pa·g/cm³", film_value<&FilmFigures::modulus_density_pa_g_per_cm3>},
    {"FilmGrho3Sigma", "Pa·g/cm³", film_value<&FilmFigures::modulus_density_sigma_pa_g_per_cm3>},
    {"FilmGStorage3", "Pa", film_value<&FilmFigures::storage_modulus_pa>},
    {"FilmGLoss3", "Pa", film_value<&FilmFigures::loss_modulus_pa>},
    {"FilmPhi", "°", film_value<&FilmFigures::phase_deg>},
    {"FilmPhiSigma", "°", film_value<&FilmFigures::phase_sigma_deg>},
    {"FilmStatus", "",
     [](const CombinedReading& r) { return FileStorage::csv_field(r.film_status); }},
};

}  // namespace

// The decimals count only with Form::fixed; the round-trip form ignores them.
std::string ColumnNumber::text(double value) const {
    return form == Form::fixed ? NumberFormat::fixed_round_trip(value, decimals)
                               : NumberFormat::round_trip(value);
}

const std::vector<RowColumn>& CombinedColumns::leading() {
    return leading_columns;
}

const std::vector<HarmonicColumn>& CombinedColumns::per_harmonic() {
    return harmonic_columns;
}

const std::vector<RowColumn>& CombinedColumns::trailing() {
    return trailing_columns;
}

const std::vector<RowColumn>& CombinedColumns::film() {
    return film_columns;
}

// Only the first "{n}" is replaced, and a pattern without one comes back unchanged. In
// "DeltaF{n}_n" the mark starts at 6 and is 3 characters long, so harmonic 3 gives "DeltaF3_n".
std::string CombinedColumns::name_of(const HarmonicColumn& column, int harmonic) {
    std::string name = column.pattern;
    const std::size_t at = name.find("{n}");
    if (at != std::string::npos) name.replace(at, 3, std::to_string(harmonic));
    return name;
}

// The list is taken by value so that sorting leaves the caller's order alone. Repeated harmonics
// are not merged. For {3, 1} this gives 4 + 2 * 7 + 2 = 20 columns, and the film adds 11.
std::vector<CombinedColumns::Named> CombinedColumns::columns(std::vector<int> harmonics,
                                                             bool film) {
    std::sort(harmonics.begin(), harmonics.end());
    std::vector<Named> named;
    for (const RowColumn& c : leading_columns) named.push_back({c.name, c.unit});
    for (int n : harmonics)
        for (const HarmonicColumn& c : harmonic_columns) named.push_back({name_of(c, n), c.unit});
    if (film)
        for (const RowColumn& c : film_columns) named.push_back({c.name, c.unit});
    for (const RowColumn& c : trailing_columns) named.push_back({c.name, c.unit});
    return named;
}

std::string CombinedColumns::csv_header(const std::vector<int>& harmonics, bool film) {
    std::string header;
    for (const Named& c : columns(harmonics, film)) header += (header.empty() ? "" : ",") + c.name;
    return header + "\r\n";
}

std::string CombinedColumns::csv_row(const CombinedReading& reading, std::vector<int> harmonics,
                                     bool film) {
    // The same sort as in columns(), so the cells fall under their headings whatever order the
    // caller gives.
    std::sort(harmonics.begin(), harmonics.end());
    std::string row;
    // Any field may be empty: the separators alone keep the columns in place.
    bool first = true;
    // Testing row.empty() instead of the flag would lose a comma after an empty first cell and
    // move every later cell one column to the left.
    const auto field = [&](const std::string& text) {
        if (first) {
            row = text;
            first = false;
        } else {
            row += "," + text;
        }
    };
    for (const RowColumn& c : leading_columns) field(c.text(reading));
    for (int n : harmonics) {
        // The reading's values may come in any order and may lack this harmonic. In that case the
        // loop below still writes one empty cell per harmonic column, which keeps the row's width.
        const auto values =
            std::find_if(reading.values.begin(), reading.values.end(),
                         [n](const OvertoneRowValues& v) { return v.harmonic == n; });
        for (const HarmonicColumn& c : harmonic_columns)
            field(values == reading.values.end() ? std::string() : c.number.text(c.value(*values)));
    }
    if (film)
        for (const RowColumn& c : film_columns) field(c.text(reading));
    for (const RowColumn& c : trailing_columns) field(c.text(reading));
    return row + "\r\n";
}
