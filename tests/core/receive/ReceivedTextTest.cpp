// Received text reaches the log whole and in order, whatever happens beside it: a pause of the display, a status
// answer in the middle of the text, two requests waiting at once, a silence. Each case is held against the same
// text received without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/receive/Rig.h"
#include "support/FrameBuilder.h"

namespace q7400 {
namespace {

using test::Envelope;
using test::Frame;
using test::FrameFields;
using test::Rig;

// Decorated text as a station receives it: a message with a BEL before its ZCZC, CR CR LF line ends, a
// keyword, a SYNOP report.
const std::string kTraffic =
    "NNNN\r\r\n\aZCZC 552\r\r\nSMDL05 EDZW 171200\r\r\nAAXX 17121\r\r\n10384 11562 GALE 10191\r\r\n"
    "55063=\r\r\nNNNN\r\r\nCQ CQ DE\r\n";

struct Options {
    const char* name;
    bool mesgBeeps;
    int separators;
};
const Options kOptionSets[] = {
    {"separators at a line start, BEL beeps", true, 1},
    {"separators anywhere, BEL shown", false, 2},
};

void Configure(Rig& rig, const Options& o) {
    rig.options.MesgBeeps = o.mesgBeeps;
    rig.options.MesgBlocs = {o.separators, o.separators};
    rig.options.TimeStamp = {true, true};
    rig.useKeywords(KeywordSlots{KeywordSlot{"GALE", kModePattern}});
}

// ------------------------------------------------------------------------------------------- the pause

TEST(Pause, TheLogGoesOnWhilePausedAndTheViewCatchesUpAtOnceOnResume) {
    Rig paused;
    Rig running;
    for (Rig* r : {&paused, &running}) {
        Configure(*r, kOptionSets[0]);
    }
    const std::size_t half = kTraffic.size() / 2;
    for (Rig* r : {&paused, &running}) {
        r->feed(kTraffic.substr(0, 40));
    }
    const std::string shown = paused.view.styled();
    paused.held.pause();
    for (Rig* r : {&paused, &running}) {
        r->feed(kTraffic.substr(40, half - 40));
        r->feed(kTraffic.substr(half));
    }
    // The view stands still for the operator; the log has everything, as received.
    EXPECT_EQ(paused.view.styled(), shown);
    EXPECT_EQ(paused.logText(), running.logText());
    EXPECT_NE(paused.logText().find("55063="), std::string::npos);
    EXPECT_EQ(paused.printer.received, running.printer.received);
    // Resumed, the view shows at once what came meanwhile, in its colours; nothing more needs to arrive.
    paused.held.resume();
    EXPECT_EQ(paused.view.styled(), running.view.styled());
    for (Rig* r : {&paused, &running}) {
        r->feed("NEXT");
    }
    EXPECT_EQ(paused.view.styled(), running.view.styled());
    EXPECT_EQ(paused.logText(), running.logText());
}

TEST(Pause, TheViewEmptiedDuringAPauseIsEmptiedOnResumeAndShowsWhatCameAfter) {
    Rig paused;
    Rig running;
    const std::string line = std::string(70, 'x') + "\r\n";
    for (Rig* r : {&paused, &running}) {
        r->feed("FIRST\r\n");
    }
    paused.held.pause();
    // Emptied while paused (a fresh start of the window), the view keeps what the operator reads until the
    // pause ends; what was given before the emptying is dropped, what came after it waits.
    for (Rig* r : {&paused, &running}) {
        r->feed(line);
        r->held.clear();
        r->feed("AFTER\r\n" + line);
    }
    EXPECT_EQ(paused.view.clears, 0);
    EXPECT_EQ(paused.view.text, "\nFIRST");
    paused.held.resume();
    EXPECT_EQ(paused.view.clears, 1);
    EXPECT_EQ(paused.view.text, running.view.text);
    EXPECT_EQ(paused.logText(), running.logText());
}

TEST(Pause, WhatWaitsFollowsTheViewsLineLimit) {
    test::FakeView view;
    HeldView held(view);
    held.setMaxLines(100);
    held.pause();
    for (int i = 1; i <= 1000; ++i) {
        held.append("L" + std::to_string(i) + "\n", kYellow, false);
    }
    held.resume();
    // The newest lines of the pause, no more than the view keeps, after the line that says how much was left out
    // (two line ends of its own).
    const std::size_t lines = static_cast<std::size_t>(std::count(view.text.begin(), view.text.end(), '\n'));
    EXPECT_LE(lines, 100U + 2U);
    EXPECT_EQ(view.text.rfind("L1000\n"), view.text.size() - 6);
    EXPECT_NE(view.text.find("left out of the view"), std::string::npos);
}

TEST(Pause, WhatWaitsIsBoundedAndTheViewSaysHowMuchWasLeftOut) {
    test::FakeView view;
    HeldView held(view, 4, 1000);  // four lines wait at most
    view.append("SHOWN", kYellow, false);
    held.pause();
    for (int i = 1; i <= 10; ++i) {
        held.appendKeepAttributes("\n");
        held.append("L" + std::to_string(i), kCyan, i % 2 == 0);
    }
    EXPECT_EQ(view.text, "SHOWN");
    EXPECT_LE(held.heldChars(), 15U);
    held.resume();
    // The oldest whole lines were left out; a line says how much, and the newest follow in their attributes.
    EXPECT_EQ(view.text,
              "SHOWN\n*** 16 characters received during the pause are left out of the view ***\nL6\nL7\nL8\nL9\nL10");
    EXPECT_EQ(view.runsIn(kMagenta, false).size(), 1U);
    EXPECT_EQ(view.runs.back().text, "L10");
    EXPECT_TRUE(view.runs.back().bold);
    EXPECT_EQ(view.runs.back().colour, kCyan);
    EXPECT_EQ(held.heldChars(), 0U);
    EXPECT_EQ(held.leftOut(), 0U);
}

// ------------------------------------------------------------------------- the text around an answer

class AnswerSurroundings : public ::testing::TestWithParam<Envelope> {};

// The answer lands anywhere in the text (a status request may go out at any moment): cut there, and fed in
// small pieces, the text reads exactly as it does without the answer, in the view and in the log.
TEST_P(AnswerSurroundings, TextAroundAnAnswerReadsAsIfTheAnswerWereNotThere) {
    const Envelope envelope = GetParam();
    const int promVers = envelope == Envelope::Long ? 0 : 1;
    const std::string answer = Frame(envelope);
    for (const Options& o : kOptionSets) {
        SCOPED_TRACE(o.name);
        Rig plain(true, promVers);
        Configure(plain, o);
        for (std::size_t at = 0; at < kTraffic.size(); at += 7) {
            plain.feed(kTraffic.substr(at, 7));
        }
        for (std::size_t cut = 0; cut <= kTraffic.size(); ++cut) {
            SCOPED_TRACE("answer after " + std::to_string(cut) + " characters");
            Rig rig(true, promVers);
            Configure(rig, o);
            rig.pipeline.ExpectAnswer();
            const std::string wire = kTraffic.substr(0, cut) + answer + kTraffic.substr(cut);
            for (std::size_t at = 0; at < wire.size(); at += 7) {
                rig.feed(wire.substr(at, 7));
            }
            // An answer at the very end waits for what follows its trailer, then is settled.
            rig.clock.ms += FrameStream::kFrameTimeoutMs;
            rig.pipeline.FrameTick();
            ASSERT_EQ(rig.link.frames.size(), 1u) << "the answer is decoded";
            ASSERT_EQ(rig.logText(), plain.logText());
            ASSERT_EQ(rig.view.styled(), plain.view.styled());
            ASSERT_TRUE(rig.shell.boxes.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, AnswerSurroundings, ::testing::Values(Envelope::Long, Envelope::Short),
                         [](const auto& info) { return info.param == Envelope::Long ? "V5" : "V7"; });

TEST(AnswerSurroundings, TheTextBeforeAnAutomaticFrameIsConvertedLikeAnyOther) {
    Rig rig;
    rig.feed("A\aB\r\r\n" + Frame(Envelope::Soh) + "C\x1b");
    rig.feed("");
    EXPECT_EQ(rig.view.text, "\nA<7>B\nC<27>");
    EXPECT_EQ(rig.logText(), "\r\nA<7>B\r\nC<27>");
}

// ----------------------------------------------------------------------------- two requests at once

TEST(TwoRequests, EachAnswerIsAwaitedAndNoneIsShownAsText) {
    // A memory recall's request and the once-a-minute request went out one after the other: both answers come,
    // the second with text before and after it.
    Rig rig(true, 0);
    rig.pipeline.ExpectAnswer();
    rig.pipeline.ExpectAnswer();
    FrameFields second;
    second.MOD = "SITOR-B";
    const std::string wire =
        "84725 333 10191\r\r\n55" + Frame(Envelope::Long) + "063=\r\r\n" + Frame(Envelope::Long, second) + "NEXT";
    for (std::size_t at = 0; at < wire.size(); at += 5) {
        rig.feed(wire.substr(at, 5));
    }
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.link.frames.size(), 2U);
    EXPECT_EQ(rig.panels.text(Bar::Device1, "MOD"), "SITOR-B");
    EXPECT_EQ(rig.logText(), "\r\n84725 333 10191\r\n55063=\r\nNEXT");
    EXPECT_EQ(rig.logText().find("PRN="), std::string::npos);
}

TEST(TwoRequests, ALostSecondAnswerReleasesTheTextInTime) {
    Rig rig;
    rig.pipeline.ExpectAnswer();
    rig.pipeline.ExpectAnswer();
    rig.feed("BEFORE " + Frame(Envelope::Short) + " AFTER");
    EXPECT_TRUE(rig.collecting());  // the second answer is awaited
    EXPECT_EQ(rig.logText(), "\r\nBEFORE ");
    rig.clock.ms += FrameStream::kFrameTimeoutMs;
    rig.pipeline.FrameTick();
    EXPECT_FALSE(rig.collecting());
    EXPECT_EQ(rig.logText(), "\r\nBEFORE  AFTER");
    // Nothing is awaited any more: the next text is shown at once.
    rig.feed("!");
    EXPECT_EQ(rig.logText(), "\r\nBEFORE  AFTER!");
}

// ----------------------------------------------------------------------------------------- a silence

TEST(Silence, TheLineThatEndsItComesBeforeTheTextInTheBannersColour) {
    Rig rig;
    rig.options.TimeStamp = {false, true};
    rig.useKeywords(KeywordSlots{KeywordSlot{"GALE", kModePattern}});
    rig.feed("GALE");  // the last thing written was a bold keyword
    rig.link.recovered = "Signal recovered after 12s";
    rig.feed("WIND");
    EXPECT_EQ(rig.view.text, "\nGALE\nSignal recovered after 12s\nWIND");
    EXPECT_EQ(rig.view.runsIn(kMagenta, false), std::vector<std::string>{"Signal recovered after 12s\n"});
    EXPECT_EQ(rig.logText(), "\r\n14:05:32 GALE\r\n14:05:32 **** Signal recovered after 12s\r\n14:05:32 WIND");
    // A status frame is no text: it does not end a silence.
    const int before = rig.link.textsArrived;
    rig.feed("\x01" + test::FrameBody() + "\r\n");
    rig.feed("");
    EXPECT_EQ(rig.link.textsArrived, before);
}

}  // namespace
}  // namespace q7400
