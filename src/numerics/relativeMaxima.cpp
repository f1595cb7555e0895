#include "numerics/relativeMaxima.h"

#include <deque>
#include <limits>
#include <stdexcept>

namespace {

// A NaN neighbour must keep every index within reach from being a maximum; as +inf it
// does exactly that in a running maximum (nothing compares greater than it).
double as_neighbour(double v) {
    return v != v ? std::numeric_limits<double>::infinity() : v;
}

// neighbour_max[i] = maximum of values[i - dist .. i - 1] (clipped at 0), or -inf when
// there is nothing before i. A monotonic deque of indices keeps this linear in the length
// whatever dist is.
std::vector<double> max_of_preceding(const std::vector<double>& values, std::size_t dist,
                                     bool backwards) {
    const std::size_t n = values.size();
    std::vector<double> out(n, -std::numeric_limits<double>::infinity());
    std::deque<std::size_t> window;  // steps taken so far, values decreasing from the front
    auto at = [&](std::size_t step) {
        return as_neighbour(values[backwards ? n - 1 - step : step]);
    };
    for (std::size_t step = 0; step < n; ++step) {
        while (!window.empty() && step - window.front() > dist) window.pop_front();
        if (!window.empty()) out[backwards ? n - 1 - step : step] = at(window.front());
        const double v = at(step);
        while (!window.empty() && at(window.back()) <= v) window.pop_back();
        window.push_back(step);
    }
    return out;
}

}  // namespace

std::vector<std::size_t> relative_maxima(const std::vector<double>& values, std::size_t dist) {
    if (dist == 0) throw std::invalid_argument("relative_maxima: distance must be at least 1");
    const std::size_t n = values.size();
    std::vector<std::size_t> maxima;
    if (n < 3) return maxima;  // only end indices, which compare with themselves
    const std::vector<double> left = max_of_preceding(values, dist, false);
    const std::vector<double> right = max_of_preceding(values, dist, true);
    // The ends never qualify: the clipped neighbour beyond them is the end value itself.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (values[i] > left[i] && values[i] > right[i]) maxima.push_back(i);
    }
    return maxima;
}
