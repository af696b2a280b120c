/*
 * Checks that BuildParameterTables fills the mode names, their has-parameters flags, the highest
 * mode index and the speed, shift and mark value tables for each PromVers value. It also checks
 * that OfferedModes lists the modes a given version shows, each paired with its table index. One
 * ParameterTables object can be built more than once, and a later build for a smaller version
 * leaves slots above its own range as the earlier build left them. Versions 0, 1 and 2 give
 * different mode tables, and 7 and -1 are also exercised.
 */
#include "core/model/ParameterTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace q7400 {
namespace {

struct ModeCase {
    int promVers;
    int index;
    const char* name;
    bool hasParams;
};

// Lets gtest name a failing parameter in a readable form, such as "V1[13]=POL-ARQ", instead of
// dumping the struct's bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "V" << c.promVers << "[" << c.index << "]=" << c.name;
}

class ModeTableTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeTableTest, ModeAtIndex) {
    const ModeCase& c = GetParam();
    ParameterTables t;
    BuildParameterTables(t, c.promVers);
    // ModeNames is compared with a const char*, so the test needs ModeNames elements to be
    // std::string (as ValueTables shows) for the comparison to check text rather than pointers.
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
    // Versions 1, 2, 3 and -1 all reach index 25; only version 0 stops at 23, two slots fewer.
    for (int v : {1, 2, 3, -1}) {
        BuildParameterTables(t, v);
        EXPECT_EQ(t.ModeMax, 25) << "PromVers " << v;
    }
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.ModeMax, 23);
}

// Building for version 1 and then version 0 on the same object leaves slots 24 and 25 holding
// version 1's PICCOLO and FAX. Version 0 writes only up to index 23, where it puts its own FAX,
// and clears nothing above that.
TEST(ParameterTables, V7ToV5KeepsTheUpperSlots) {
    ParameterTables t;
    BuildParameterTables(t, 1);
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.ModeNames[24], "PICCOLO");
    EXPECT_EQ(t.ModeNames[25], "FAX");
    EXPECT_EQ(t.ModeNames[23], "FAX");
}

TEST(ParameterTables, ValueTables) {
    ParameterTables t;
    BuildParameterTables(t, 0);
    EXPECT_EQ(t.SpeedNames, (std::array<std::string, 6>{"45", "50", "75", "100", "110", "192"}));
    EXPECT_EQ(t.ShiftNames[0], "85");
    EXPECT_EQ(t.ShiftNames[10], "1200");
    EXPECT_EQ(t.MarkNames, (std::array<std::string, 2>{"1750", "2125"}));
}

TEST(ParameterTables, OfferedModesLeaveOutTheHiddenOnesUnderV75Only) {
    struct Case {
        int promVers;
        std::size_t offered;
        OfferedMode last;
        bool offersPocsag;
    };
    // Version 0 offers indices 0 to 23 (24 modes) and version 1 offers 0 to 25 (26 modes). Version
    // 2 also ends at index 25 but offers only 24 modes, so two slots are left out, and POCSAG at
    // index 22 is one of them.
    for (const Case& c :
         {Case{0, 24, {"FAX", 23}, true}, Case{1, 26, {"FAX", 25}, true}, Case{2, 24, {"FAX", 25}, false}}) {
        SCOPED_TRACE(c.promVers);
        ParameterTables t;
        BuildParameterTables(t, c.promVers);
        const std::vector<OfferedMode> modes = OfferedModes(t, c.promVers);
        ASSERT_EQ(modes.size(), c.offered);
        EXPECT_EQ(modes.front(), (OfferedMode{t.ModeNames[0], 0}));
        EXPECT_EQ(modes.back(), c.last);
        const bool pocsag =
            std::any_of(modes.begin(), modes.end(), [](const OfferedMode& m) { return m.name == "POCSAG"; });
        EXPECT_EQ(pocsag, c.offersPocsag);
        // Each offered name must match the table entry at its index, so indices stay table
        // positions even where hidden modes leave gaps.
        for (std::size_t i = 0; i < modes.size(); ++i) {
            EXPECT_EQ(modes[i].name, t.ModeNames[static_cast<std::size_t>(modes[i].index)]) << i;
        }
    }
    EXPECT_TRUE(IsHiddenMode(22, 2));
    EXPECT_FALSE(IsHiddenMode(22, 1));
}

}  // namespace
}  // namespace q7400
