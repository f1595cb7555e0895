#pragma once
#include <cstddef>
#include <limits>
#include <vector>

// Fixed-capacity history of doubles, presented newest first; places never filled hold
// the fill value (NaN). Appending is O(1): a circular index moves instead of the data.
// Floating-point trouble (division by zero, invalid operations) is never trapped in this
// program: NaN and infinities travel through histories and averages as ordinary values.
class RingBuffer {
  public:
    explicit RingBuffer(std::size_t size_max,
                        double default_value = std::numeric_limits<double>::quiet_NaN());

    void append(double value);
    // The whole contents, size_max values, newest first: a snapshot copy.
    std::vector<double> get_all() const;
    // Element at position i (0 the newest); std::out_of_range from size_max() on.
    double operator[](std::size_t i) const;
    double newest() const { return (*this)[0]; }

    std::size_t size() const { return size_; }
    std::size_t size_max() const { return data_.size(); }
    bool is_full() const { return size_ == data_.size(); }

  private:
    std::vector<double> data_;
    std::size_t head_ = 0;  // index in data_ of the newest value
    std::size_t size_ = 0;
};
