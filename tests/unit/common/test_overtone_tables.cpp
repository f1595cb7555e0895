/*
 * Checks the tables that turn measured peak frequencies and an overtone index into the window to
 * sweep, for 5 MHz and 10 MHz crystals. The number of peaks tells the crystals apart: five belong
 * to the 5 MHz table and three to the 10 MHz one. Three outcomes are kept distinct: a missing row
 * gives an empty result, a row without its peak throws, and so does a peak count that fits no
 * crystal.
 */
#include "common/constants.h"
#include "common/overtoneTables.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct WindowCase {
    bool ten_mhz;
    std::vector<double> peaks;
    int index;
    OvertoneWindow expected;
};

// Both switchers give the same result type, so one table of cases can drive either, with ten_mhz
// choosing the class.
std::optional<OvertoneWindow> look_up(const WindowCase& c) {
    if (c.ten_mhz) return Overtone_Switcher_10MHz(c.peaks).overtone10MHz_to_freq_range(c.index);
    return Overtone_Switcher_5MHz(c.peaks).overtone5MHz_to_freq_range(c.index);
}

class OvertoneWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(OvertoneWindowTest, RowOfTheTable) {
    const auto got = look_up(GetParam());
    // Stops the test here if the result is empty, since it is dereferenced on the next line.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, GetParam().expected);
}

const std::vector<double> k5 = {4994500.0, 14990000.0, 24985000.0, 34980000.0, 45000000.0};
const std::vector<double> k10 = {10000000.0, 30000000.0, 50000000.0};

// The window limits are offsets from the measured peak, and they differ from row to row. For
// 4994500 the window starts 5500 below, at 4989000, and stops 2500 above, at 4997000.
INSTANTIATE_TEST_SUITE_P(
    Tables, OvertoneWindowTest,
    ::testing::Values(
        WindowCase{false, k5, 0, {"fundamental", 4994500.0, 4989000.0, 4997000.0, 9, 0.05}},
        WindowCase{false, k5, 1, {"3th Overtone", 14990000.0, 14982500.0, 14992500.0, 11, 0.01}},
        WindowCase{false, k5, 2, {"5th Overtone", 24985000.0, 24975000.0, 24987500.0, 11, 0.01}},
        WindowCase{false, k5, 3, {"7th Overtone", 34980000.0, 34930000.0, 34982500.0, 33, 0.01}},
        WindowCase{false, k5, 4, {"9th Overtone", 45000000.0, 40000000.0, 45100000.0, 5, 0.5}},
        WindowCase{true, k10, 0, {"fundamental", 10000000.0, 9992500.0, 10002500.0, 11, 0.01}},
        WindowCase{true, k10, 1, {"3th Overtone", 30000000.0, 29986500.0, 30002500.0, 11, 0.01}},
        WindowCase{true, k10, 2, {"5th Overtone", 50000000.0, 49977000.0, 50003000.0, 19, 0.01}}));

TEST(OvertoneTable, IndexWithoutEntryGivesNothingAndReadsNoPeaks) {
    // An empty peak list proves the list is not read for a missing entry.
    Overtone_Switcher_5MHz five;
    Overtone_Switcher_10MHz ten;
    // The valid rows are 0 to 4 here and 0 to 2 for 10 MHz, so 5 and 3 are the first indices past
    // each table.
    for (int index : {-1, 5, 100}) EXPECT_FALSE(five.overtone5MHz_to_freq_range(index)) << index;
    for (int index : {-1, 3}) EXPECT_FALSE(ten.overtone10MHz_to_freq_range(index)) << index;
}

TEST(OvertoneTable, EntryBeyondTheGivenPeaksThrowsInsteadOfReadingPastThem) {
    Overtone_Switcher_5MHz five({4994500.0});
    // Row 1 exists in the table, but only one peak was given. This must not look like a missing
    // row, so it throws instead of returning an empty result.
    EXPECT_THROW(five.overtone5MHz_to_freq_range(1), std::out_of_range);
}

TEST(OvertoneTable, NamedEntriesMatchTheIndexedLookup) {
    Overtone_Switcher_5MHz five(k5);
    // The named method returns the window itself, while the lookup returns an optional that has to
    // be dereferenced for the comparison.
    EXPECT_EQ(five.overtone_3(), *five.overtone5MHz_to_freq_range(3));
    Overtone_Switcher_10MHz ten(k10);
    EXPECT_EQ(ten.overtone_2(), *ten.overtone10MHz_to_freq_range(2));
}

TEST(OvertoneTable, PeakCountChoosesTheCrystal) {
    EXPECT_EQ(OvertoneTables::crystal_for_peak_count(5), CrystalType::MHz5);
    EXPECT_EQ(OvertoneTables::crystal_for_peak_count(3), CrystalType::MHz10);
    EXPECT_EQ(OvertoneTables::calibration_path_for(5), Constants::csv_calibration_path());
    EXPECT_EQ(OvertoneTables::calibration_path_for(3), Constants::csv_calibration_path10());
    for (std::size_t n : {0u, 1u, 2u, 4u, 6u})
        EXPECT_THROW(OvertoneTables::crystal_for_peak_count(n), std::invalid_argument) << n;
    // Three peaks must use the 10 MHz rows even at an index the 5 MHz table also has.
    EXPECT_EQ(OvertoneTables::window_for(k10, 0)->start, 9992500.0);
    EXPECT_EQ(OvertoneTables::window_for(k5, 0)->start, 4989000.0);
    EXPECT_FALSE(OvertoneTables::window_for(k10, 3));
}

// The harmonic number turns a shift into mass: a wrong n scales the film by the same factor.
TEST(OvertoneTable, RowsAreTheOddHarmonicsOfTheirCrystal) {
    // Row i stands for harmonic 2 * i + 1, so row 3 gives 7. The row limit depends on the crystal:
    // row 3 exists with five peaks but not with three.
    const struct {
        std::size_t peaks;
        int index;
        std::optional<int> harmonic;
    } cases[] = {
        {5, 0, 1},
        {5, 1, 3},
        {5, 2, 5},
        {5, 3, 7},
        {5, 4, 9},
        {5, 5, std::nullopt},
        {5, -1, std::nullopt},
        {3, 0, 1},
        {3, 2, 5},
        {3, 3, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvertoneTables::harmonic_for(c.peaks, c.index), c.harmonic)
            << c.peaks << " peaks, row " << c.index;
    // A count of four fits no crystal and throws, even though row 0 exists in both tables.
    EXPECT_THROW(OvertoneTables::harmonic_for(4, 0), std::invalid_argument);
}

}  // namespace
