// The converter's counts both ways: the application's reading and the device's making.
#include "protocol/converterCounts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SweepConversion, EndsOfTheConverterScale) {
    EXPECT_NEAR(ConverterCounts::to_gain_db(0), -30.0, 1e-12);
    EXPECT_NEAR(ConverterCounts::to_phase_deg(0), -90.0, 1e-12);
    EXPECT_NEAR(ConverterCounts::to_gain_db(8192), 25.0, 1e-12);
    EXPECT_NEAR(ConverterCounts::to_phase_deg(8192), 130.0, 1e-12);
    // The operation order is part of the result: the last digits must be these.
    EXPECT_EQ(ConverterCounts::to_gain_db(4096), ((4096 * (3.3 / 8192)) / 2 - 0.9) / 0.03);
    EXPECT_EQ(ConverterCounts::to_phase_deg(5941), ((5941 * (3.3 / 8192)) / 1.5 - 0.9) / 0.01);
}

TEST(SimulatedConverter, CountsAreTheExactInverseOfTheConversion) {
    for (int count = 0; count <= ConverterCounts::max_count; count += 7) {
        EXPECT_EQ(ConverterCounts::from_gain_db(ConverterCounts::to_gain_db(count)), count);
        EXPECT_EQ(ConverterCounts::from_phase_deg(ConverterCounts::to_phase_deg(count)), count);
    }
}

TEST(SimulatedConverter, ClampsToThirteenBits) {
    EXPECT_EQ(ConverterCounts::from_gain_db(-45.0), 0);
    EXPECT_EQ(ConverterCounts::from_gain_db(40.0), 8191);
    EXPECT_EQ(ConverterCounts::from_phase_deg(-120.0), 0);
    EXPECT_EQ(ConverterCounts::from_phase_deg(180.0), 8191);
    EXPECT_EQ(ConverterCounts::from_gain_db(std::nan("")), 0);
    EXPECT_EQ(ConverterCounts::from_gain_db(-29.99, -3.0), 0);  // noise below the scale
}

}  // namespace
