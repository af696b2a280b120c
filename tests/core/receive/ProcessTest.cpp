// The stream processor: conversion of received bytes, line ends, status frame collection and release, the
// "Text" panel, the SYNOP feed and printing.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/receive/Rig.h"
#include "core/window/WindowTitle.h"
#include "support/FrameBuilder.h"

namespace q7400::test {
namespace {

TEST(ConvertChar, DisplayFormsOfBytes) {
    struct Case {
        unsigned char byte;
        bool beeps;
        std::string display;
        int beepCount;
    };
    const Case cases[] = {
        {7, false, "<7>", 0}, {7, true, "", 1},        {27, false, "<27>", 0},  {1, false, "<1>", 0},
        {9, false, "<9>", 0}, {31, false, "<31>", 0},  {10, false, "\n", 0},    {'A', false, "A", 0},
        {32, false, " ", 0},  {200, false, "\xc8", 0}, {255, false, "\xff", 0},
    };
    for (const Case& c : cases) {
        Rig rig(false);
        rig.options.MesgBeeps = c.beeps;
        EXPECT_EQ(rig.pipeline.ConvertChar(c.byte), c.display) << int{c.byte};
        EXPECT_EQ(rig.shell.beeps, c.beepCount) << int{c.byte};
    }
}

// Line ends as the view and the log show them (after a reset the first character starts a line).
TEST(Process, LineEndsAreNormalised) {
    struct Case {
        std::string in;
        std::string view;
    };
    const Case cases[] = {
        {"AB\r\nCD", "\nAB\nCD"},        // CR LF: one line end
        {"AB\r\r\nCD", "\nAB\nCD"},      // CR CR LF: one line end, out with C
        {"AB\r\r\n\nCD", "\nAB\n\nCD"},  // CR CR LF LF: an empty line between
        {"AB\rCD", "\nABCD"},            // a lone CR vanishes
        {"AB\r\r\rCD", "\nAB\nCD"},      // a third CR comes out as one
        {"A\nB", "\nAB"},                // a bare LF is removed by the renderer
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.feed(c.in);
        EXPECT_EQ(rig.view.text, c.view) << c.in;
        std::string log = c.view;
        for (std::size_t p = 0; (p = log.find('\n', p)) != std::string::npos; p += 2) {
            log.replace(p, 1, "\r\n");
        }
        EXPECT_EQ(rig.logText(), log) << c.in;
    }
}

TEST(Process, ZeroBytesNeverReachAnyOutput) {
    Rig rig;
    rig.options.AutoSynop = true;
    rig.feed(std::string(5, '\0'));
    EXPECT_EQ(rig.view.text, "");
    EXPECT_EQ(rig.logText(), "");
    EXPECT_TRUE(rig.synop.fed.empty());
    // Interleaved zeros (16-bit code units, low byte first) give back the characters.
    rig.feed(std::string("H\0I\0\x07\0", 6));
    EXPECT_EQ(rig.view.text, "\nHI<7>");
    EXPECT_EQ(rig.panels.text(Bar::Main, "Text"), "HI\x07");
}

// What one chunk logs reaches the file in one write before Process returns.
TEST(Process, OneLogWritePerChunk) {
    Rig rig;
    rig.options.TimeStamp = {true, true};
    rig.options.MesgBlocs = {1, 1};
    rig.pipeline.renderer().BuildMarkers();
    int writes = 0;
    rig.log.SetWriteFunction([&writes](int fd, const char* d, std::size_t n) {
        ++writes;
        return static_cast<long>(::write(fd, d, n));
    });
    rig.feed("ZCZC A1\r\nCQ CQ LINE\r\nNNNN\r\nMORE");
    EXPECT_EQ(writes, 1);
    const std::string log = rig.logText();
    EXPECT_NE(log.find("NEW MSG 0001"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 4), "MORE");
    rig.feed("\x01");  // nothing to log: no write
    EXPECT_EQ(writes, 1);
}

TEST(Process, TextPanelKeepsTheRawTailAsWideAsThePanel) {
    Rig rig;
    rig.panels.width = 5;
    rig.feed("ABC");
    EXPECT_EQ(rig.panels.text(Bar::Main, "Text"), "ABC");
    rig.feed("DE\r\nFG");
    EXPECT_EQ(rig.panels.text(Bar::Main, "Text"), "E\r\nFG");
    rig.feed("HIJKLMNOP");
    EXPECT_EQ(rig.panels.text(Bar::Main, "Text"), "LMNOP");
}

TEST(Process, BaudotTextGoesToTheSynopComponentAndTheScreen) {
    Rig rig;
    rig.panels.width = 10;
    rig.feed("XY");
    rig.pipeline.ModeStepped(1);
    rig.options.AutoSynop = true;
    rig.feed("AAXX 12\x05");
    EXPECT_EQ(rig.synop.fed, "AAXX 12\x05");
    EXPECT_EQ(rig.view.text, "\nXYAAXX 12<5>");
    EXPECT_EQ(rig.panels.text(Bar::Main, "Text"), "XY");  // unchanged after a feed
    rig.pipeline.ModeStepped(2);
    rig.feed("Q");
    EXPECT_EQ(rig.synop.fed, "AAXX 12\x05");
}

TEST(Process, ThePrinterIsHandedTheDisplayTextWhetherPrintingIsOnOrNot) {
    // The printer follows the lines itself (where they begin matters once printing is switched on).
    Rig rig;
    rig.feed("ONE\r\nT\aWO");
    rig.feed("\r\n");
    EXPECT_EQ(rig.printer.received, "ONE\rT<7>WO\r");
}

TEST(Caption, TitleNamesTheChosenVersionAndAutomaticStatusAndKeepsTheOpenLog) {
    struct Case {
        int promVers;
        bool autoStatus;
        const char* title;
    };
    const Case cases[] = {
        {0, false, "Q7400 V5 Terminal 1.4.3"},
        {1, false, "Q7400 V7 Terminal 1.4.3"},
        {2, true, "Q7400 V7.5-AS Terminal 1.4.3"},
        {9, false, "Q7400 V Terminal 1.4.3"},
    };
    for (const Case& c : cases) {
        FakeShell shell;
        WindowTitle title(shell);
        title.showLog("Data/Q7400-261212-1405.log");
        title.SetPromVers(c.promVers);
        if (c.autoStatus) {
            title.automaticStatusSeen();
        }
        EXPECT_EQ(title.applicationTitle(), c.title);
        EXPECT_EQ(shell.caption, std::string(c.title) + " - Data/Q7400-261212-1405.log");
        title.showLog("");
        EXPECT_EQ(shell.caption, c.title);
    }
}

class FrameTest : public ::testing::Test {
protected:
    Rig rig;
};

TEST_F(FrameTest, AutomaticFrameSplitOverChunksIsDecodedAndTheTextAroundItSurvives) {
    FrameFields f;
    f.MOD = "  ARQ-E3  ";
    f.DIV = "   ";
    f.SPD = " 96 ";
    const std::string frame = Frame(Envelope::Soh, f);
    rig.feed("BEFORE " + frame.substr(0, 50));
    EXPECT_TRUE(rig.collecting());
    EXPECT_TRUE(rig.pipeline.AutomaticStatus());
    // The caption is rebuilt with the automatic-status mark and still names the open log.
    EXPECT_EQ(rig.shell.caption, "Q7400 V7-AS Terminal 1.4.3 - rx.log");
    EXPECT_EQ(rig.view.text, "\nBEFORE ");
    rig.feed(frame.substr(50, 100));
    EXPECT_EQ(rig.view.text, "\nBEFORE ");  // still collecting
    rig.feed(frame.substr(150) + "AFTER\x05");
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.pipeline.frames().Collection(), "");
    // the tail is received text like any other: converted
    EXPECT_EQ(rig.view.text, "\nBEFORE AFTER<5>");
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "ARQ-E3");
    EXPECT_EQ(rig.panels.text(Bar::Device0, "DIV"), "");
    EXPECT_EQ(rig.panels.text(Bar::Device1, "SPD"), "96");
    EXPECT_EQ(rig.panels.text(Bar::Device1, "PRN"), "PRN=00000000");
    EXPECT_EQ(rig.panels.text(Bar::Device0, "MKF"), "MK=2125");
    EXPECT_EQ(rig.panels.text(Bar::Device1, "SPF"), "SP=1700");
    EXPECT_EQ(rig.pipeline.renderer().CurrentMode(), 15);
    // The link is told: it shows CONNECTED, enables the memory buttons and steps on from the mode found.
    ASSERT_EQ(rig.link.frames.size(), 1u);
    EXPECT_EQ(rig.link.frames[0].mode, 15);
    EXPECT_EQ(rig.link.frames[0], rig.pipeline.Status());
    EXPECT_FALSE(rig.shell.busy);
    EXPECT_TRUE(rig.panels.enabled[0] && rig.panels.enabled[1] && rig.panels.visible[0] && rig.panels.visible[1]);
    EXPECT_TRUE(rig.shell.boxes.empty());
    // A second frame: decoded and told too.
    rig.feed(Frame(Envelope::Soh));
    rig.feed("Z");
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_EQ(rig.pipeline.renderer().CurrentMode(), 1);
    EXPECT_EQ(rig.link.frames.size(), 2u);
    EXPECT_EQ(rig.view.text, "\nBEFORE AFTER<5>Z");
}

TEST_F(FrameTest, AFrameThatArrivesWholeWaitsForTheNextChunk) {
    rig.feed("A" + Frame(Envelope::Soh) + "B");
    EXPECT_TRUE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\nA");
    rig.feed("");
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\nAB");
}

TEST_F(FrameTest, ModeLookupFindsThePanelTextInsideTheTableNames) {
    struct Case {
        std::string mod;
        int expected;
    };
    const Case cases[] = {{"ARQ-E3", 15}, {"SYNC", 19}, {"", 0}, {"ASCII", 2}, {"FAX", 25}, {"NO-SUCH-MD", 7}};
    for (const Case& c : cases) {
        rig.pipeline.ModeStepped(7);
        FrameFields f;
        f.MOD = c.mod;
        rig.pipeline.ExpectAnswer();
        rig.feed(Frame(Envelope::Short, f));
        EXPECT_EQ(rig.pipeline.renderer().CurrentMode(), c.expected) << c.mod;
        EXPECT_EQ(rig.link.frames.back().mode.has_value(), c.mod != "NO-SUCH-MD") << c.mod;
    }
}

// Envelope forms against PromVers: the warning names the other version, the frame is decoded all the same.
TEST_F(FrameTest, VersionCheckWarnsForEveryFrameWhoseFormContradictsTheSetting) {
    struct Case {
        Envelope env;
        int promVers;
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {Envelope::Soh, 0, "This seems to be a version 7 decoder"},
        {Envelope::Soh, 1, nullptr},
        {Envelope::Soh, 2, nullptr},
        {Envelope::Long, 1, "This seems to be a version 5 decoder"},
        {Envelope::Long, 0, nullptr},
        {Envelope::Short, 0, "This seems to be a version 7 decoder"},
        {Envelope::Short, 2, nullptr},
    };
    for (const Case& c : cases) {
        Rig r(false, c.promVers);
        FrameFields f;
        f.MOD = "PACTOR";
        if (c.env == Envelope::Soh) {
            r.feed(Frame(c.env, f));
            r.feed("");
        } else {
            r.pipeline.ExpectAnswer();
            r.feed(Frame(c.env, f) + "T");
        }
        EXPECT_EQ(r.pipeline.renderer().CurrentMode(), 4);
        if (c.warning) {
            ASSERT_EQ(r.shell.boxes.size(), 1u);
            EXPECT_EQ(r.shell.boxes[0].text, c.warning);
            EXPECT_EQ(r.shell.boxes[0].title, "PROM Version");
            EXPECT_EQ(r.shell.boxes[0].icon, MsgIcon::Exclamation);
        } else {
            EXPECT_TRUE(r.shell.boxes.empty());
        }
        EXPECT_EQ(r.options.PromVers, c.promVers);
    }
}

TEST_F(FrameTest, PrefixFormsAreTestedInOrderAndLengthsFollowThem) {
    const std::string body = FrameBody();
    struct Case {
        std::string buffer;
        int promVers;
        FrameForm form;
        int prefix;
        int trailer;
        std::ptrdiff_t r;
    };
    const std::string v5 = "        \r\n";
    const std::string v7 = "     ";
    const Case cases[] = {
        {"\x01" + body + "\r\n", 0, FrameForm::AutomaticStatus, 1, 2, 1},
        {"h\r\n\r\n" + body + v7, 1, FrameForm::AnswerShort, 4, 5, 5},
        // Three CR LF pairs fit both forms: the trailer decides, whatever the chosen version.
        {"\r\n\r\n\r\n" + body + v5, 1, FrameForm::AnswerLong, 6, 10, 6},
        {"xx\r\n\r\n\r\n" + body + v5, 2, FrameForm::AnswerLong, 6, 10, 8},
        {"xx\r\n\r\n\r\n" + body + v7 + "N", 0, FrameForm::AnswerShort, 4, 5, 8},
        // ... and a trailer of neither form leaves it to the chosen version.
        {"xx\r\n\r\n\r\n" + body + std::string(10, '\n'), 0, FrameForm::AnswerLong, 6, 10, 8},
        {"xx\r\n\r\n\r\n" + body + std::string(5, '\n'), 1, FrameForm::AnswerShort, 4, 5, 8},
        // Two pairs after text (an answer sent in the middle of a line): the short form.
        {"abc\r\n\r\n" + body + v7, 0, FrameForm::AnswerShort, 4, 5, 7},
        {"abc\r\n\r\n" + body + v7, 1, FrameForm::AnswerShort, 4, 5, 7},
        // No answer prefix: lengths from PromVers.
        {"abc\r\n" + body + std::string(10, '\n'), 0, FrameForm::None, 6, 10, 5},
        {"abc\r\n" + body + std::string(2, '\n'), 1, FrameForm::None, 1, 2, 5},
    };
    for (const Case& c : cases) {
        FrameLocation loc = FindStatusFrame(c.buffer, c.promVers);
        EXPECT_EQ(loc.form, c.form);
        EXPECT_EQ(loc.prefixLength, c.prefix);
        EXPECT_EQ(loc.trailerLength, c.trailer);
        EXPECT_EQ(loc.r, c.r);
        // one character short of the trailer: not complete yet
        EXPECT_EQ(FindStatusFrame(std::string_view(c.buffer).substr(0, c.buffer.size() - 1), c.promVers).r, -1);
    }
    // While what has come of the trailer fits both, the frame waits for more; settled, the whole V7 trailer wins.
    const std::string pending = "xx\r\n\r\n\r\n" + body + v7 + "  ";
    for (int promVers : {0, 1}) {
        EXPECT_EQ(FindStatusFrame(pending, promVers).r, -1);
        const FrameLocation settled = FindStatusFrame(pending, promVers, true);
        EXPECT_EQ(settled.form, FrameForm::AnswerShort);
        EXPECT_EQ(settled.r, 8);
    }
}

// An answer to a status request that follows a line end of the text: the text's CR LF and the answer's two
// pairs look like a V5 prefix. Every chunking gives the same view and log; nothing of the text is lost, and
// only a real disagreement with the chosen version warns.
TEST(FrameAfterLineEnd, TheTrailerTellsTheAnswersFormAndTheTextSurvives) {
    const std::string body = FrameBody();
    const std::string v7Answer = "\r\n\r\n" + body + "     ";
    const std::string v5Answer = "\r\n\r\n\r\n" + body + "        \r\n";
    struct Case {
        const char* what;
        int promVers;
        std::string stream;
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {"V7 answer after a line end, V7 chosen", 1, "IN FLIGHT\r\n" + v7Answer + "NEXT12345\r\n", nullptr},
        {"V7 answer after a line end, V5 chosen", 0, "IN FLIGHT\r\n" + v7Answer + "NEXT12345\r\n",
         "This seems to be a version 7 decoder"},
        {"V5 answer after a line end, V7 chosen", 1, "IN FLIGHT\r\n" + v5Answer + "NEXT12345\r\n",
         "This seems to be a version 5 decoder"},
        {"V5 answer after a line end, V5 chosen", 0, "IN FLIGHT\r\n" + v5Answer + "NEXT12345\r\n", nullptr},
        {"V7 answer in the middle of a line, V7 chosen", 2, "IN FLIGHT" + v7Answer + "\r\nNEXT12345\r\n", nullptr},
        {"V7 answer in the middle of a line, V5 chosen", 0, "IN FLIGHT" + v7Answer + "\r\nNEXT12345\r\n",
         "This seems to be a version 7 decoder"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{7}}) {
            Rig rig(true, c.promVers);
            rig.pipeline.ExpectAnswer();  // the request went out while "IN FLIGHT" was on its way
            for (std::size_t at = 0; at < c.stream.size(); at += piece) {
                rig.feed(std::string_view(c.stream).substr(at, piece));
            }
            rig.feed("Z");
            EXPECT_FALSE(rig.collecting()) << c.what << " / " << piece;
            EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT") << c.what;
            EXPECT_EQ(rig.logText(), "\r\nIN FLIGHT\r\nNEXT12345\r\nZ") << c.what << " / " << piece;
            EXPECT_EQ(rig.view.text, "\nIN FLIGHT\nNEXT12345\nZ") << c.what << " / " << piece;
            if (c.warning) {
                ASSERT_EQ(rig.shell.boxes.size(), 1u) << c.what;
                EXPECT_EQ(rig.shell.boxes[0].text, c.warning) << c.what;
            } else {
                EXPECT_TRUE(rig.shell.boxes.empty()) << c.what << " / " << piece;
            }
        }
    }
}

TEST_F(FrameTest, AnchorChecksRejectMisplacedFields) {
    std::string good = "\x01" + FrameBody() + "\r\n";
    ASSERT_EQ(FindStatusFrame(good, 1).r, 1);
    struct Case {
        std::size_t index;  // 0-based in good
        char c;
    };
    // body position k is buffer index k (SOH at index 0)
    const Case cases[] = {{6, 'X'}, {140, '/'}, {150, 'x'}, {153, ':'}, {156, 'x'}};
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.index] = c.c;
        EXPECT_EQ(FindStatusFrame(bad, 1).r, -1) << c.index;
        EXPECT_FALSE(FindStatusFrame(bad, 1).anchored) << c.index;
    }
    std::string inp = good;
    inp[6] = 'I';
    EXPECT_EQ(FindStatusFrame(inp, 1).r, 1);
    // "PRN=" at position 116 or less has no room for the body's start: not complete
    EXPECT_EQ(FindStatusFrame(good.substr(1), 1).r, -1);
}

// A frame that never completes must not swallow text: two seconds after its collection began (or past the byte
// bound) it is released, shown and logged, converted once.
TEST_F(FrameTest, BrokenFrameIsReleasedAsTextInTimeOrPastTheBound) {
    rig.options.MesgBeeps = true;
    rig.feed(
        "A\x01"
        "BROKEN\x07\x05");
    EXPECT_TRUE(rig.collecting());
    rig.clock.ms = FrameStream::kFrameTimeoutMs - 1;
    rig.feed("Q");
    rig.pipeline.FrameTick();
    EXPECT_TRUE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\nA");
    rig.clock.ms = FrameStream::kFrameTimeoutMs;
    rig.feed("R");
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.pipeline.frames().Collection(), "");
    EXPECT_EQ(rig.view.text, "\nA<1>BROKEN<5>QR");
    EXPECT_EQ(rig.logText(), "\r\nA<1>BROKEN<5>QR");
    EXPECT_EQ(rig.shell.beeps, 1);

    // Past the byte bound it goes at once.
    Rig bound(false);
    bound.pipeline.ExpectAnswer();
    const std::string filler(FrameStream::kMaxFrameCollection, 'Q');
    bound.feed(filler);
    EXPECT_TRUE(bound.collecting());
    bound.feed("Z");
    EXPECT_FALSE(bound.collecting());
    EXPECT_EQ(bound.view.text, "\n" + filler + "Z");
}

// A collection released at its bound shows and logs exactly what the same text shows unheld: markers,
// keywords, control characters and line ends that fall across the pieces it is released in included.
TEST(FrameCollection, ReleasedAtTheBoundItIsShownAndLoggedAsTheSameTextUnheld) {
    std::string text;
    for (int i = 0; text.size() <= FrameStream::kMaxFrameCollection; ++i) {
        text += "ZCZC LINE " + std::to_string(i) + " GALE\x05 WARNING\a" +
                std::string(static_cast<std::size_t>(i % 7), 'X') + (i % 3 == 0 ? "\r\r\n" : "\r\n") +
                (i % 11 == 0 ? "NNNN\r\n" : "");
    }
    auto run = [&](bool held) {
        auto rig = std::make_unique<Rig>();
        rig->options.TimeStamp = {true, true};
        rig->options.MesgBlocs = {1, 1};
        rig->useKeywords(KeywordSlots{KeywordSlot{"GALE", 0}});
        if (held) {
            rig->pipeline.ExpectAnswer();
        }
        for (std::size_t at = 0; at < text.size(); at += 4096) {
            rig->feed(std::string_view(text).substr(at, 4096));
        }
        EXPECT_FALSE(rig->collecting());
        return rig;
    };
    const auto unheld = run(false);
    const auto held = run(true);
    EXPECT_EQ(held->view.text, unheld->view.text);
    EXPECT_EQ(held->logText(), unheld->logText());
    EXPECT_EQ(held->pipeline.renderer().MessageCount(), unheld->pipeline.renderer().MessageCount());
    EXPECT_GT(unheld->pipeline.renderer().MessageCount(), 100);
    EXPECT_EQ(held->shell.beeps, unheld->shell.beeps);
}

// A lost answer: the text held for it comes out two seconds after the collection began, even when nothing
// more arrives (the once-a-second tick settles it).
TEST_F(FrameTest, TextHeldForALostAnswerComesOutWithTheTickAfterTwoSeconds) {
    rig.pipeline.ExpectAnswer();  // a status request waits
    rig.pipeline.FrameTick();
    rig.clock.ms = 5000;  // a silence before anything arrives does not count
    rig.feed("NO ANSWER\r\n");
    rig.clock.ms = 6000;
    rig.pipeline.FrameTick();
    EXPECT_EQ(rig.view.text, "");
    rig.clock.ms = 7000;
    rig.pipeline.FrameTick();
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\nNO ANSWER");
    EXPECT_EQ(rig.logText(), "\r\nNO ANSWER");
    rig.feed("NEXT");
    EXPECT_EQ(rig.view.text, "\nNO ANSWER\nNEXT");
}

// Under a flood the answer comes behind whatever was already on its way: far more than 4 KiB.
TEST_F(FrameTest, AnAnswerBehindABacklogIsFoundAndTheBacklogShown) {
    rig.pipeline.ExpectAnswer();
    std::string backlog;
    for (int i = 0; i < 1000; ++i) {
        backlog += "BACKLOG LINE " + std::to_string(i) + " OF THE FLOOD\r\n";
    }
    ASSERT_GT(backlog.size(), 4 * 4096u);
    const std::string stream = backlog + Frame(Envelope::Short) + "AFTER\r\n";
    for (std::size_t at = 0; at < stream.size(); at += 4096) {
        rig.clock.ms += 100;
        rig.feed(std::string_view(stream).substr(at, 4096));
    }
    rig.feed("Z");
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_EQ(rig.link.frames.size(), 1u);
    std::string shown = backlog + "AFTER\r\nZ";
    RemoveChar(shown, '\n');
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    EXPECT_EQ(rig.view.text, "\n" + shown);
}

// The collection is searched a chunk at a time: the answer is also found when a chunk ends just before, inside
// or just after its "PRN=".
TEST(FrameBehindBacklog, FoundWhenAChunkEndsAtItsAnchor) {
    std::string backlog;
    for (int i = 0; i < 1000; ++i) {
        backlog += "BACKLOG LINE " + std::to_string(i) + " OF THE FLOOD\r\n";
    }
    const std::string stream = backlog + Frame(Envelope::Short) + "AFTER\r\n";
    const std::size_t prn = stream.find("PRN=");
    std::string shown = backlog + "AFTER\r\nZ";
    RemoveChar(shown, '\n');
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    for (std::size_t cut = prn; cut <= prn + 4; ++cut) {
        SCOPED_TRACE(cut);
        Rig rig;
        rig.pipeline.ExpectAnswer();
        // 4 KiB chunks up to the cut, then on from it.
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t end = std::min({at + 4096, at < cut ? cut : stream.size(), stream.size()});
            rig.clock.ms += 100;
            rig.feed(std::string_view(stream).substr(at, end - at));
            at = end;
        }
        rig.feed("Z");
        EXPECT_FALSE(rig.collecting());
        EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT");
        EXPECT_EQ(rig.link.frames.size(), 1u);
        EXPECT_EQ(rig.view.text, "\n" + shown);
    }
}

// An answer whose trailer leaves the form open (it fits both so far) and then nothing more: when the time is
// up the answer is taken with the trailer that has come whole.
TEST_F(FrameTest, AnAnswerWaitingForItsTrailerIsSettledInTime) {
    rig.pipeline.ExpectAnswer();
    rig.feed("IN FLIGHT\r\n" + Frame(Envelope::Short));
    EXPECT_TRUE(rig.collecting());
    rig.clock.ms = FrameStream::kFrameTimeoutMs;
    rig.pipeline.FrameTick();
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_TRUE(rig.shell.boxes.empty());
    rig.feed("NEXT");
    EXPECT_EQ(rig.view.text, "\nIN FLIGHT\nNEXT");
}

// The "PROM Version" warning does not hold reception: text goes on reaching the view and the log while it
// stands, and the frames that follow add no second box until it has been closed.
TEST_F(FrameTest, VersionWarningStandsWhileTextFlowsOneAtATime) {
    Rig v5(true, 0);
    v5.feed(Frame(Envelope::Soh));
    v5.feed("FIRST\r\n");
    ASSERT_EQ(v5.shell.boxes.size(), 1u);
    EXPECT_EQ(v5.shell.boxes[0].title, "PROM Version");
    EXPECT_EQ(v5.shell.notices.size(), 1u);  // standing, not waited for
    for (int i = 0; i < 3; ++i) {
        v5.feed("LINE " + std::to_string(i) + "\r\n" + Frame(Envelope::Soh));
        v5.feed("");
    }
    EXPECT_EQ(v5.shell.boxes.size(), 1u);
    EXPECT_EQ(v5.view.text, "\nFIRST\nLINE 0\nLINE 1\nLINE 2");  // the last line end waits for what follows
    EXPECT_EQ(v5.logText(), "\r\nFIRST\r\nLINE 0\r\nLINE 1\r\nLINE 2");
    EXPECT_EQ(v5.pipeline.renderer().CurrentMode(), 1);  // each frame decoded all the same
    v5.shell.closeNotices();
    v5.feed(Frame(Envelope::Soh));
    v5.feed("");
    EXPECT_EQ(v5.shell.boxes.size(), 2u);
}

TEST_F(FrameTest, ReleaseStopsAtALaterFrameStartWhichIsThenCollected) {
    // The first "PRN=" sits too near the start, so this collection can never complete.
    rig.feed(
        "\x01"
        "junk PRN=");
    rig.clock.ms = FrameStream::kFrameTimeoutMs;
    rig.feed("QQ" + Frame(Envelope::Soh) + "TAIL");
    EXPECT_TRUE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\n<1>junk PRN=QQ");
    rig.feed("");
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "BAUDOT");
    EXPECT_EQ(rig.view.text, "\n<1>junk PRN=QQTAIL");
}

// Released text passes the conversion once: one beep for its BEL, and a line end held at its end (CR CR LF)
// comes out once, with the next character.
TEST_F(FrameTest, ReleasedTextIsConvertedOnce) {
    rig.options.MesgBeeps = true;
    rig.pipeline.ExpectAnswer();
    rig.feed("RING\x07\r\r\n");
    rig.pipeline.AbandonFrame();
    rig.feed("NEXT");
    EXPECT_EQ(rig.shell.beeps, 1);
    EXPECT_EQ(rig.view.text, "\nRING\nNEXT");
    EXPECT_EQ(rig.logText(), "\r\nRING\r\nNEXT");
}

TEST_F(FrameTest, AbandonedCollectionIsReleased) {
    rig.pipeline.ExpectAnswer();  // a status request waits
    rig.feed("NO ANSWER\r\nYET");
    EXPECT_EQ(rig.view.text, "");
    rig.pipeline.AbandonFrame();  // port closed
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.view.text, "\nNO ANSWER\nYET");
    EXPECT_EQ(rig.logText(), "\r\nNO ANSWER\r\nYET");
    // An automatic frame's collection abandoned: its text comes out before the next chunk's.
    rig.feed(
        "\x01"
        "PART");
    rig.pipeline.AbandonFrame();
    rig.feed("NEXT");
    EXPECT_EQ(rig.view.text, "\nNO ANSWER\nYET<1>PARTNEXT");
}

TEST_F(FrameTest, PrnTooNearTheStartIsNotCompleteYet) {
    rig.pipeline.ExpectAnswer();
    rig.feed("PRN=       /     :" + std::string(300, 'x'));
    EXPECT_TRUE(rig.collecting());
    EXPECT_TRUE(rig.link.frames.empty());
}

}  // namespace
}  // namespace q7400::test
