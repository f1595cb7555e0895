/*
 * Pins down the texts NumberFormat produces for doubles and the texts it accepts when reading one.
 * The tests are mostly tables of a value and its exact text, since these strings end up in files
 * where a changed digit or exponent style would matter. They cover the shortest form, rounding
 * with and without trailing zeros, durations, and the long scientific form, followed by the parser
 * that reads numbers back.
 */
#include "common/numberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct RoundTripCase {
    double value;
    const char* text;
};

// The text is the shortest one that reads back as the same double, and it shows a ".0" or an
// exponent so that it stays recognisable as a floating-point number. The exponent form starts at
// 1e16 and below 0.0001, hence the neighbours on each side of both limits. The smallest and the
// largest finite double mark the ends of the range.
TEST(NumberFormat, RoundTripTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RoundTripCase cases[] = {
        {0.1, "0.1"},
        {1e16, "1e+16"},
        {1e-5, "1e-05"},
        {123456789.0, "123456789.0"},
        {nan, "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {5e-324, "5e-324"},
        {3.4567e-05, "3.4567e-05"},
        {0.0001, "0.0001"},
        {9999999999999998.0, "9999999999999998.0"},
        {1.5e16, "1.5e+16"},
        {4998000.0, "4998000.0"},
        {16.0, "16.0"},
        {-12.5, "-12.5"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.30000000000000004, "0.30000000000000004"},
        {123.456, "123.456"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberFormat::round_trip(c.value), c.text) << c.text;
}

// Rounds first and shortens afterwards, so 12.0 with two decimals is "12.0" and not "12.00".
// Rounding works on the binary value: 2.675 is stored slightly below the tie and goes down.
TEST(NumberFormat, FixedThenRoundTrip) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.3, 2, "12.3"},
        {12.0, 2, "12.0"},
        {4994512.346, 2, "4994512.35"},
        {2.675, 2, "2.67"},
        {-0.004, 2, "-0.0"},
        {25.005, 2, "25.0"},
        {10004567.891, 2, "10004567.89"},
        {34.56789, 4, "34.5679"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::fixed_round_trip(c.value, c.decimals), c.text) << c.text;
}

// Every value of a column or an axis with the same decimals, trailing zeros kept.
TEST(NumberFormat, FixedKeepsEveryDecimal) {
    // In contrast to fixed_round_trip, 4.99 with three decimals keeps its zero as "4.990", and
    // zero decimals leave out the point altogether.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {4.99, 3, "4.990"},
        {4.995, 3, "4.995"},
        {350.4, 2, "350.40"},
        {92.589, 2, "92.59"},
        {5.0, 0, "5"},
        {2.675, 2, "2.67"},  // the binary value lies below 2.675
        {-0.5, 1, "-0.5"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {std::numeric_limits<double>::infinity(), 1, "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::fixed(c.value, c.decimals), c.text) << c.text;
}

// The unit is chosen after rounding to one decimal: 59.94 stays "59.9 s", but 59.96 would round to
// 60.0 and so becomes "1.0 min". Seconds drop a trailing ".0" while minutes keep it, and there is
// no step to hours: 3600 s is "60.0 min".
TEST(NumberFormat, Duration) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2 s"},       {0.5, "0.5 s"},       {30.04, "30 s"},   {59.94, "59.9 s"},
        {59.96, "1.0 min"}, {60.0, "1.0 min"},    {90.0, "1.5 min"}, {600.0, "10.0 min"},
        {140.0, "2.3 min"}, {3600.0, "60.0 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberFormat::duration(c.seconds), c.text) << c.text;
}

TEST(NumberFormat, Sci18) {
    EXPECT_EQ(NumberFormat::sci18(4994500.0), "4.994500000000000000e+06");
    EXPECT_EQ(NumberFormat::sci18(-12.5), "-1.250000000000000000e+01");
    EXPECT_EQ(NumberFormat::sci18(0.0), "0.000000000000000000e+00");
    // So many digits reveal the stored binary value, which is not exactly 1e-300.
    EXPECT_EQ(NumberFormat::sci18(1e-300), "1.000000000000000025e-300");
    EXPECT_EQ(NumberFormat::sci18(std::nan("")), "nan");
    // The sign of a NaN is dropped, though C's own formatting may print it.
    EXPECT_EQ(NumberFormat::sci18(-std::nan("")), "nan");
    EXPECT_EQ(NumberFormat::sci18(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(NumberFormat::sci18(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(NumberFormat, ParseDouble) {
    double v = 0;
    // Blanks around the number are skipped, as is the carriage return left when a CRLF line is
    // split at its line feed.
    EXPECT_TRUE(NumberFormat::parse_double(" 25.00\r", v));
    EXPECT_EQ(v, 25.0);
    EXPECT_TRUE(NumberFormat::parse_double("+1e3", v));
    EXPECT_EQ(v, 1000.0);
    EXPECT_TRUE(NumberFormat::parse_double("-4.994500000000000000e+06", v));
    EXPECT_EQ(v, -4994500.0);
    EXPECT_TRUE(NumberFormat::parse_double("nan", v));
    EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(NumberFormat::parse_double("-inf", v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    // Numbers beyond the range of a double still count as readable: too large gives infinity, too
    // small gives zero.
    EXPECT_TRUE(NumberFormat::parse_double("1e999", v));
    EXPECT_TRUE(std::isinf(v));
    EXPECT_TRUE(NumberFormat::parse_double("1e-999", v));
    EXPECT_EQ(v, 0.0);
    // The whole text must be one decimal number, so a valid beginning such as the "1" of "1;2" or
    // "1e" does not count. Hexadecimal, which strtod would take, is refused, and so is a second
    // sign.
    for (const char* bad : {"", "  ", "abc", "1.2.3", "1;2", "--1", "+-1", "0x10", "1e", "."})
        EXPECT_FALSE(NumberFormat::parse_double(bad, v)) << bad;
}

}  // namespace
