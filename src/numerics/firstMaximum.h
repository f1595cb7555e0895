#pragma once
#include <cmath>
#include <cstddef>
#include <limits>

// The first index of the maximum of a sequence offered in increasing index order. A NaN is
// taken as the maximum where it first occurs, and it sticks: a curve with NaNs then gives
// NaN results downstream rather than a peak next to the hole.
struct FirstMaximum {
    double value = -std::numeric_limits<double>::infinity();
    std::size_t index = 0;
    bool is_nan = false;

    void offer(std::size_t i, double v) {
        if (!(v <= value) && !is_nan) {
            value = v;
            index = i;
            is_nan = std::isnan(v);
        }
    }
};
