#pragma once
#include <cstddef>
#include <vector>

#include "numerics/splineParts.h"

namespace spline_fit {
inline namespace LUNARO_SPLINE_BUILD {

// Triangular band matrix, `width` entries per row: at(r, 0) is the diagonal of row r and
// at(r, j) the entry j places to its right.
class Band {
  public:
    Band(std::size_t rows, std::size_t width) : width_(width), data_(rows * width, 0.0) {}
    double& at(std::size_t r, std::size_t j) { return data_[r * width_ + j]; }
    double at(std::size_t r, std::size_t j) const { return data_[r * width_ + j]; }
    double* row(std::size_t r) { return data_.data() + r * width_; }
    const double* row(std::size_t r) const { return data_.data() + r * width_; }
    std::size_t rows() const { return data_.size() / width_; }
    std::size_t width() const { return width_; }
    // Keeps rows below `rows`; rows added are zero.
    void resize(std::size_t rows) { data_.resize(rows * width_, 0.0); }

  private:
    std::size_t width_;
    std::vector<double> data_;
};

// Solves the upper-triangular band system a c = z, from the last row up.
std::vector<double> back_substitute(const Band& a, const std::vector<double>& z);

}  // namespace LUNARO_SPLINE_BUILD
}  // namespace spline_fit
