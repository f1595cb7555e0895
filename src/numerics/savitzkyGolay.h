#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// Raised with the filter's own texts, e.g. "WARNING: window size must be a positive odd number!".
class SavitzkyGolayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Savitzky-Golay smoothing with one-sided end padding (downward at the front, upward at
// the back); output as long as y. window_size and order are cut toward zero and made
// non-negative first; NaN/inf window or order is "have to be of type int". The padding
// mirrors h = (window - 1) / 2 samples at each end, so y must hold more than h samples:
// otherwise "WARNING: window size is too large for the number of samples!" (nothing beyond
// y is ever read). A derivative outside 0 .. order is std::invalid_argument.
std::vector<double> savitzky_golay(const std::vector<double>& y, double window_size, double order,
                                   int deriv = 0, double rate = 1.0);

// The filter's coefficients m[0 .. window-1]: row deriv of the Moore-Penrose
// pseudo-inverse of the design matrix, times rate^deriv * deriv!.
std::vector<double> savitzky_golay_coefficients(int window_size, int order, int deriv = 0,
                                                double rate = 1.0);

// The 50-sweep average of a history given newest first: Savitzky-Golay with window 3 and
// order 1, then the arithmetic mean in NumPy's summation order (arithmeticMean.h). NaN
// anywhere gives NaN. Needs at least two values
// (the filter's error otherwise).
double smoothed_history_mean(const std::vector<double>& newest_first);
