// The clock the core asks for the time: wall-clock texts for time stamps, separators, banners and log names,
// and a monotonic count for elapsed times. Tests use a fixed or stepped clock.
#pragma once

#include <cstdint>
#include <string>

namespace q7400 {

struct LocalTime {
    int year = 2000;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime localTime() const = 0;
    // The time as the system's time format writes it (C library %X), e.g. "14:05:32".
    virtual std::string timeText() const = 0;
    // The date in the system's short date format (C library %x), e.g. "12/12/26".
    virtual std::string dateText() const = 0;
    // The system's general date-and-time format (C library %c).
    virtual std::string dateTimeText() const = 0;
    // Milliseconds of a monotonic clock.
    virtual std::int64_t monotonicMs() const = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t utcMs() const = 0;
};

}  // namespace q7400
