// Finding reports in live teleprinter text: chunking, bulletin framing, end signs, missed headers,
// text that is not a weather report, and the bound on pending text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/synop/SynopTestUtil.h"
#include "support/Files.h"

namespace q7400::synop::test {
namespace {

// Checks how SynopStream finds reports in teleprinter text fed piece by piece. jsonLines feeds a
// text in fixed-size chunks and keeps each emitted report as its JSON text, so chunked and
// single-feed runs can be compared string for string. The parameterized find cases run decodeText
// over short texts and compare the station of each report found, in order, with the expected list;
// an empty list means the text must yield no report. The remaining tests drive a stream by hand:
// reports arrive only through the callback, and forceDecode must follow the last feed to flush a
// report that has no end sign.
std::vector<std::string> jsonLines(const std::string& text, std::size_t chunk) {
    std::vector<std::string> out;
    SynopStream stream([&out](Report&& r) { out.push_back(toJson(r)); });
    for (std::size_t i = 0; i < text.size(); i += chunk) {
        stream.feed(std::string_view(text).substr(i, chunk));
    }
    // Without this call a report still open at the end of the text would never reach `out`, and
    // the chunked and whole runs could differ only in their last report.
    stream.forceDecode();
    return out;
}

// Chunks of 1 and 7 bytes split groups and line breaks mid-way, and 500 splits lines. Every
// chunked run must give the same reports in the same order as one feed of the whole file.
TEST(SynopStream, ChunkSizeDoesNotChangeWhatIsFound) {
    const std::string text = q7400::test::ReadFile(std::string(Q7400_TEST_DATA_DIR) + "/synop/bulletins.txt");
    ASSERT_GT(text.size(), 10000u);
    const auto whole = jsonLines(text, text.size());
    EXPECT_GT(whole.size(), 400u);
    for (std::size_t chunk : {1u, 7u, 500u}) {
        EXPECT_EQ(jsonLines(text, chunk), whole) << "chunk " << chunk;
    }
}

struct FindCase {
    const char* name;
    const char* text;
    // Compared as a whole vector, so a report found twice, missed, or out of order fails the case.
    std::vector<std::string> stations;  // in order found
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class SynopFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(SynopFindTest, FindsReports) {
    std::vector<std::string> got;
    // decodeText uses the default options, so headerless reports are also found by their shape, as
    // in MissedAaxxLineFoundByShape.
    for (const auto& r : decodeText(GetParam().text)) {
        got.push_back(r.fields.station);
    }
    EXPECT_EQ(got, GetParam().stations);
}

// The NotSynop cases hold five-figure groups, bulletin headings and framing lines without a
// weather report, and none of them may produce a report.
const FindCase kFindCases[] = {
    {"GtsEnvelopeWithChannelNumber",
     "<SOH>\n792\nSMVX90 KWBC 281803\nBBXX PHBT 28183 99408 70635 41798 40711 10245 20200 40205 58012\n"
     "70211 83026 22254 00230=\nBBXX LAOO5 28183 99416 70413 41/// 92017 10214=\n<ETX>\n",
     {"PHBT", "LAOO5"}},
    {"ZczcBulletinWithoutEndSigns",
     "ZCZC 123\nSMCU20 MUHV 310000\nAAXX 31001\n78310 01470 70303 10250 20214 30094 40104\n"
     "333 10320 20240\n78315 01462 70402 10233 20228 30037 40102\nNNNN\n",
     {"78310", "78315"}},
    {"SemicolonEndsAndBlankLineInsideReport",
     "06060 01675 60809 10191 20126 30053 40115 69902\n\n  333 10228 20130;\n03091 15981 /1208 10090 20044;\n",
     {"06060", "03091"}},
    {"ShipBulletinHeaderOnItsOwnLine",
     "SMVX41 EDZW 151800 RRC\nBBXX\nBSH03 20001 99540 10081 46/// ///// 22200 00067;\n\n"
     "BSH05 20001 99541 10070 46/// ///// 22200 00065;\n",
     {"BSH03", "BSH05"}},
    {"MissedAaxxLineFoundByShape", "08495 12575 72512 10171 20128 30242 40250 57005 60002\n", {"08495"}},
    {"ReportStartsInMidLineAfterText", "RECEIVED AT 1830 BBXX DGEN 20004 99547 10078 41/96 22215 10085=\n", {"DGEN"}},
    {"EndSignGluedToADamagedShipPositionIsDoubtful",
     "13661 16123 99276 70216 46///\n///// 40206 52011;\n13660 16123 992!;\n).'/ ///// 40222 52&17\n52\"// 08)02;\n"
     "44551 16123 99376 70378 46//.\n///// 40185 52022;\n",
     {"13661", "13660", "44551"}},
    {"DoubtfulEndStillEndsBeforeANewReport",
     "BBXX\nABCD 16123 992!;\nEFGH 16123 99276 70216 46/// ///// 40206;\n",
     {"ABCD", "EFGH"}},
    {"NilReports", "AAXX 26034\n04425 NIL=\n04432 NIL=\n", {"04425", "04432"}},
    {"SectionLinesAreNotNewReports",
     "AAXX 31001\n78310 01470 70303 10250 20214 30094 40104\n333 10320 20240 31/// 54416\n"
     "87359 849// 90425 91118=\n",
     {"78310"}},
    {"NotSynop_Navtex",
     "ZCZC FA12\n121830 UTC DEC 26\nNAVAREA I 1234/26\nNORTH SEA. DOVER STRAIT.\n1. LIGHT BUOY 51-03.5N 001-48.2E "
     "UNLIT.\n2. CANCEL 1198/26.\nNNNN\n",
     {}},
    {"NotSynop_RyryLoop", "RYRYRYRYRYRYRYRYRYRY RYRYRYRYRY\nTHE QUICK BROWN FOX 0123456789\nRYRYRYRY\n", {}},
    {"NotSynop_PlainLanguageWithNumbers",
     "WIND 25015 KT TEMP 10171 PRESSURE 30242 40250 AT 12345 UTC\nTEL 04202 12345 67890 12121 33333 44444\n",
     {}},
    {"NotSynop_HeadingsAlone", "SMVX41 EDZW 151800 RRC\nSMRO01 YRBK 211200\nZCZC 619\nNNNN\n", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SynopFindTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynopStream, ForceDecodeEndsReportWithoutEndSign) {
    std::vector<Report> got;
    SynopStream stream([&got](Report&& r) { got.push_back(std::move(r)); });
    stream.feed("AAXX 11184\r\n08495 12575 72512 10171 2012");
    // The stream cannot yet tell whether "2012" is the whole group.
    EXPECT_TRUE(got.empty());  // the report may still go on
    stream.feed("8 30242");
    stream.forceDecode();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(fieldMap(got[0])["Td"], "12.8");
    EXPECT_EQ(fieldMap(got[0])["P0"], "1024.2");
    // The received text joins the groups with single spaces, drops the CR LF, and rejoins "2012"
    // and "8" fed apart into 20128.
    EXPECT_EQ(got[0].received, "AAXX 11184 08495 12575 72512 10171 20128 30242");
}

TEST(SynopStream, HeaderOnlyOptionIgnoresShapesUntilAaxx) {
    StreamOptions o;
    o.startOnHeader = true;
    const char* text = "08495 12575 72512 10171 20128 30242=\nAAXX 11184\n16597 32562 33113 10139=\n";
    const auto r = decodeText(text, o);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].fields.station, "16597");
    // With default options the first line is taken as a report by its shape, so two reports are
    // found.
    EXPECT_EQ(decodeText(text).size(), 2u);
}

TEST(SynopStream, PendingTextStaysBounded) {
    std::size_t reports = 0;
    SynopStream stream([&reports](Report&&) { ++reports; });
    std::string junk;
    // One line of 3000 groups is 18000 characters, with no line break or end sign to close it.
    for (int i = 0; i < 3000; ++i) {
        junk += "12345 ";  // one endless line of groups
    }
    std::size_t most = 0;
    // Each round opens a new report after the junk, so the bound must hold again and again, not
    // just on the first overflow. The size is read after each junk feed, when the pending text is
    // at its largest.
    for (int round = 0; round < 4; ++round) {
        stream.feed("AAXX 11184 ");
        stream.feed(junk);
        most = std::max(most, stream.pendingSize());
    }
    EXPECT_LE(most, SynopStream::kMaxLine + SynopStream::kMaxReportGroups * (SynopStream::kMaxToken + 1) + 64);
    stream.forceDecode();
    // forceDecode must release all pending text, even text that never formed a report.
    EXPECT_EQ(stream.pendingSize(), 0u);
}

}  // namespace
}  // namespace q7400::synop::test
