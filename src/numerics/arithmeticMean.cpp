#include "numerics/arithmeticMean.h"

namespace {
constexpr std::size_t kUnroll = 8;       // running sums of one block
constexpr std::size_t kBlockSize = 128;  // largest array summed as one block
}  // namespace

double pairwise_sum(const double* values, std::size_t n) {
    if (n < kUnroll) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += values[i];
        return sum;
    }
    if (n <= kBlockSize) {
        double r[kUnroll];
        for (std::size_t j = 0; j < kUnroll; ++j) r[j] = values[j];
        std::size_t i = kUnroll;
        for (; i < n - n % kUnroll; i += kUnroll) {
            for (std::size_t j = 0; j < kUnroll; ++j) r[j] += values[i + j];
        }
        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) sum += values[i];
        return sum;
    }
    std::size_t half = n / 2;
    half -= half % kUnroll;
    return pairwise_sum(values, half) + pairwise_sum(values + half, n - half);
}

double arithmetic_mean(const std::vector<double>& values) {
    // NumPy starts the reduction from the identity 0, which only matters for the sign of a
    // zero sum (all values -0.0 sum to -0.0, but 0 + -0.0 is +0.0).
    const double sum = 0.0 + pairwise_sum(values.data(), values.size());
    return sum / static_cast<double>(values.size());
}
