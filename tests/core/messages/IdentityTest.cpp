// The identity of a message read from its first lines, the key repeats share, and the error count.
#include <gtest/gtest.h>

#include "core/messages/Identity.h"

namespace q7400::messages {
namespace {

// One expected parse result: the kind, the identity as Identity::Text() renders it, the trailing
// three-letter group kept apart as bbb, and whether an error mark stood in the header; empty
// strings mean no identity or no group.
struct IdentityCase {
    const char* text;
    IdentityKind kind;
    const char* identity;  // Identity::Text()
    const char* bbb;
    bool garbled;
};

// A mark inside a header still gives kind None and empty text but sets the garbled flag, so a
// damaged header can be told apart from a missing one; a mark in the ZCZC press number, as in
// "ZCZC 1*3", does not touch the WMO heading below it.
TEST(Identity, HeadersOfEveryShape) {
    const IdentityCase cases[] = {
        // NAVTEX B1B2B3B4 after ZCZC and blanks, then a blank or the line end.
        {"ZCZC OA41\nTEXT\nNNNN", IdentityKind::Navtex, "OA41", "", false},
        {"ZCZC   PD07 \nTEXT\nNNNN", IdentityKind::Navtex, "PD07", "", false},
        {"ZCZCAB12\nNNNN", IdentityKind::Navtex, "AB12", "", false},
        {"ZCZC OE00", IdentityKind::Navtex, "OE00", "", false},
        {"ZCZC OA411\nNNNN", IdentityKind::None, "", "", false},  // five characters: no header
        {"ZCZC Oa41\nNNNN", IdentityKind::None, "", "", false},   // lower case is not a subject
        {"ZCZC O A41\nNNNN", IdentityKind::None, "", "", false},
        {"ZCZC\nNNNN", IdentityKind::None, "", "", false},
        // An error mark where a header character stands: kept, no identity.
        {"ZCZC *E03\nNNNN", IdentityKind::None, "", "", true},
        {"ZCZC O_03\nNNNN", IdentityKind::None, "", "", true},
        {"ZCZC OE0*\nNNNN", IdentityKind::None, "", "", true},
        // WMO abbreviated heading on the first lines; a press sequence number is no identity.
        {"ZCZC 123\nSMDL01 EDZW 131200\nAAXX 13121\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200", "", false},
        {"ZCZC 123\nSMDL01  EDZW   131200 \nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200", "", false},
        {"ZCZC 124\nSMDL01 EDZW 131200 CCA\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200 CCA", "CCA", false},
        {"ZCZC 125\nSMDL01 EDZW 131200 RRB\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200 RRB", "RRB", false},
        {"ZCZC 126\nFQNT50 EGRR 131200 AAA\nNNNN", IdentityKind::Wmo, "FQNT50 EGRR 131200 AAA", "AAA", false},
        {"ZCZC 127\nSXXX11 EDZW 131200 PAB\nNNNN", IdentityKind::Wmo, "SXXX11 EDZW 131200 PAB", "PAB", false},
        {"ZCZC SMDL01 EDZW 131200\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200", "", false},
        {"ZCZC 123\n\nQRU\nSMDL01 EDZW 131200\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200", "", false},
        {"ZCZC 123\n\nQRU\nTEXT\nSMDL01 EDZW 131200\nNNNN", IdentityKind::None, "", "", false},  // too far down
        {"ZCZC 123\nSMDL01 EDZW 321200\nNNNN", IdentityKind::None, "", "", false},               // day 32
        {"ZCZC 123\nSMDL01 EDZW 132400\nNNNN", IdentityKind::None, "", "", false},               // hour 24
        {"ZCZC 123\nSMDL01 EDZW 131260\nNNNN", IdentityKind::None, "", "", false},               // minute 60
        {"ZCZC 123\nSMDL01 EDZW 131200 XYZ\nNNNN", IdentityKind::None, "", "", false},
        {"ZCZC 123\nSMDL01 EDZW 131200 CCA 1\nNNNN", IdentityKind::None, "", "", false},
        {"ZCZC 123\nSMDL1 EDZW 131200\nNNNN", IdentityKind::None, "", "", false},
        {"ZCZC 123\nAAXX 13121\nNNNN", IdentityKind::None, "", "", false},
        {"ZCZC 123\nSMDL01 ED*W 131200\nNNNN", IdentityKind::None, "", "", true},
        {"ZCZC 123\nSMDL01 EDZW 131200 C_A\nNNNN", IdentityKind::None, "", "", true},
        {"ZCZC 1*3\nSMDL01 EDZW 131200\nNNNN", IdentityKind::Wmo, "SMDL01 EDZW 131200", "", false},
        // Not a message at all.
        {"NNNN", IdentityKind::None, "", "", false},
        {"", IdentityKind::None, "", "", false},
    };
    // Each failing expectation streams the case text, so the row that broke can be found among the
    // thirty-odd cases.
    for (const IdentityCase& c : cases) {
        const Identity id = ParseIdentity(c.text);
        EXPECT_EQ(id.kind, c.kind) << c.text;
        EXPECT_EQ(id.Text(), c.identity) << c.text;
        EXPECT_EQ(id.bbb, c.bbb) << c.text;
        EXPECT_EQ(id.garbledHeader, c.garbled) << c.text;
    }
}

// "PD07" splits into station 'P', subject 'D' and number "07"; the number is compared as a string,
// so its leading zero stays.
TEST(Identity, NavtexFieldsAndSubjects) {
    const Identity id = ParseIdentity("ZCZC PD07\nNNNN");
    EXPECT_EQ(id.station, 'P');
    EXPECT_EQ(id.subject, 'D');
    EXPECT_EQ(id.number, "07");
    EXPECT_EQ(SubjectName('D'), "search and rescue, piracy, tsunami");
    EXPECT_EQ(SubjectName('L'), "navigational warning (additional to A)");
    EXPECT_EQ(SubjectName('W'), "special services");
    EXPECT_EQ(SubjectName('I'), "unassigned");
    EXPECT_EQ(SubjectName('M'), "unassigned");
    std::string vital;
    // Scanning 'A' to 'Z' in order builds the vital letters alphabetically, so the single compare
    // below fixes both which subjects count as vital and that no other letter does.
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (IsVitalSubject(c)) {
            vital += c;
        }
    }
    EXPECT_EQ(vital, "ABDL");
}

// The second argument replaces the default marks: under "#" alone, CountErrors on "G*LE #" counts
// only the '#', giving 1.
TEST(Identity, TheMarksAreAParameter) {
    // With '#' as the only mark, '*' is an ordinary character: "*E03" is no header, and "#E03" is a garbled one.
    EXPECT_FALSE(ParseIdentity("ZCZC *E03\nNNNN", "#").garbledHeader);
    EXPECT_TRUE(ParseIdentity("ZCZC #E03\nNNNN", "#").garbledHeader);
    const ErrorCount n = CountErrors("ZCZC AB12\nG*LE #\nNNNN", "#");
    EXPECT_EQ(n.marks, 1u);
}

// The key decides what counts as the same message: an RR group is dropped, so a retransmission
// shares the plain heading's key, while CC, AA and PA groups keep their suffix; only CC and AA are
// new versions, and every WMO case shares the plain heading as its base.
TEST(Identity, WhatRepeatsShare) {
    struct KeyCase {
        const char* text;
        const char* key;  // nullptr: never a repeat
        bool newVersion;
        const char* base;
    };
    const KeyCase cases[] = {
        {"ZCZC OA41\nNNNN", "OA41", false, ""},
        {"ZCZC OE00\nNNNN", nullptr, false, ""},  // number 00 is never de-duplicated
        {"ZCZC *A41\nNNNN", nullptr, false, ""},
        {"ZCZC 123\nTEXT\nNNNN", nullptr, false, ""},
        {"ZCZC 1\nSMDL01 EDZW 131200\nNNNN", "SMDL01 EDZW 131200", false, "SMDL01 EDZW 131200"},
        {"ZCZC 1\nSMDL01 EDZW 131200 RRA\nNNNN", "SMDL01 EDZW 131200", false, "SMDL01 EDZW 131200"},
        {"ZCZC 1\nSMDL01 EDZW 131200 CCA\nNNNN", "SMDL01 EDZW 131200 CCA", true, "SMDL01 EDZW 131200"},
        {"ZCZC 1\nSMDL01 EDZW 131200 AAB\nNNNN", "SMDL01 EDZW 131200 AAB", true, "SMDL01 EDZW 131200"},
        {"ZCZC 1\nSMDL01 EDZW 131200 PAA\nNNNN", "SMDL01 EDZW 131200 PAA", false, "SMDL01 EDZW 131200"},
    };
    for (const KeyCase& c : cases) {
        const Identity id = ParseIdentity(c.text);
        const auto key = DedupKey(id);
        if (c.key == nullptr) {
            EXPECT_FALSE(key.has_value()) << c.text;
        } else {
            // value_or prints "(none)" in the failure message when no key came back, instead of
            // reading an empty optional.
            EXPECT_EQ(key.value_or("(none)"), c.key) << c.text;
        }
        EXPECT_EQ(IsNewVersion(id), c.newVersion) << c.text;
        EXPECT_EQ(BaseKey(id), c.base) << c.text;
    }
}

// Blanks and line ends are not printable, so "ZCZC AB12\nG*LE W_RN\nNNNN" has 5 groups of 4, that
// is 20 printable characters, and '*' and '_' make 2 marks.
TEST(Identity, ErrorShareCountsMarksAmongPrintableCharacters) {
    struct CountCase {
        const char* text;
        std::size_t marks;
        std::size_t printable;
    };
    const CountCase cases[] = {
        {"", 0, 0},
        {"ZCZC AB12\nNNNN", 0, 12},
        {"ZCZC AB12\nG*LE W_RN\nNNNN", 2, 20},
        {"  \n\n  ", 0, 0},
        {"****", 4, 4},
        {"A\x01\x7f"
         "B",
         0, 2},              // control characters are not printable
        {"\xe9\xfc", 0, 2},  // Latin-1 letters are
    };
    for (const CountCase& c : cases) {
        const ErrorCount n = CountErrors(c.text);
        EXPECT_EQ(n.marks, c.marks) << c.text;
        EXPECT_EQ(n.printable, c.printable) << c.text;
    }
    // The parentheses stop the macro from splitting the braced list at its comma; 2 marks in 20
    // give 0.1, and no printable characters give 0.0 rather than a division by zero.
    EXPECT_DOUBLE_EQ((ErrorCount{2, 20}.Share()), 0.1);
    EXPECT_DOUBLE_EQ((ErrorCount{0, 0}.Share()), 0.0);
}

// The body's first line skips the ZCZC line, a WMO heading when the identity has one, and blank or
// whitespace-only lines, and is trimmed; a message with no body gives an empty string.
TEST(Identity, FirstLineOfTheBody) {
    struct LineCase {
        const char* text;
        const char* first;
    };
    const LineCase cases[] = {
        {"ZCZC OA41\n131230 UTC DEC\nNAV WARN\nNNNN", "131230 UTC DEC"},
        {"ZCZC OA41\n\n   \n  NAV WARN  \nNNNN", "NAV WARN"},
        {"ZCZC 12\nSMDL01 EDZW 131200\nAAXX 13121\nNNNN", "AAXX 13121"},
        {"ZCZC 12\nSMDL01 EDZW 131200 CCA\nAAXX 13121\nNNNN", "AAXX 13121"},
        {"ZCZC OA41\nNNNN", ""},
        {"ZCZC OA41", ""},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(FirstLine(c.text, ParseIdentity(c.text)), c.first) << c.text;
    }
    // With an empty Identity only the ZCZC line is skipped, and the 500-character line comes back
    // cut to 120.
    EXPECT_EQ(FirstLine("ZCZC OA41\n" + std::string(500, 'X'), Identity{}).size(), 120u);
}

}  // namespace
}  // namespace q7400::messages
