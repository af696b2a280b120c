// Finding messages in the display text: the marker rules, the ways a message ends, the bounds, and that the
// result does not depend on how the text is cut into chunks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/messages/MessageRecorder.h"

namespace q7400::messages {
namespace {

struct Recorded {
    std::vector<FinishedMessage> messages;
    MessageRecorder recorder{[this](FinishedMessage&& m) { messages.push_back(std::move(m)); }};
};

std::vector<std::string> Texts(const std::vector<FinishedMessage>& messages) {
    std::vector<std::string> out;
    for (const FinishedMessage& m : messages) {
        out.push_back(m.text + (m.complete ? "" : "|incomplete"));
    }
    return out;
}

std::vector<std::string> Record(std::string_view text) {
    Recorded r;
    r.recorder.feed(text, 1000);
    r.recorder.flush(2000);
    return Texts(r.messages);
}

TEST(Recorder, MatchesAsTheMarkerScan) {
    struct Case {
        const char* text;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"ZCZC AB12\rTEXT\rNNNN\r", {"ZCZC AB12\nTEXT\nNNNN"}},
        {"junk ZCZC AB12 TEXT NNNN junk", {"ZCZC AB12 TEXT NNNN"}},  // anywhere in a line
        // A character that breaks a match is not tried as a first character.
        {"ZZCZC AB12 NNNN", {}},
        {"ZCZCZC AB12 NNNN", {"ZCZCZC AB12 NNNN"}},  // complete at the fourth character
        {"ZCZZCZC AB12 NNNN", {}},                   // the second Z breaks ZCZ; "ZC" after it is too short
        {"ZCZC A NNNNN", {"ZCZC A NNNN"}},
        {"ZCZC A NNNZNNNN", {"ZCZC A NNNZNNNN"}},
        {"ZCZC A NNN NNNN", {"ZCZC A NNN NNNN"}},
        {"ZCZC A NNNNN NNNN", {"ZCZC A NNNN"}},
        // Case-sensitive.
        {"zczc AB12 nnnn", {}},
        {"ZCZC AB12 nnnn NNNN", {"ZCZC AB12 nnnn NNNN"}},
        // NNNN with no open message is ignored.
        {"NNNN ZCZC AB12 X NNNN NNNN", {"ZCZC AB12 X NNNN"}},
        // The next ZCZC ends an open message, incomplete; its own ZCZC is not part of it.
        {"ZCZC AB12\rONE\rZCZC AB13\rTWO\rNNNN", {"ZCZC AB12\nONE\n|incomplete", "ZCZC AB13\nTWO\nNNNN"}},
        {"ZCZC AB12 ZCZC AB13 NNNN", {"ZCZC AB12 |incomplete", "ZCZC AB13 NNNN"}},
        // A message without NNNN at shut-down.
        {"ZCZC AB12\rCUT", {"ZCZC AB12\nCUT|incomplete"}},
        // Control characters as the view shows them are ordinary text.
        {"<7>ZCZC AB12<13>X\rNNNN<3>", {"ZCZC AB12<13>X\nNNNN"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Record(c.text), c.messages) << c.text;
    }
}

TEST(Recorder, ReceivedTimeIsTheChunkOfTheFirstCharacter) {
    Recorded r;
    r.recorder.feed("text Z", 1000);
    r.recorder.feed("CZ", 2000);
    r.recorder.feed("C AB12\r", 3000);
    r.recorder.feed("NNNN", 4000);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].receivedMs, 1000);
    EXPECT_EQ(r.messages[0].endedMs, 4000);
    EXPECT_EQ(r.messages[0].end, EndReason::Nnnn);
    // A message begun by a ZCZC inside another takes the time of its own first character.
    r.recorder.feed("ZCZC AB13 Z", 5000);
    r.recorder.feed("CZC AB14 NNNN", 6000);
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[1].receivedMs, 5000);
    EXPECT_EQ(r.messages[1].end, EndReason::NextZczc);
    EXPECT_EQ(r.messages[2].receivedMs, 5000);
    EXPECT_EQ(r.messages[2].text, "ZCZC AB14 NNNN");
}

TEST(Recorder, SilenceModeChangeAndShutdownEndAMessageIncomplete) {
    Recorded r;
    r.recorder.feed("ZCZC AB12\rLINE\r", 10'000);
    r.recorder.tick(10'000 + kSilenceMs - 1);
    EXPECT_TRUE(r.messages.empty());
    r.recorder.feed("MORE\r", 10'000 + kSilenceMs - 1);  // text restarts the silence
    r.recorder.tick(10'000 + kSilenceMs + 5000);
    EXPECT_TRUE(r.messages.empty());
    r.recorder.tick(10'000 + 2 * kSilenceMs - 1);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].end, EndReason::Silence);
    EXPECT_FALSE(r.messages[0].complete);
    EXPECT_EQ(r.messages[0].endedMs, 10'000 + kSilenceMs - 1);  // the last text
    EXPECT_EQ(r.messages[0].text, "ZCZC AB12\nLINE\nMORE\n");
    // The NNNN that comes after is ignored.
    r.recorder.feed("NNNN", 500'000);
    EXPECT_EQ(r.messages.size(), 1u);

    // Text after two minutes of silence when no tick came in between: the old message ends first.
    r.recorder.feed("ZCZC AB13\r", 600'000);
    r.recorder.feed("LATE NNNN", 600'000 + kSilenceMs);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[1].end, EndReason::Silence);
    EXPECT_EQ(r.messages[1].text, "ZCZC AB13\n");

    r.recorder.feed("ZCZC AB14\rX", 700'000);
    r.recorder.modeChanged(700'100);
    r.recorder.feed("NNNN", 700'200);
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[2].end, EndReason::ModeChange);
    EXPECT_EQ(r.messages[2].text, "ZCZC AB14\nX");

    r.recorder.feed("ZCZC AB15\rY", 800'000);
    r.recorder.flush(800'500);
    r.recorder.flush(800'600);  // nothing open: nothing more
    ASSERT_EQ(r.messages.size(), 4u);
    EXPECT_EQ(r.messages[3].end, EndReason::Shutdown);
    EXPECT_EQ(r.messages[3].identity.Text(), "AB15");
}

TEST(Recorder, AMessageEndsAt64KiB) {
    Recorded r;
    r.recorder.feed("ZCZC AB12\r", 1);
    const std::string line = std::string(100, 'X') + "\r";
    for (int i = 0; i < 1000; ++i) {
        r.recorder.feed(line, 2);
    }
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].end, EndReason::TooLong);
    EXPECT_EQ(r.messages[0].text.size(), kMaxMessageBytes);
    EXPECT_FALSE(r.recorder.inMessage());
    // The rest of it until its NNNN belongs to no message; the next one is found as usual.
    r.recorder.feed("NNNN ZCZC AB13 NNNN", 3);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[1].text, "ZCZC AB13 NNNN");

    // A message of exactly 64 KiB that ends with NNNN is complete; one byte more is not.
    for (const std::size_t body : {kMaxMessageBytes - 8, kMaxMessageBytes - 7}) {
        Recorded exact;
        exact.recorder.feed("ZCZC" + std::string(body, 'X') + "NNNN", 1);
        ASSERT_EQ(exact.messages.size(), 1u);
        EXPECT_EQ(exact.messages[0].complete, body == kMaxMessageBytes - 8);
        EXPECT_LE(exact.messages[0].text.size(), kMaxMessageBytes);
    }
}

TEST(Recorder, CountsErrorMarksWithItsOwnSet) {
    Recorded r;
    r.recorder.feed("ZCZC AB12\rG*LE W_RN\rNNNN", 1);
    r.recorder.setMarks("#");
    r.recorder.feed("ZCZC AB12\rG*LE W#RN\rNNNN", 1);
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].errorMarks, 2u);
    EXPECT_EQ(r.messages[0].printable, 20u);
    EXPECT_DOUBLE_EQ(r.messages[0].ErrorShare(), 0.1);
    EXPECT_EQ(r.messages[1].errorMarks, 1u);
}

std::string Fixture() {
    std::ifstream in(std::filesystem::path(Q7400_TEST_DATA_DIR) / "messages" / "navtex.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    for (char& c : text) {
        if (c == '\n') {
            c = '\r';  // the view's line end
        }
    }
    return text;
}

// What a recorder makes of text cut at the given places, each piece a second later than the one before.
std::vector<FinishedMessage> Cut(const std::string& text, const std::vector<std::size_t>& cuts) {
    Recorded r;
    std::size_t from = 0;
    std::int64_t t = 0;
    for (std::size_t cut : cuts) {
        r.recorder.feed(std::string_view(text).substr(from, cut - from), t);
        from = cut;
    }
    r.recorder.feed(std::string_view(text).substr(from), t);
    r.recorder.flush(t);
    return r.messages;
}

void ExpectSame(const std::vector<FinishedMessage>& a, const std::vector<FinishedMessage>& b, const std::string& how) {
    ASSERT_EQ(a.size(), b.size()) << how;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text) << how;
        EXPECT_EQ(a[i].complete, b[i].complete) << how;
        EXPECT_EQ(a[i].identity, b[i].identity) << how;
        EXPECT_EQ(a[i].errorMarks, b[i].errorMarks) << how;
        EXPECT_EQ(a[i].printable, b[i].printable) << how;
    }
}

TEST(Recorder, FixtureTraffic) {
    const std::string text = Fixture();
    ASSERT_FALSE(text.empty());
    const std::vector<FinishedMessage> whole = Cut(text, {});
    std::vector<std::string> ids;
    for (const FinishedMessage& m : whole) {
        ids.push_back(m.identity.Text() + (m.identity.garbledHeader ? "?" : "") + (m.complete ? "" : "!"));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"OA41", "OB07", "OA41", "OD12", "SMDL01 EDZW 131200",
                                             "SMDL01 EDZW 131200 CCA", "?", "OE00", "OE00", "OL05!"}));
    EXPECT_EQ(whole[0].errorMarks, 2u);
    EXPECT_EQ(whole[2].errorMarks, 0u);
    EXPECT_EQ(whole[3].text,
              "ZCZC OD12\n131310 UTC DEC\nMAYDAY RELAY FISHING VESSEL ALBATROS\n"
              "54-10N 007-45E SINKING. VESSELS IN VICINITY KEEP SHARP LOOKOUT.\nNNNN");

    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < text.size(); ++i) {
        everyByte.push_back(i);
    }
    ExpectSame(whole, Cut(text, everyByte), "byte by byte");
    for (std::size_t i = 1; i < text.size(); ++i) {
        ExpectSame(whole, Cut(text, {i}), "split at " + std::to_string(i));
    }
}

TEST(Recorder, HostileTextStaysBounded) {
    Recorded r;
    // ZCZC after ZCZC without an end: each one ends the one before.
    std::string zczc;
    for (int i = 0; i < 10000; ++i) {
        zczc += "ZCZC ";
    }
    r.recorder.feed(zczc, 1);
    EXPECT_EQ(r.messages.size(), 9999u);
    // A 1 MiB line of garbage with NUL and high bytes inside one message.
    std::string junk(1 << 20, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) {
        junk[i] = static_cast<char>((i * 131) & 0xff);
    }
    r.recorder.feed(junk, 2);
    r.recorder.flush(3);
    for (const FinishedMessage& m : r.messages) {
        EXPECT_LE(m.text.size(), kMaxMessageBytes);
    }
    EXPECT_FALSE(r.recorder.inMessage());
}

}  // namespace
}  // namespace q7400::messages
