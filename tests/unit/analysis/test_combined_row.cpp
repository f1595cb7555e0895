/*
 * Checks how the readings of one cycle are matched by harmonic number with reference readings and
 * turned into shifts and areal masses. CombinedRow::values divides each frequency shift by its
 * harmonic, while CombinedRow::shifts leaves it whole. Both return ascending harmonics whatever
 * the order of the input, and both throw when a harmonic has no reference or appears twice.
 */
#include "analysis/combinedRow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

const SauerbreyRelation sauerbrey(5e6);

TEST(CombinedRow, EachHarmonicAgainstItsOwnReferenceInAscendingOrder) {
    // Given in the order a run might sweep them; the columns go 1, 3, 5.
    const std::vector<OvertoneReading> cycle{
        {5, 24974700.0, 4.5e-5}, {1, 4994970.0, 3.0e-4}, {3, 14984880.0, 1.1e-4}};
    const std::vector<OvertoneReading> reference{
        {1, 4995000.0, 2.9e-4}, {3, 14985000.0, 1.0e-4}, {5, 24975000.0, 4.0e-5}};
    const auto row = CombinedRow::values(cycle, reference, sauerbrey);
    ASSERT_EQ(row.size(), 3u);
    const double c = sauerbrey.mass_sensitivity_ng_per_cm2_per_hz();
    struct Expected {
        int n;
        double f, d, df_n, dd;
    };
    // For the third harmonic 14984880 - 14985000 = -120 Hz, and divided by 3 that is -40. The
    // dissipation shift, 1.1e-4 - 1.0e-4, is not divided.
    const Expected expected[] = {{1, 4994970.0, 3.0e-4, -30.0, 0.1e-4},
                                 {3, 14984880.0, 1.1e-4, -40.0, 0.1e-4},
                                 {5, 24974700.0, 4.5e-5, -60.0, 0.5e-5}};
    for (std::size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(expected[i].n);
        EXPECT_EQ(row[i].harmonic, expected[i].n);
        // Readings pass through unchanged and compare exactly; the shifts below are computed, so
        // they get a tolerance.
        EXPECT_EQ(row[i].frequency_hz, expected[i].f);
        EXPECT_EQ(row[i].dissipation, expected[i].d);
        EXPECT_NEAR(row[i].normalised_shift_hz, expected[i].df_n, 1e-9);
        EXPECT_NEAR(row[i].dissipation_shift, expected[i].dd, 1e-18);
        // Sauerbrey's areal mass of the normalised shift: 17.67 ng/cm² per hertz down.
        EXPECT_NEAR(row[i].areal_mass_ng_per_cm2, -c * expected[i].df_n, 1e-9);
    }
    // 30 Hz down at 17.67 is about 530, a figure that does not lean on c as the loop does.
    EXPECT_NEAR(row[0].areal_mass_ng_per_cm2, 530.0, 0.1);
}

TEST(CombinedRow, ShiftsForTheValidityAreUndivided) {
    const auto shifts = CombinedRow::shifts({{3, 14984880.0, 1.1e-4}, {1, 4994970.0, 3e-4}},
                                            {{1, 4995000.0, 2.9e-4}, {3, 14985000.0, 1e-4}});
    ASSERT_EQ(shifts.size(), 2u);
    EXPECT_EQ(shifts[0].harmonic, 1);
    EXPECT_NEAR(shifts[0].frequency_shift_hz, -30.0, 1e-9);
    EXPECT_EQ(shifts[1].harmonic, 3);
    EXPECT_NEAR(shifts[1].frequency_shift_hz, -120.0, 1e-9);
    EXPECT_NEAR(shifts[1].dissipation_shift, 1e-5, 1e-18);
}

// No tolerance is needed, since a finite number minus itself is exactly zero.
TEST(CombinedRow, TheReferenceRowGivesZeroShiftsAndMass) {
    const std::vector<OvertoneReading> first{{1, 4994512.35, 3.4e-4}, {3, 14983000.5, 1.2e-4}};
    for (const OvertoneRowValues& v : CombinedRow::values(first, first, sauerbrey)) {
        EXPECT_EQ(v.normalised_shift_hz, 0.0);
        EXPECT_EQ(v.dissipation_shift, 0.0);
        EXPECT_EQ(v.areal_mass_ng_per_cm2, 0.0);
    }
}

TEST(CombinedRow, RefusesHarmonicsWithoutOneReferenceEach) {
    struct Case {
        const char* what;
        std::vector<OvertoneReading> cycle, reference;
    };
    // The first case has two readings on each side, so comparing sizes would not catch it. In the
    // last, the two references for harmonic 1 differ, and the shift would depend on which was
    // taken.
    const Case cases[] = {
        {"no reference for 5", {{1, 1, 0}, {5, 5, 0}}, {{1, 1, 0}, {3, 3, 0}}},
        {"5 twice in the cycle", {{5, 5, 0}, {5, 5, 0}}, {{5, 5, 0}}},
        {"1 twice in the reference", {{1, 1, 0}}, {{1, 1, 0}, {1, 2, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(CombinedRow::values(c.cycle, c.reference, sauerbrey), std::invalid_argument)
            << c.what;
        EXPECT_THROW(CombinedRow::shifts(c.cycle, c.reference), std::invalid_argument) << c.what;
    }
}

}  // namespace
