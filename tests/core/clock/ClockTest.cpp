// The real clock's texts are the C library's locale formats of the present time; the time and the date are
// formatted once a second each, so each must come from its own format and follow the clock.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "core/clock/SystemClock.h"

namespace q7400 {
namespace {

std::string formatNow(const char* fmt, std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[128];
    return std::string(buf, std::strftime(buf, sizeof buf, fmt, &tm));
}

TEST(SystemClock, TimeAndDateTextsAreTheLocaleFormatsOfTheCurrentSecond) {
    const SystemClock clock;
    // Asked twice in the same second (tried again if the second turns over meanwhile), each text is its own format
    // of that second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const std::string time1 = clock.timeText();
        const std::string date1 = clock.dateText();
        const std::string time2 = clock.timeText();
        const std::string date2 = clock.dateText();
        if (std::time(nullptr) != before) {
            continue;
        }
        EXPECT_EQ(time1, formatNow("%X", before));
        EXPECT_EQ(date1, formatNow("%x", before));
        EXPECT_EQ(time2, time1);
        EXPECT_EQ(date2, date1);
        return;
    }
    FAIL() << "the second turned over at every attempt";
}

TEST(SystemClock, TimeTextFollowsTheClock) {
    const SystemClock clock;
    const std::string first = clock.timeText();
    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) == start) {
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    const std::time_t before = std::time(nullptr);
    const std::string later = clock.timeText();
    const std::time_t after = std::time(nullptr);
    EXPECT_TRUE(later == formatNow("%X", before) || later == formatNow("%X", after)) << later;
    EXPECT_NE(later, first);
}

}  // namespace
}  // namespace q7400
