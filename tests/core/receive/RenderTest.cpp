// The text renderer and the marker and keyword scan: line assembly, time stamps, separators, colours, the
// message count, the view handed every line, and what each match mode writes.
#include <gtest/gtest.h>

#include <regex>

#include "core/receive/Rig.h"
#include "support/FrameBuilder.h"

namespace q7400::test {
namespace {

const std::string kStamp = "14:05:32 ";

TEST(Render, ResetMakesTheFirstCharacterStartALineWithItsTimeStamp) {
    Rig rig;
    rig.options.TimeStamp = {true, true};
    rig.feed("A\r\r\nB");   // CR CR LF: one line end
    rig.feed("\r\n\r\nC");  // an empty line
    EXPECT_EQ(rig.view.text, "\n" + kStamp + "A\n" + kStamp + "B\n" + kStamp + "\n" + kStamp + "C");
    std::string red;
    for (const std::string& run : rig.view.runsIn(kRed, false)) {
        red += run;
    }
    EXPECT_EQ(red, kStamp + kStamp + kStamp + "\n" + kStamp);  // the empty line's LF keeps the stamp's colour
    EXPECT_EQ(rig.logText(), "\r\n" + kStamp + "A\r\n" + kStamp + "B\r\n" + kStamp + "\r\n" + kStamp + "C");
}

TEST(Render, TimeStampsOnScreenAndInTheLogAreIndependent) {
    struct Case {
        bool screen;
        bool log;
    };
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        Rig rig;
        rig.options.TimeStamp = {c.screen, c.log};
        rig.feed("X\r\nY");
        const std::string sv = c.screen ? kStamp : "";
        const std::string sl = c.log ? kStamp : "";
        EXPECT_EQ(rig.view.text, "\n" + sv + "X\n" + sv + "Y");
        EXPECT_EQ(rig.logText(), "\r\n" + sl + "X\r\n" + sl + "Y");
    }
}

TEST(Render, LineEndAtTheEndStaysOpenUntilTheNextCharacter) {
    Rig rig;
    rig.feed("LAST\r\n");
    EXPECT_EQ(rig.view.text, "\nLAST");
    EXPECT_EQ(rig.logText(), "\r\nLAST");
    rig.feed("N");
    EXPECT_EQ(rig.view.text, "\nLAST\nN");
}

TEST(Render, ConvertEolChangesTheLogOnlyAndNeverHighlightedText) {
    Rig rig;
    rig.options.ConvertEOL = true;
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("A;B ");
    rig.pipeline.renderer().WriteHighlighted("X;Y", kCyan);
    EXPECT_EQ(rig.view.text, "\nA;B X;Y");
    EXPECT_EQ(rig.logText(), "\r\nA=B X;Y");
}

TEST(Render, TheRendererNeverEmptiesTheViewWhateverItHolds) {
    // The view keeps its own newest lines; the renderer hands it every line, past any length, and the log the same.
    Rig rig;
    const std::string line(1000, 'W');
    std::string view;
    std::string log;
    for (int i = 0; i < 100; ++i) {
        rig.feed(line + "\r\n");
        view += "\n" + line;
        log += "\r\n" + line;
    }
    rig.feed("NEXT");
    EXPECT_EQ(rig.view.clears, 0);
    EXPECT_EQ(rig.view.text, view + "\nNEXT");
    EXPECT_EQ(rig.logText(), log + "\r\nNEXT");
}

TEST(Render, SeparatorsFollowMesgBlocsAndTheCountAlwaysRises) {
    const std::string sNew = "14:05:32 12/12/26 --------------------- NEW MSG ";
    const std::string sEnd = "14:05:32 12/12/26 --------------------- END MSG ";
    struct Case {
        int screen;
        int log;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 2}, Case{2, 1}}) {
        Rig rig;
        rig.options.MesgBlocs = {c.screen, c.log};
        rig.pipeline.renderer().SetMessageCount(6);
        rig.pipeline.renderer().WriteNewMsgBanner();
        rig.pipeline.renderer().WriteEndMsgBanner(false);
        rig.pipeline.renderer().WriteEndMsgBanner(true);
        EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 8);
        const std::string view = c.screen ? "\n" + sNew + "0007\n" + sEnd + "0007\n" + sEnd + "0008" : "";
        EXPECT_EQ(rig.view.text, view);
        if (c.screen) {
            EXPECT_EQ(rig.view.runsIn(kGreen, false), std::vector<std::string>{view});
        }
        const std::string log =
            c.log ? "\r\n" + sNew + "0007\r\n\r\n" + sEnd + "0007\r\n\r\n\r\n" + sEnd + "0008\r\n\r\n" : "";
        EXPECT_EQ(rig.logText(), log);
    }
}

TEST(Render, MessageCountGoesPast32767WithAllItsDigits) {
    Rig rig;
    rig.options.MesgBlocs = {1, 1};
    rig.pipeline.renderer().SetMessageCount(32767);
    rig.pipeline.renderer().WriteNewMsgBanner();
    rig.pipeline.renderer().WriteNewMsgBanner();
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 32769);
    EXPECT_NE(rig.view.text.find("NEW MSG 32768"), std::string::npos);
    EXPECT_NE(rig.view.text.find("NEW MSG 32769"), std::string::npos);
    rig.pipeline.renderer().SetMessageCount(99999);
    rig.pipeline.renderer().WriteNewMsgBanner();
    EXPECT_NE(rig.view.text.find("NEW MSG 100000"), std::string::npos);
}

TEST(RemoveChar, RemovesEveryOccurrence) {
    std::string t = "\nA\n\nB\n";
    RemoveChar(t, '\n');
    EXPECT_EQ(t, "AB");
}

// The search takes eight characters at a time, so every byte value is tried at every place in and around a word,
// with a printable byte from 0x80 up and a later control character beside it.
TEST(FindControl, FindsTheFirstByteBelowASpaceAndNoOther) {
    constexpr std::size_t kLength = 21;
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        for (std::size_t at = 0; at < kLength; ++at) {
            std::string text(kLength, 'A');
            text[at] = c;
            text[(at + 5) % kLength] = '\xe9';
            const std::size_t expected = value < 0x20 ? at : kLength;
            ASSERT_EQ(FindControl(text), expected) << "byte " << value << " at " << at;
            ASSERT_EQ(FindControl(text, at / 2), expected) << "byte " << value << " at " << at;
            text += '\r';
            ASSERT_EQ(FindControl(text, at), value < 0x20 ? at : kLength) << "byte " << value << " at " << at;
            ASSERT_EQ(FindControl(text, at + 1), kLength) << "byte " << value << " at " << at;
        }
    }
    EXPECT_EQ(FindControl(""), 0u);
}

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override { rig.options.MesgBlocs = {1, 1}; }
    // The options' keyword slot (BuildMarkers packs the slots into the table).
    void keyword(int slot, const std::string& text, int mode) {
        rig.options.Keywords[static_cast<std::size_t>(slot)] = KeywordSlot{text, mode};
    }
    std::vector<std::string> cyan() const { return rig.view.runsIn(kCyan, true); }
    Rig rig;
};

TEST_F(MarkerTest, BuildPacksTheOptionsKeywordsAfterTheFixedMarkers) {
    keyword(1, "ALPHA", 0);
    keyword(4, "BRAVO", 2);
    keyword(9, "CHARLIE", 1);
    rig.pipeline.renderer().BuildMarkers();
    const auto& k = rig.pipeline.renderer().Markers().Keywords;
    ASSERT_TRUE(k[8] && k[9] && k[10]);
    EXPECT_EQ(k[8]->EntryText, "ALPHA");
    EXPECT_EQ(k[9]->EntryText, "BRAVO");
    EXPECT_EQ(k[9]->EntryMode, 2);
    EXPECT_EQ(k[10]->EntryText, "CHARLIE");
    EXPECT_EQ(k[10]->EntryColour, kCyan);
    EXPECT_FALSE(k[11]);
    EXPECT_EQ(k[0]->EntryText, "ZCZC");
    EXPECT_EQ(k[4]->EntryText, "= =");
    EXPECT_EQ(k[4]->MorseColour, kBlue);
    EXPECT_FALSE(k[4]->EntryColour);
}

TEST_F(MarkerTest, MessageAtLineStartIsFramedBySeparators) {
    rig.options.TimeStamp = {true, true};
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("ZCZC AB12\r\nTEXT\r\nNNNN\r\nNEXT");
    const std::string ts = "14:05:32 ";
    const std::string sNew = "14:05:32 12/12/26 --------------------- NEW MSG 0001";
    const std::string sEnd = "14:05:32 12/12/26 --------------------- END MSG 0001";
    EXPECT_EQ(rig.view.text,
              "\n" + sNew + "\n" + ts + "ZCZC AB12\n" + ts + "TEXT\n" + ts + "NNNN\n" + sEnd + "\n" + ts + "NEXT");
    EXPECT_EQ(rig.view.runsIn(kMagenta, true), (std::vector<std::string>{"ZCZC", "NNNN"}));
    EXPECT_EQ(rig.logText(), "\r\n" + sNew + "\r\n\r\n" + ts + "ZCZC AB12\r\n" + ts + "TEXT\r\n" + ts + "NNNN\r\n" +
                                 sEnd + "\r\n\r\n\r\n" + ts + "NEXT");
    EXPECT_FALSE(rig.pipeline.renderer().InMessage());
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 1);
}

// A ZCZC after the line's first word is not at a line start, whether or not that word was a keyword.
TEST_F(MarkerTest, ZczcCountsOnlyAtALineStartUnlessAnywhere) {
    for (const char* text : {"AB ZCZC X", "WIND ZCZC X", "GALEZCZC X", "ZCGALEZCZC X"}) {
        for (int blocs : {1, 2}) {
            Rig r;
            r.options.MesgBlocs = {blocs, 0};
            r.options.Keywords[0] = KeywordSlot{"WIND", 2};
            r.options.Keywords[1] = KeywordSlot{"GALE", 0};
            r.pipeline.renderer().BuildMarkers();
            r.feed(text);
            EXPECT_EQ(r.view.runsIn(kMagenta, true).size(), blocs == 2 ? 1u : 0u) << text << " " << blocs;
            EXPECT_EQ(r.pipeline.renderer().MessageCount(), blocs == 2 ? 1 : 0) << text << " " << blocs;
        }
    }
}

TEST_F(MarkerTest, ARepeatedFirstCharacterIsNotTriedAgain) {
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("ZZCZC\r\nZCZC");
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 1);  // only the second line's ZCZC
    EXPECT_EQ(rig.view.runsIn(kYellow, false)[0], "\nZZCZC");
}

TEST_F(MarkerTest, UnpairedMarkersCountEachSeparator) {
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("NNNN\r\nZCZC\r\nZCZC\r\nNNNN\r\nX");
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 3);
    const std::string v = rig.view.text;
    EXPECT_NE(v.find("END MSG 0001"), std::string::npos);
    EXPECT_NE(v.find("NEW MSG 0002"), std::string::npos);
    EXPECT_NE(v.find("NEW MSG 0003"), std::string::npos);
    EXPECT_NE(v.find("END MSG 0003"), std::string::npos);
}

// Characters held while they could begin a keyword (the C of CQ, the GAL of a keyword GALE) and then followed by a
// marker are received text: the view and the log keep them, in order, as ordinary text before the marker. A
// keyword that ends in the marker's first characters (PAN in PANNNN) has written those: each character is written
// once, the keyword's before the marker's line.
TEST_F(MarkerTest, CharactersHeldBeforeAMarkerAreKept) {
    struct Case {
        const char* name;
        const char* keyword;
        int separators;
        const char* received;
        const char* keptBeforeMarker;  // the text just before the marker's line
    };
    const Case cases[] = {
        {"C, a lone CR (dropped), then ZCZC", "GALE", 1, "NNNN\r\n\r\nC\rZCZC PV95\r\nX\r\nNNNN\r\n", "C"},
        {"C right before NNNN", "GALE", 1, "ZCZC AB12\r\nX\r\nCNNNN\r\nNEXT", "C"},
        {"C right before ZCZC in mid-line", "GALE", 2, "WIND 5 CZCZC AB12\r\nNNNN\r\n", "WIND 5 C"},
        {"the start of a keyword before ZCZC", "GALE", 2, "WIND GALZCZC AB12\r\nNNNN\r\n", "WIND GAL"},
        {"a keyword ending in NNNN's first N", "PAN", 1, "ZCZC AB12\r\nPANNNNN\r\nNEXT", "PAN"},
        {"a keyword that is ZCZC's first half", "ZC", 1, "X\r\nZCZC AB12\r\nNNNN\r\n", "ZC"},
        {"an N more than NNNN, then a line end", "GALE", 1, "ZCZC AB12\r\nX\r\nNNNNN\r\nNEXT", "X"},
        {"a keyword right after NNNN", "GALE", 1, "ZCZC AB12\r\nX\r\nNNNNGALE 5\r\nNEXT", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.options.MesgBlocs = {c.separators, c.separators};
        r.options.Keywords[0] = KeywordSlot{c.keyword, 0};
        r.pipeline.renderer().BuildMarkers();
        r.feed(c.received);
        // Every character received but the line ends, in order, once the separators are taken out.
        const auto printable = [](const std::string& text) {
            std::string out = std::regex_replace(text, std::regex("[0-9:/ ]*-{21} (NEW|END) MSG [0-9]{4}"), "");
            std::erase_if(out, [](char ch) { return ch == '\r' || ch == '\n'; });
            return out;
        };
        const std::string expected = printable(c.received);
        EXPECT_EQ(printable(r.view.text), expected) << r.view.text;
        EXPECT_EQ(printable(r.logText()), expected);
        // The held characters end the line before the marker's; no received character shares a separator's line.
        EXPECT_NE(r.view.text.find(std::string(c.keptBeforeMarker) + "\n"), std::string::npos) << r.view.text;
        EXPECT_FALSE(std::regex_search(r.view.text, std::regex("MSG [0-9]{4}[^\n]"))) << r.view.text;
        EXPECT_FALSE(std::regex_search(r.logText(), std::regex("MSG [0-9]{4}[^\r]"))) << r.logText();
    }
}

TEST_F(MarkerTest, LookWordsOffKeepsOnlyTheMessageMarkers) {
    keyword(0, "ABC", 0);
    rig.options.LookWords = false;
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("ZCZC CQ ABC\r\nNNNN\r\n");
    EXPECT_EQ(rig.pipeline.renderer().MessageCount(), 1);
    EXPECT_TRUE(rig.view.runsIn(kRed, true).empty());
    EXPECT_TRUE(cyan().empty());
}

// What the scan looks at is taken afresh for each chunk: a keyword switched on, or a marker of the mode just
// chosen, is found in the next chunk's text.
TEST_F(MarkerTest, EntriesSwitchedOnBetweenChunksAreFoundInTheNext) {
    keyword(0, "ABC", 0);
    rig.pipeline.ModeStepped(1);
    rig.options.LookWords = false;
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("ONE ABC TWO == THREE\r\n");
    rig.options.LookWords = true;
    rig.feed("FOUR ABC FIVE == SIX\r\n");
    rig.pipeline.ModeStepped(0);
    rig.feed("SEVEN == EIGHT\r\n");
    EXPECT_EQ(cyan(), std::vector<std::string>{"ABC"});
    EXPECT_EQ(rig.view.runsIn(kMagenta, true), std::vector<std::string>{"=="});
}

// Keyword ABC in each match mode, against texts around it.
TEST_F(MarkerTest, MatchModes) {
    struct Case {
        int mode;
        const char* text;
        std::vector<std::string> highlighted;
    };
    const Case cases[] = {
        {0, "XABCX ", {"ABC"}},  {1, "XABCX ", {}},        {2, "XABCX ", {}},   {1, "Q ABCD ", {"ABC"}},
        {1, "ABCD ", {"ABC"}},   {2, "Q ABC K", {"ABC "}}, {2, "Q ABCX K", {}}, {2, "Q ABC\r\nK", {"ABC\n"}},
        {0, "AABC ", {}},         // the second A is not tried again
        {2, "AB K", {}},          // the first word, a keyword's beginning, is no keyword
        {1, "ABCABC ", {"ABC"}},  // the second ABC does not begin a word
    };
    for (const Case& c : cases) {
        Rig r;
        r.useKeywords(KeywordSlots{KeywordSlot{"ABC", c.mode}});
        r.feed(c.text);
        EXPECT_EQ(r.view.runsIn(kCyan, true), c.highlighted) << c.mode << " " << c.text;
        // nothing is lost: the view holds every character, the line end as one LF
        std::string expected = std::string("\n") + c.text;
        if (const auto crlf = expected.find("\r\n"); crlf != std::string::npos) {
            expected.replace(crlf, 2, "\n");
        }
        EXPECT_EQ(r.view.text, expected) << c.text;
    }
}

TEST_F(MarkerTest, FixedMarkersDependOnTheMode) {
    struct Case {
        int currentMode;
        const char* text;
        Colour colour;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {1, "A CQ B", kRed, {"CQ"}},     {0, "A CQ B", kRed, {"CQ"}},
        {1, "A VVV B", kRed, {"VVV"}},   {0, "A VVV B", kMagenta, {"VVV"}},  // the Morse marker comes first in mode 0
        {0, "A == B", kMagenta, {"=="}}, {1, "A == B", kMagenta, {}},
        {0, "A = = B", kBlue, {"= ="}},  {3, "A ZZZZ B", kBlue, {"ZZZZ"}},
    };
    for (const Case& c : cases) {
        Rig r;
        r.pipeline.ModeStepped(c.currentMode);
        r.pipeline.renderer().BuildMarkers();
        r.feed(c.text);
        EXPECT_EQ(r.view.runsIn(c.colour, true), c.runs) << c.text << " mode " << c.currentMode;
        EXPECT_EQ(r.view.text, std::string("\n") + c.text);
    }
}

TEST_F(MarkerTest, AutoCwLinStartsANewLineAfterAMorseMarker) {
    rig.pipeline.ModeStepped(0);
    rig.options.AutoCwLin = true;
    rig.pipeline.renderer().BuildMarkers();
    rig.feed("AB == CD");
    EXPECT_EQ(rig.view.text, "\nAB ==\n CD");
    rig.pipeline.ModeStepped(1);
    rig.feed(" CQ EF");
    EXPECT_EQ(rig.view.text, "\nAB ==\n CD CQ EF");
}

// Held characters do not hold up the rest of the chunk, and the end of a message is written when it arrives.
TEST_F(MarkerTest, EverythingReceivedIsRenderedBeforeProcessReturns) {
    keyword(0, "WXYZ", 0);
    rig.pipeline.renderer().BuildMarkers();
    std::string chunk;
    for (int i = 0; i < 200; ++i) {
        chunk += "CQ WX Z ZZ WXYZ NN\r\n";
    }
    chunk += "NNNN\r\nEND";
    rig.feed(chunk);
    EXPECT_EQ(rig.pipeline.renderer().HeldChars(), 0u);
    EXPECT_EQ(rig.view.runsIn(kRed, true).size(), 200u);
    EXPECT_EQ(cyan().size(), 200u);
    EXPECT_NE(rig.view.text.find("END MSG 0001"), std::string::npos);
    const std::string log = rig.logText();
    EXPECT_EQ(log.substr(log.size() - 5), "\r\nEND");
}

TEST(Render, BannersSayTheReportedModeInTheLogThenTheViewAndStopStartsAfresh) {
    Rig rig;
    rig.options.TimeStamp = {true, true};
    const std::string before = "\n14:05:32 12/12/26 ===================== START (Unknown Unk)\n";
    rig.pipeline.WriteBanner(true);
    EXPECT_EQ(rig.view.text, before) << "before any frame, the panels' first texts";
    FrameFields f;
    f.MOD = "SITOR-B";
    f.SPD = "100";
    rig.feed(Frame(Envelope::Soh, f) + "TEXT");
    rig.feed("");
    rig.view.text.clear();
    rig.view.runs.clear();
    rig.pipeline.WriteBanner(false);
    const std::string stop = "14:05:32 12/12/26 ===================== STOP  (SITOR-B 100)";
    EXPECT_EQ(rig.view.text, "\n" + stop + "\n");
    EXPECT_EQ(rig.view.runsIn(kMagenta, false), std::vector<std::string>{"\n" + stop + "\n"});
    EXPECT_EQ(rig.view.colour(), kYellow) << "what follows is written in the text's colour";
    EXPECT_FALSE(rig.view.bold());
    const std::string log = rig.logText();
    EXPECT_EQ(log.substr(log.size() - stop.size() - 4), "\r\n" + stop + "\r\n");
    // After STOP the renderer starts afresh: the next text starts a line of its own with its stamp.
    rig.feed("MORE");
    EXPECT_EQ(rig.view.text, "\n" + stop + "\n\n" + kStamp + "MORE");
}

}  // namespace
}  // namespace q7400::test
