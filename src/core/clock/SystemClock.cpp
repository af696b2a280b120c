/*
 * Supplies local time and locale-formatted texts through the C library, and monotonic and
 * wall-clock millisecond counts through std::chrono. Time and date texts share
 * formatOncePerSecond, which keeps one cached text per format and formats again only when
 * std::time's second has moved on; dateTimeText formats afresh at each call.
 */
#include "core/clock/SystemClock.h"

#include <chrono>
#include <ctime>

namespace q7400 {

namespace {

std::tm localTm(std::time_t t) {
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static one.
    localtime_r(&t, &tm);
    return tm;
}

std::tm nowTm() {
    return localTm(std::time(nullptr));
}

std::string format(const char* fmt, const std::tm& tm) {
    char buf[128];
    // strftime returns 0 when the result does not fit in 128 bytes, which gives an empty string.
    std::size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

}  // namespace

LocalTime SystemClock::localTime() const {
    std::tm tm = nowTm();
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

const std::string& SystemClock::formatOncePerSecond(PerSecond& cache, const char* fmt) const {
    const std::time_t now = std::time(nullptr);
    if (now != cache.second) {
        cache.text = format(fmt, localTm(now));
        cache.second = now;
    }
    return cache.text;
}

std::string SystemClock::timeText() const {
    return formatOncePerSecond(timeText_, "%X");
}
std::string SystemClock::dateText() const {
    return formatOncePerSecond(dateText_, "%x");
}
std::string SystemClock::dateTimeText() const {
    return format("%c", nowTm());
}

std::int64_t SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::utcMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace q7400
