#include "common/ringBuffer.h"

#include <stdexcept>
#include <string>

RingBuffer::RingBuffer(std::size_t size_max, double default_value)
    : data_(size_max == 0 ? throw std::invalid_argument("ring capacity must be at least 1")
                          : size_max,
            default_value),
      head_(0) {}

void RingBuffer::append(double value) {
    // The newest value sits at head_; the one before it at head_+1, and so on, so moving
    // head_ one place back makes every older value one position older.
    head_ = (head_ == 0) ? data_.size() - 1 : head_ - 1;
    data_[head_] = value;
    if (size_ < data_.size()) ++size_;
}

double RingBuffer::operator[](std::size_t i) const {
    // Past the capacity the wrap-around below would land outside the storage.
    if (i >= data_.size())
        throw std::out_of_range("ring position " + std::to_string(i) + " beyond capacity " +
                                std::to_string(data_.size()));
    std::size_t idx = head_ + i;
    if (idx >= data_.size()) idx -= data_.size();
    return data_[idx];
}

std::vector<double> RingBuffer::get_all() const {
    std::vector<double> out;
    out.reserve(data_.size());
    out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(head_), data_.end());
    out.insert(out.end(), data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
    return out;
}
