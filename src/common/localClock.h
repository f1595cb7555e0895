#pragma once
#include <ctime>

// One reading of the local wall clock, broken down, with the milliseconds that std::tm
// lacks. Everything that stamps local time (start stamp, CSV rows, log records) reads
// the clock here, so a date and a time taken together always belong to one instant.
struct LocalTime {
    std::tm tm{};
    int millis = 0;
};

class LocalClock {
  public:
    static LocalTime now();
};
