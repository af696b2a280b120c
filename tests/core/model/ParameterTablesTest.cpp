#include "core/model/ParameterTables.h"

#include <gtest/gtest.h>

#include <ostream>

namespace q7400 {
namespace {

struct ModeCase {
    int promVers;
    int index;
    const char* name;
    bool hasParams;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "V" << c.promVers << "[" << c.index << "]=" << c.name;
}

class ModeTableTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTableTest, ModeAtIndex) {
    const ModeCase& c = GetParam();
    ParameterTables t;
    BuildParameterTables(t, c.promVers);
    EXPECT_EQ(t.ModeNames[c.index], c.name);
    EXPECT_EQ(t.ModeHasParams[c.index], c.hasParams);
}

INSTANTIATE_TEST_SUITE_P(Versions, ModeTableTest,
                         ::testing::Values(ModeCase{0, 0, "MORSE", false}, ModeCase{0, 2, "ASCII ", true},
                                           ModeCase{0, 10, "ARQ-M2", true}, ModeCase{0, 12, "ARQ-E", true},
                                           ModeCase{0, 19, "ACARS", false}, ModeCase{0, 23, "FAX", false},
                                           ModeCase{1, 10, "GDMSS", true}, ModeCase{1, 13, "POL-ARQ", true},
                                           ModeCase{1, 19, "ASYNC", true}, ModeCase{1, 20, "SYNC", true},
                                           ModeCase{1, 25, "FAX", false}, ModeCase{2, 22, "POCSAG", false},
                                           ModeCase{2, 25, "FAX", false}, ModeCase{7, 24, "PICCOLO", false}));

TEST(ParameterTables, ModeMaxByVersion) {
    ParameterTables t;
    for (int v : {1, 2, 3, -1}) {
        BuildParameterTables(t, v);
        EXPECT_EQ(t.ModeMax, 25) << "PromVers " << v;
    }
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.ModeMax, 23);
}

TEST(ParameterTables, V7ToV5KeepsTheUpperSlotsAndDeviceMode) {
    ParameterTables t;
    t.DeviceMode = 17;
    BuildParameterTables(t, 1);
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.ModeNames[24], "PICCOLO");
    EXPECT_EQ(t.ModeNames[25], "FAX");
    EXPECT_EQ(t.ModeNames[23], "FAX");
    EXPECT_EQ(t.DeviceMode, 17);
}

TEST(ParameterTables, ValueTables) {
    ParameterTables t;
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.SpeedNames, (std::array<std::string, 6>{"45", "50", "75", "100", "110", "192"}));
    EXPECT_EQ(t.ShiftNames[0], "85");
    EXPECT_EQ(t.ShiftNames[10], "1200");
    EXPECT_EQ(t.MarkNames, (std::array<std::string, 2>{"1750", "2125"}));
}

TEST(ParameterTables, HiddenModesOnlyUnderV75) {
    EXPECT_TRUE(IsHiddenMode(22, 2));
    EXPECT_TRUE(IsHiddenMode(23, 2));
    EXPECT_FALSE(IsHiddenMode(24, 2));
    EXPECT_FALSE(IsHiddenMode(22, 1));
    EXPECT_FALSE(IsHiddenMode(23, 0));
}

}  // namespace
}  // namespace q7400
