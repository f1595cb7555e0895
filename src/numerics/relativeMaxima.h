#pragma once
#include <cstddef>
#include <vector>

// Indices i (increasing) whose value is strictly greater than every value at indices j with
// 0 < |i - j| <= dist, an index outside the array standing for the nearest end. So the
// first and last index never qualify and a flat top yields none. Linear time in the
// length whatever dist is. Comparisons are IEEE: a NaN is never a maximum, and a NaN
// within dist of an index keeps that index from being one. dist 0 has no neighbours to
// compare with and is refused (std::invalid_argument).
std::vector<std::size_t> relative_maxima(const std::vector<double>& values, std::size_t dist);
