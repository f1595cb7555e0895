#pragma once
#include "core/combinedReading.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The combined rows a measurement run writes, as one JSON object each (compact text, one
// line), for readers that follow the run from outside the program (the control port): the
// keys are the combined log's columns, the values the numbers and texts the file holds
// (null for an empty cell), and "timestamp_us" the row's time stamp. Rows are numbered from 1 in
// the order stored; only the latest `capacity` are kept, so a reader that falls further behind
// misses the oldest ones, never the newest. Main thread only, like the Worker that feeds it.
class RowFeed {
  public:
    static constexpr std::size_t capacity = 4096;

    // A new run: no rows.
    void clear();
    void add(const CombinedReading& reading, const std::vector<int>& harmonics);

    // Rows fed since the last clear.
    std::size_t count() const { return _count; }
    // Changes with every clear, across all feeds of the program: a reader that saw another
    // generation starts from the new run's first row.
    std::uint64_t generation() const { return _generation; }
    // The rows after the first `seen`, oldest first (those still kept).
    std::vector<std::string> after(std::size_t seen) const;
    // The latest row; empty before the first.
    std::string latest() const { return _rows.empty() ? std::string() : _rows.back(); }

    // The JSON object of one row.
    static std::string json(const CombinedReading& reading, const std::vector<int>& harmonics);

  private:
    std::deque<std::string> _rows;
    std::size_t _count = 0;
    std::uint64_t _generation = _next_generation();
    static std::uint64_t _next_generation();
};
