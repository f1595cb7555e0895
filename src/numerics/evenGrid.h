#pragma once
#include <cstddef>

// `count` evenly spaced values from `start` to `stop`, both ends included. Value i is
// i * step + start with step = (stop - start) / (count - 1), and the last value is `stop`
// itself; a grid of one value holds `start`. Every user of an even grid (the oversampling
// positions, the oversampled frequency axis, materialised or not) goes through this one
// formula, so a value computed on the fly is bit for bit the value a stored axis would hold.
class EvenGrid {
  public:
    EvenGrid(double start, double stop, std::size_t count)
        : start_(start),
          stop_(stop),
          count_(count),
          step_(count > 1 ? (stop - start) / static_cast<double>(count - 1) : 0.0) {}

    std::size_t size() const { return count_; }
    double start() const { return start_; }
    double stop() const { return stop_; }
    double step() const { return step_; }

    double operator[](std::size_t i) const {
        if (count_ > 1 && i == count_ - 1) return stop_;
        return static_cast<double>(i) * step_ + start_;
    }

  private:
    double start_;
    double stop_;
    std::size_t count_;
    double step_;
};
