#pragma once
#include <cstddef>
#include <vector>

// Sums and means of arrays computed exactly as NumPy computes them for a contiguous array
// of doubles, so that an average this program writes is the very double that numpy-based
// analysis of the same values gets: the two-decimal rounding of a file then agrees with
// it on ties (an average of exactly 25.095 in decimal is 25.09 in both, where a plain
// left-to-right sum can land on the double above and give 25.1).
//
// The order of the additions is NumPy's pairwise summation: below 8 values a plain sum
// from the left; up to 128 values eight running sums over the largest multiple of eight,
// combined as ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)), then the rest added in
// order; above 128 the sum of the first n/2 values (n/2 rounded down to a multiple of 8)
// plus the sum of the others, each summed the same way. NaN anywhere gives NaN.
double pairwise_sum(const double* values, std::size_t n);

// pairwise_sum divided by the number of values; NaN for no values (0 / 0, as NumPy).
double arithmetic_mean(const std::vector<double>& values);
