#include "numerics/arithmeticMean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/numberFormat.h"

namespace {

double left_to_right_mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

// NumPy's summation order written out plainly, independently of the implementation: a
// block of at most 128 values is summed by eight strided sums, larger arrays are halved.
double numpy_sum(const std::vector<double>& a) {
    const std::size_t n = a.size();
    if (n < 8) {
        double sum = 0.0;
        for (double v : a) sum += v;
        return sum;
    }
    if (n > 128) {
        const std::size_t half = n / 2 / 8 * 8;
        return numpy_sum(std::vector<double>(a.begin(), a.begin() + half)) +
               numpy_sum(std::vector<double>(a.begin() + half, a.end()));
    }
    const std::size_t full = n - n % 8;
    double s[8];
    for (std::size_t j = 0; j < 8; ++j) {
        s[j] = a[j];
        for (std::size_t i = j + 8; i < full; i += 8) s[j] = s[j] + a[i];
    }
    double sum = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (std::size_t i = full; i < n; ++i) sum = sum + a[i];
    return sum;
}

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<double> fifty_with(std::size_t at, double value) {
    std::vector<double> v(50, 25.0);
    v[at] = value;
    return v;
}

// Fifty temperatures (in thousandths of a degree) whose decimal mean is exactly 25.095.
// NumPy's mean of their doubles lies below the tie and rounds to 25.09; the plain sum
// from the left lands above it and would give 25.1.
const std::vector<int> kTieMillidegrees = {
    25116, 25076, 25151, 25153, 25081, 25045, 25093, 25047, 25080, 25094, 25152, 25067, 25076,
    25096, 25026, 25006, 25145, 25175, 25188, 25033, 25079, 25128, 25056, 25167, 25068, 25061,
    25083, 25047, 25173, 25111, 25166, 25178, 25024, 25026, 25153, 25082, 25085, 25172, 25057,
    25112, 25043, 25020, 25086, 25189, 25166, 25055, 25145, 25115, 25069, 24934};

TEST(ArithmeticMean, TieRoundsToTwoDecimalsAsNumPyDoes) {
    std::vector<double> values;
    long total = 0;
    for (int m : kTieMillidegrees) {
        values.push_back(m / 1000.0);
        total += m;
    }
    ASSERT_EQ(values.size(), 50u);
    ASSERT_EQ(total, 50L * 25095);  // the decimal mean is exactly 25.095
    ASSERT_EQ(NumberFormat::fixed_round_trip(left_to_right_mean(values), 2), "25.1");

    const double mean = arithmetic_mean(values);
    EXPECT_TRUE(same_bits(mean, numpy_sum(values) / 50.0));
    EXPECT_EQ(NumberFormat::fixed_round_trip(mean, 2), "25.09");
}

TEST(ArithmeticMean, SumsInNumPysOrderForEveryLength) {
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::size_t differs_from_left_to_right = 0;
    for (std::size_t n = 1; n <= 300; ++n) {
        for (int trial = 0; trial < 3; ++trial) {
            // Magnitudes far apart make every change of order show in the last bits.
            std::vector<double> values(n);
            for (double& v : values) v = std::ldexp(mantissa(rng), exponent(rng));
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            const double expected = numpy_sum(values);
            ASSERT_TRUE(same_bits(pairwise_sum(values.data(), n), expected));
            ASSERT_TRUE(same_bits(arithmetic_mean(values), expected / static_cast<double>(n)));
            if (!same_bits(arithmetic_mean(values), left_to_right_mean(values)))
                ++differs_from_left_to_right;
        }
    }
    // The data must be able to tell the two orders apart, or the check above proves little.
    EXPECT_GT(differs_from_left_to_right, 300u);
}

TEST(ArithmeticMean, SpecialValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> values;
        double expected;  // NaN: expect NaN
    };
    const Case cases[] = {
        {"no values", {}, nan},
        {"NaN among fifty", fifty_with(33, nan), nan},
        {"infinity among fifty", fifty_with(7, inf), inf},
        {"both infinities", {inf, 1.0, -inf}, nan},
        {"one value", {25.095}, 25.095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double mean = arithmetic_mean(c.values);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(mean)) << mean;
        else
            EXPECT_EQ(mean, c.expected);
    }
}

}  // namespace
