// The simulator's teleprinter traffic through the stream finder: every weather report of its BAUDOT
// bulletins is found and read without damage; its NAVTEX, Morse-style and plain messages give none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Traffic.h"
#include "core/synop/SynopTestUtil.h"

namespace q7400::synop::test {
namespace {

// How many reports a generated message holds: each "=" after AAXX, each line after BBXX.
int reportsIn(const std::vector<std::string>& lines) {
    int n = 0;
    enum { None, Land, Ship } in = None;
    for (const std::string& l : lines) {
        if (l.find("NNNN") != std::string::npos) {
            in = None;
        } else if (l.rfind("AAXX", 0) == 0) {
            in = Land;
        } else if (l.rfind("BBXX", 0) == 0) {
            in = Ship;
        } else if (in == Land) {
            n += static_cast<int>(std::count(l.begin(), l.end(), '='));
        } else if (in == Ship && l.find_first_not_of("\r\n") != std::string::npos) {
            ++n;
        }
    }
    return n;
}

TEST(SynopSimTraffic, WeatherBulletinsAreFoundWhole) {
    sim::BuiltinTraffic traffic(
        7, [] { return std::string("BAUDOT"); }, 0, 0);
    int expected = 0;
    int found = 0;
    for (int m = 0; m < 120; ++m) {
        const auto lines = traffic.Message("BAUDOT");
        std::string text;
        for (const auto& l : lines) {
            text += l;
        }
        expected += reportsIn(lines);
        for (const Report& r : decodeText(text)) {
            ++found;
            EXPECT_EQ(r.undecodable, 0) << r.received;
            EXPECT_EQ(r.repaired, 0) << r.received;
            EXPECT_TRUE(r.fields.day && r.fields.hour && r.fields.t && r.fields.pppp) << r.received;
            if (r.kind == ReportKind::Ship) {
                EXPECT_TRUE(r.fields.lat && r.fields.lon && r.fields.sst) << r.received;
            }
        }
    }
    EXPECT_GT(expected, 100);
    EXPECT_EQ(found, expected);
}

TEST(SynopSimTraffic, OtherMessagesGiveNoReport) {
    for (const char* mode : {"SITOR-B", "MORSE", "ASCII", "SITOR-A"}) {
        sim::BuiltinTraffic traffic(
            11, [mode] { return std::string(mode); }, 0, 0);
        std::string text;
        for (int m = 0; m < 150; ++m) {
            for (const auto& l : traffic.Message(mode)) {
                text += l;
            }
        }
        EXPECT_TRUE(decodeText(text).empty()) << mode;
        EXPECT_TRUE(decodeStrict(text).empty()) << mode;
    }
}

}  // namespace
}  // namespace q7400::synop::test
