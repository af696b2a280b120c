// The system's clock: local time through the C library's locale formats.
#pragma once

#include <cstdint>
#include <string>

#include "core/ports/Clock.h"

namespace q7400 {

class SystemClock final : public Clock {
public:
    LocalTime localTime() const override;
    // Formatted once a second: a burst of received lines asks for the time at every line start, and for the
    // date at every message separator.
    std::string timeText() const override;
    std::string dateText() const override;
    std::string dateTimeText() const override;
    std::int64_t monotonicMs() const override;
    std::int64_t utcMs() const override;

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
