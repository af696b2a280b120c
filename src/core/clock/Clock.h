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
};

// The real clock: local time through the C library's locale formats.
class SystemClock final : public Clock {
public:
    LocalTime localTime() const override;
    // Formatted once a second: a burst of received lines asks for the time at every line start, and for the
    // date at every message separator.
    std::string timeText() const override;
    std::string dateText() const override;
    std::string dateTimeText() const override;
    std::int64_t monotonicMs() const override;

private:
    struct PerSecond {
        std::int64_t second = -1;  // the second text was formatted for
        std::string text;
    };
    const std::string& formatOncePerSecond(PerSecond& cache, const char* fmt) const;
    mutable PerSecond timeText_;
    mutable PerSecond dateText_;
};

}  // namespace q7400
