// The columns of the combined overtone log: its header and rows as text, the column list
// its description gives, and a harmonic without values.
#include "common/localClock.h"
#include "core/combinedColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Takes month and year as written in a date and shifts them to the std::tm bases, so 2019, 5, 3
// becomes tm_year 119 and tm_mon 4 and comes back as 2019-05-03 in the rows below.
std::int64_t at(int y, int mo, int d, int h, int mi, int s) {
    LocalTime t;
    t.tm.tm_year = y - 1900;
    t.tm.tm_mon = mo - 1;
    t.tm.tm_mday = d;
    t.tm.tm_hour = h;
    t.tm.tm_min = mi;
    t.tm.tm_sec = s;
    return LocalClock::as_if_utc_us(t);
}

// The status is left untouched, so a row built from this reading ends with an empty Status field
// unless the test sets one.
CombinedReading reading(std::int64_t when, double relative_time, double temperature,
                        std::vector<OvertoneRowValues> values) {
    CombinedReading r;
    r.timestamp = when;
    r.relative_time = relative_time;
    r.temperature = temperature;
    r.values = std::move(values);
    return r;
}

// Keeps the order of the values and does not sort, so a test can hand csv_row an unsorted list.
std::vector<int> harmonics_of(const std::vector<OvertoneRowValues>& values) {
    std::vector<int> harmonics;
    for (const OvertoneRowValues& v : values) harmonics.push_back(v.harmonic);
    return harmonics;
}

TEST(CombinedColumns, HeaderNamesSevenColumnsPerHarmonicAscending) {
    // Both orders must give the same text: four leading columns, seven for each of the two
    // harmonics and two closing ones, 20 in all.
    for (const std::vector<int>& harmonics : {std::vector<int>{1, 3}, {3, 1}})
        EXPECT_EQ(
            CombinedColumns::csv_header(harmonics),
            "Date,Time,Relative_time,Temperature,F1,D1,DeltaF1_n,DeltaD1,Mass1,Gamma1,"
            "DeltaGamma1,F3,D3,DeltaF3_n,DeltaD3,Mass3,Gamma3,DeltaGamma3,Validity,Status\r\n");
}

TEST(CombinedColumns, RowRoundsLikeTheMeasurementLog) {
    struct Case {
        OvertoneRowValues values;
        const char* fields;  // the seven fields as written
    };
    // F, DeltaF_n, Mass, Gamma and DeltaGamma are rounded to two decimals, while D and DeltaD keep
    // their full digits, as 1.0 / 3 shows. 2.675 gives 2.67 because the nearest double lies just
    // below it. A shift of -0.004 rounds to -0.0 and keeps its sign; only a shift that is exactly
    // zero loses it, and D and Gamma keep even that sign.
    const Case cases[] = {
        {{1, 4994512.346, 3.4567e-05, -29.996, 1e-05, 530.004, 86.3449, 12.5},
         "4994512.35,3.4567e-05,-30.0,1e-05,530.0,86.34,12.5"},
        {{3, 14983000.0, 1.0 / 3, 2.675, -2.5e-06, -0.004, 1.0, -0.004},
         "14983000.0,0.3333333333333333,2.67,"
         "-2.5e-06,-0.0,1.0,-0.0"},
        {{5, std::nan(""), std::nan(""), HUGE_VAL, 0.0, -HUGE_VAL, std::nan(""), HUGE_VAL},
         "nan,nan,inf,0.0,-inf,nan,inf"},
        // A zero shift is never written "-0.0".
        {{7, 1.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0}, "1.0,-0.0,0.0,0.0,0.0,-0.0,0.0"},
    };
    for (const Case& c : cases) {
        // The two commas after the seven fields belong to Validity and Status, both empty here.
        EXPECT_EQ(
            CombinedColumns::csv_row(reading(at(2019, 5, 3, 14, 22, 6), 12.304, 25.005, {c.values}),
                                     {c.values.harmonic}),
            std::string("2019-05-03,14:22:06,12.3,25.0,") + c.fields + ",,\r\n");
    }
    // The harmonics follow one another, ascending.
    const std::vector<OvertoneRowValues> two{{3, 9, 10, 11, 12, 13, 14, 15},
                                             {1, 2, 3, 4, 5, 6, 7, 8}};
    // Values and harmonics both arrive as 3, 1. The numbers run from 2 to 15 without a gap only if
    // harmonic 1 is written first and each harmonic keeps its own values.
    EXPECT_EQ(
        CombinedColumns::csv_row(reading(at(2020, 1, 2, 3, 4, 5), 0, 1, two), harmonics_of(two)),
        "2020-01-02,03:04:05,0.0,1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,9.0,10.0,11.0,12.0,13.0,14.0,"
        "15.0,,\r\n");
}

TEST(CombinedColumns, AHarmonicWithoutValuesKeepsItsCellsEmptyAndTheStatusSaysWhy) {
    CombinedReading r = reading(at(2020, 1, 2, 3, 4, 5), 1, 2, {{5, 2, 3, 4, 5, 6, 7, 8}});
    r.status = "n=1: sweep failed; n=3: sweep failed";
    // Harmonics 1 and 3 leave fourteen empty cells, so the values of harmonic 5 still stand under
    // their own headings.
    EXPECT_EQ(CombinedColumns::csv_row(r, {1, 3, 5}),
              "2020-01-02,03:04:05,1.0,2.0,,,,,,,,,,,,,,,2.0,3.0,4.0,5.0,6.0,7.0,8.0,,"
              "n=1: sweep failed; n=3: sweep failed\r\n");
    // A status is one field, whatever it holds.
    r.status = "a, \"b\"";
    // The comma and the quotes force the field into quotes, and each inner quote is doubled.
    EXPECT_EQ(CombinedColumns::csv_row(r, {5}),
              "2020-01-02,03:04:05,1.0,2.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0,,\"a, \"\"b\"\"\"\r\n");
}

TEST(CombinedColumns, TheDescriptionNamesEveryColumnWithItsUnit) {
    // The two calls get opposite orders, so the comparison also shows that the column list is
    // sorted.
    const auto columns = CombinedColumns::columns({3, 1});
    const std::string header = CombinedColumns::csv_header({1, 3});
    std::string names;
    for (const auto& c : columns) names += (names.empty() ? "" : ",") + c.name;
    EXPECT_EQ(names + "\r\n", header) << "the same columns as the file, in its order";
    const std::pair<const char*, const char*> units[] = {
        {"Relative_time", "s"}, {"Temperature", "°C"}, {"F3", "Hz"},     {"D3", "1"},
        {"DeltaF1_n", "Hz"},    {"Mass1", "ng/cm²"},   {"Gamma3", "Hz"}, {"DeltaGamma1", "Hz"}};
    for (const auto& [name, unit] : units) {
        const auto it =
            std::find_if(columns.begin(), columns.end(),
                         [&](const CombinedColumns::Named& c) { return c.name == name; });
        // Stops the test before a missing column's end iterator is dereferenced below.
        ASSERT_NE(it, columns.end()) << name;
        EXPECT_EQ(it->unit, unit) << name;
    }
}

}  // namespace
