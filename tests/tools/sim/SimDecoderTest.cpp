// The simulated decoder's model: status frame layout for every PROM version, the command parser, the mode
// cycle, traffic generation and fault injection, without a line in between.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DecoderModel.h"
#include "Faults.h"
#include "Options.h"
#include "Traffic.h"
#include "core/receive/StatusFrame.h"

namespace q7400::sim {

// Test listings show the PROM version rather than the bytes of the enum.
void PrintTo(Prom prom, std::ostream* os) {
    *os << (prom == Prom::V5 ? "V5" : prom == Prom::V7 ? "V7" : "V7.5");
}

namespace {

// Only the day, month, hour and minute are set. tm_mon counts from zero, so 2 is March, and bodies
// built with this clock show "07/03 09:05".
std::tm FixedClock() {
    std::tm tm{};
    tm.tm_mday = 7;
    tm.tm_mon = 2;  // March
    tm.tm_hour = 9;
    tm.tm_min = 5;
    return tm;
}

// pos is 1-based, as in the terminal's table, and len is the field width.
struct FieldPos {
    const char* key;
    std::size_t pos;
    std::size_t len;
};

// The status frame table the terminal reads the body with.
constexpr FieldPos kFields[] = {
    {"DIV", 1, 3},   {"INP", 6, 4},   {"AGC", 12, 3},   {"REF", 17, 5},  {"FLT", 23, 3}, {"DEC", 27, 3},
    {"UOS", 30, 4},  {"MKF", 59, 7},  {"MOD", 81, 10},  {"SPD", 91, 4},  {"SHT", 97, 5}, {"INV", 103, 3},
    {"ATC", 107, 3}, {"ALP", 110, 4}, {"PRN", 116, 12}, {"SPF", 139, 7},
};

// Checks what the terminal relies on to find and read a body.
void ExpectWellFormedBody(const DecoderModel& d, const std::string& body) {
    // An ASSERT inside this helper ends only the helper, so the field checks below are skipped for
    // a body of the wrong size.
    ASSERT_EQ(body.size(), kBodyLength);
    // Each field the model reports must have exactly the table's width and sit at its position.
    // pos - 1 turns the 1-based position into a string index.
    for (const FieldPos& f : kFields) {
        std::string field = d.Field(f.key);
        EXPECT_EQ(field.size(), f.len) << f.key;
        EXPECT_EQ(body.substr(f.pos - 1, f.len), field) << f.key;
    }
    EXPECT_TRUE(body[5] == ' ' || body[5] == 'I') << body;
    // The first "PRN=" anywhere must be at kPrnPos, so no field in front of it may contain that
    // text.
    EXPECT_EQ(body.find("PRN="), kPrnPos - 1) << "the first PRN= anchors the frame";
    // Each search starts at the anchor found before it: the "/" is the first one after PRN's
    // position, and the ":" is the first one after the "/".
    EXPECT_EQ(body.find('/', kPrnPos - 1), kSlashPos - 1);
    EXPECT_EQ(body.find(':', kSlashPos - 1), kColonPos - 1);
    // The set is built with an explicit length of 4 so that the NUL is part of it; a plain literal
    // would end at the "\0".
    EXPECT_EQ(body.find_first_of(std::string("\r\n\x01\0", 4)), std::string::npos);
}

class SimFrameTest : public ::testing::TestWithParam<Prom> {};

TEST_P(SimFrameTest, BodyKeepsFieldPositionsForEverySettingAndMode) {
    DecoderModel d(GetParam(), 0);
    const std::string body = d.Body(FixedClock());
    ExpectWellFormedBody(d, body);
    // Index 147 with length 11 covers positions 148 to 158, the day/month and time from
    // FixedClock.
    EXPECT_EQ(body.substr(147, 11), "07/03 09:05");
    EXPECT_EQ(d.Field("MKF"), "MK=2125");
    // With mark 2125 and space 1955, the model's starting shift is 170, since space is mark minus
    // shift.
    EXPECT_EQ(d.Field("SPF"), "SP=1955");

    // Step every setting through all its values and every mode: the layout holds throughout, and every
    // panel command changes its own field and no other.
    // (The space frequency follows the shift: mark minus shift.)
    const struct {
        std::string command;
        std::string key;
        std::string alsoChanges;
    } kCommands[] = {
        {"^F", "DIV", ""}, {"F", "INP", ""},  {"G", "AGC", ""}, {"H", "REF", ""},    {"I", "FLT", ""},
        {"S", "DEC", ""},  {"R", "UOS", ""},  {"B", "SPD", ""}, {"C", "SHT", "SPF"}, {"D", "INV", ""},
        {"L", "ATC", ""},  {"\\", "ALP", ""}, {"X", "PRN", ""}, {"A", "MOD", ""},
    };
    // The model is never reset: each command is stepped four times from whatever state the
    // previous commands left behind.
    for (const auto& [command, key, alsoChanges] : kCommands) {
        for (int step = 0; step < 4; ++step) {
            // A full copy is taken so that every field can be compared before and after the
            // command.
            DecoderModel before = d;
            DecoderModel::Event last = DecoderModel::Event::None;
            // Multi-byte commands such as "^F" are fed one byte at a time, and only the event of
            // the last byte is checked.
            for (char c : command) {
                last = d.Feed(static_cast<unsigned char>(c));
            }
            EXPECT_EQ(last, DecoderModel::Event::Changed) << command;
            for (const FieldPos& f : kFields) {
                // An empty alsoChanges matches no key, so for most commands only their own field
                // may differ.
                const bool shouldChange = f.key == key || f.key == alsoChanges;
                // Each of the four steps must really change the text of its field. A step that
                // lands on the same text as before counts as no change and fails.
                EXPECT_EQ(d.Field(f.key) != before.Field(f.key), shouldChange)
                    << "command " << command << " field " << f.key;
            }
            ExpectWellFormedBody(d, d.Body(FixedClock()));
        }
    }
}

TEST_P(SimFrameTest, EnvelopesWrapTheBody) {
    DecoderModel d(GetParam(), 1);
    const std::string body = d.Body(FixedClock());
    struct Case {
        FrameForm form;
        std::string prefix;
        std::size_t trailer;
    };
    // Trailers are checked by length only: 10 bytes for the long answer, 5 for the short one and 2
    // for the automatic frame.
    const Case cases[] = {{FrameForm::AnswerLong, "\r\n\r\n\r\n", 10},
                          {FrameForm::AnswerShort, "\r\n\r\n", 5},
                          {FrameForm::Automatic, "\x01", 2}};
    for (const Case& c : cases) {
        const std::string frame = d.Frame(c.form, FixedClock());
        ASSERT_EQ(frame.size(), c.prefix.size() + kBodyLength + c.trailer);
        EXPECT_EQ(frame.substr(0, c.prefix.size()), c.prefix);
        EXPECT_EQ(frame.substr(c.prefix.size(), kBodyLength), body);
        // The PRN anchor moves by the prefix length. In the long form it is 6 bytes further in
        // than in the bare body.
        EXPECT_EQ(frame.find("PRN="), c.prefix.size() + kPrnPos - 1);
    }
    // V5 answers in the long form and the later versions in the short one. WrongAnswerForm must
    // give the other form.
    EXPECT_EQ(AnswerForm(GetParam()), GetParam() == Prom::V5 ? FrameForm::AnswerLong : FrameForm::AnswerShort);
    EXPECT_NE(WrongAnswerForm(GetParam()), AnswerForm(GetParam()));
}

TEST_P(SimFrameTest, ModeCycleWrapsAndEveryModeIsFoundByTheTerminalLookup) {
    DecoderModel d(GetParam(), 0);
    // V5 has 24 modes; V7 and V7.5 have 26.
    const int count = GetParam() == Prom::V5 ? 24 : 26;  // V7.5 still cycles through all 26
    ASSERT_EQ(d.modeCount(), count);
    std::set<std::string> seen;
    for (int step = 0; step < count; ++step) {
        // The mode index equals the step, so the cycle starts at mode 0 and 'A' moves it on by
        // exactly one.
        ASSERT_EQ(d.mode(), step);
        seen.insert(d.modeName());
        // Looks the mode up from the MOD field text as it stands in the body, not from the model's
        // mode name.
        const int found = DecoderModel::LookUpMode(d.tables(), d.Field("MOD"));
        if (d.modeName() == "SYNC") {
            // Any text found in "SYNC" is found in "ASYNC" first: the terminal cannot tell them apart.
            EXPECT_EQ(d.tables().ModeNames[static_cast<std::size_t>(found)], "ASYNC");
        } else {
            EXPECT_EQ(found, step) << d.modeName();
        }
        d.Feed('A');
    }
    // After count presses of 'A' the mode is back at 0.
    EXPECT_EQ(d.mode(), 0) << "the cycle wraps from the last mode to the first";
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(count));
}

TEST_P(SimFrameTest, TheTerminalsLocatorFindsTheFramesInTheirForms) {
    const int promVers = static_cast<int>(GetParam());
    DecoderModel d(GetParam(), 1);
    struct Case {
        FrameForm form;
        q7400::FrameForm seen;
        std::ptrdiff_t r;
    };
    // r is the index where the body starts, which is the prefix length: 6 after three CR LF pairs,
    // 4 after two, and 1 after SOH.
    const Case cases[] = {{FrameForm::AnswerLong, q7400::FrameForm::AnswerLong, 6},
                          {FrameForm::AnswerShort, q7400::FrameForm::AnswerShort, 4},
                          {FrameForm::Automatic, q7400::FrameForm::AutomaticStatus, 1}};
    for (const Case& c : cases) {
        const std::string frame = d.Frame(c.form, FixedClock());
        const q7400::FrameLocation at = q7400::FindStatusFrame(frame, promVers);
        EXPECT_EQ(at.r, c.r);
        EXPECT_EQ(at.form, c.seen);
        // Only a frame in the form of the decoder's own version (or an automatic one from V7/V7.5) is free
        // of the terminal's version warning.
        const bool own = c.form == AnswerForm(GetParam()) || (c.form == FrameForm::Automatic && promVers != 0);
        EXPECT_EQ(q7400::FormContradictsVersion(at.form, promVers), !own);
        // One byte short, the frame is not complete yet.
        EXPECT_EQ(q7400::FindStatusFrame(frame.substr(0, frame.size() - 1), promVers).r, -1);
    }
}

// Test names are built from the integer value of each Prom.
INSTANTIATE_TEST_SUITE_P(Proms, SimFrameTest, ::testing::Values(Prom::V5, Prom::V7, Prom::V75),
                         [](const auto& info) { return "V" + std::to_string(static_cast<int>(info.param)); });

TEST(SimCommandTest, ValuesTakeFourDigitsAndACutValueIsDropped) {
    DecoderModel d(Prom::V7, 1);
    // Returns the event of the last byte only, so a command's digits are not checked one by one.
    auto feed = [&d](const std::string& s) {
        DecoderModel::Event last = DecoderModel::Event::None;
        for (char c : s) {
            last = d.Feed(static_cast<unsigned char>(c));
        }
        return last;
    };
    EXPECT_EQ(feed("a1750"), DecoderModel::Event::Changed);
    EXPECT_EQ(d.Field("MKF"), "MK=1750");
    EXPECT_EQ(feed("c0850"), DecoderModel::Event::Changed);
    // The shift is right-aligned in five characters. The space follows it: 1750 - 850 = 900.
    EXPECT_EQ(d.Field("SHT"), "  850");
    EXPECT_EQ(d.Field("SPF"), "SP= 900");
    EXPECT_EQ(feed("d0075"), DecoderModel::Event::Changed);
    EXPECT_EQ(d.Field("SPD"), "  75");
    // With the mark still at 1750, a shift of 1200 gives a space of 1750 - 1200 = 550.
    EXPECT_EQ(feed("c1200"), DecoderModel::Event::Changed);
    EXPECT_EQ(d.Field("SPF"), "SP= 550");

    // Three digits, then another command: the value is dropped and the command still counts.
    EXPECT_EQ(feed("a212h"), DecoderModel::Event::StatusRequest);
    // The three digits "212" were dropped, so the mark keeps the 1750 set earlier.
    EXPECT_EQ(d.Field("MKF"), "MK=1750");
    // A caret not followed by F is forgotten; the next character is read on its own.
    EXPECT_EQ(feed("^A"), DecoderModel::Event::Changed);
    EXPECT_EQ(d.modeName(), "ASCII ");
    // 'e' and 'f' give the open and close events, and a letter with no meaning gives Unknown.
    EXPECT_EQ(feed("e"), DecoderModel::Event::Open);
    EXPECT_EQ(feed("f"), DecoderModel::Event::Close);
    EXPECT_EQ(feed("z"), DecoderModel::Event::Unknown);
    // The speed step goes to the next table value above a value set by digits (75 -> 100), then wraps.
    feed("d0075B");
    EXPECT_EQ(d.Field("SPD"), " 100");
    // 192 is set by digits, and B goes to 45, the wrap the test comment describes.
    feed("d0192B");
    EXPECT_EQ(d.Field("SPD"), "  45");
}

TEST(SimTrafficTest, BuiltinTrafficFollowsTheModeAndNeverCarriesFrameMarkers) {
    for (const char* mode : {"MORSE", "BAUDOT", "SITOR-B", "PACTOR", "FAX"}) {
        // Seed 42 is fixed, so each mode's traffic is the same on every run. The lambda reports
        // the mode the traffic follows.
        BuiltinTraffic traffic(
            42, [mode] { return std::string(mode); }, 0, 0);
        std::string all;
        for (int i = 0; i < 40; ++i) {
            for (const std::string& line : traffic.Message(mode)) {
                // Each line is at most 72 bytes long.
                EXPECT_LE(line.size(), 72u) << line;
                // Every line ends with its line end; a bulletin's NNNN may be followed by an ETX.
                EXPECT_EQ(line.substr(0, line.find_last_not_of('\x03') + 1).back(), '\n') << line;
                all += line;
            }
        }
        // SOH would open a status frame in the terminal, "PRN=" would be taken for one; NULs are dropped.
        EXPECT_EQ(all.find('\x01'), std::string::npos) << mode;
        EXPECT_EQ(all.find('\0'), std::string::npos) << mode;
        EXPECT_EQ(all.find("PRN="), std::string::npos) << mode;
        const std::string m = mode;
        // Each mode must produce its own typical texts, and Morse must carry no bulletin header.
        if (m == "MORSE") {
            EXPECT_NE(all.find("VVV"), std::string::npos);
            EXPECT_NE(all.find("CQ CQ CQ"), std::string::npos);
            EXPECT_NE(all.find("= ="), std::string::npos);
            EXPECT_NE(all.find("=="), std::string::npos);
            EXPECT_EQ(all.find("ZCZC"), std::string::npos);
        } else if (m == "BAUDOT") {
            EXPECT_NE(all.find("AAXX "), std::string::npos);
            EXPECT_NE(all.find("BBXX\r"), std::string::npos);
            EXPECT_NE(all.find("\aZCZC"), std::string::npos);
            EXPECT_NE(all.find("NNNN"), std::string::npos);
            EXPECT_NE(all.find("=\r\r\n"), std::string::npos);
        } else if (m == "SITOR-B") {
            EXPECT_NE(all.find("ZCZC "), std::string::npos);
            EXPECT_EQ(all.find("AAXX"), std::string::npos);
        }
    }
}

TEST(SimTrafficTest, SameSeedSameTrafficAndMessageLimitHolds) {
    auto take = [](std::uint64_t seed) {
        BuiltinTraffic t(
            seed, [] { return std::string("BAUDOT"); }, 1.5, 3);
        std::string all;
        TrafficPiece p;
        int pauses = 0;
        while (t.Next(p)) {
            all += p.bytes;
            // A piece counts as a pause when its pauseAfter is above zero.
            pauses += p.pauseAfter > 0 ? 1 : 0;
        }
        EXPECT_EQ(pauses, 3) << "one pause after each of the three messages";
        return all;
    };
    // The same seed must give the same bytes, and a different seed different ones.
    EXPECT_EQ(take(7), take(7));
    EXPECT_NE(take(7), take(8));
}

TEST(SimTrafficTest, FileSources) {
    TextTraffic text("one\ntwo\r\nthree", true, 0.5, 5);
    std::string all;
    TrafficPiece p;
    while (text.Next(p)) {
        all += p.bytes;
    }
    // A bare "\n" becomes "\r\n" and the last line gets a line end. The text wraps round once, so
    // five lines come out.
    EXPECT_EQ(all, "one\r\ntwo\r\nthree\r\none\r\ntwo\r\n");

    std::string raw;
    // Every byte value from 0 to 255 is used, so the replay must pass all of them through
    // unchanged.
    for (int i = 0; i < 256; ++i) {
        raw += static_cast<char>(i);
    }
    ReplayTraffic replay(raw, false, 0, 0);
    std::string back;
    while (replay.Next(p)) {
        // The replay hands out pieces of at most 64 bytes.
        EXPECT_LE(p.bytes.size(), 64u);
        back += p.bytes;
    }
    EXPECT_EQ(back, raw);
    ReplayTraffic limited(raw, true, 0, 300);
    back.clear();
    while (limited.Next(p)) {
        back += p.bytes;
    }
    // A limit of 300 bytes with repeat gives one full pass of 256 bytes plus the first 44 bytes
    // again (256 + 44 = 300).
    EXPECT_EQ(back, raw + raw.substr(0, 44));
}

TEST(SimFaultTest, TrafficFaultsDoWhatTheySay) {
    const std::string line = "ABC DEF\r\n";
    auto damage = [&line](const char* list) {
        FaultRates rates;
        std::string error;
        EXPECT_TRUE(ParseFaults(list, 0.01, rates, error)) << error;
        // Seed 3 is fixed, so each damaged line is the same on every run.
        FaultInjector f(rates, 3);
        return f.DamageTraffic(line);
    };
    EXPECT_EQ(damage(""), line);
    // A NUL goes in before every byte, so the 9-byte line grows to 18 bytes.
    EXPECT_EQ(damage("nul=1"), std::string("\0A\0B\0C\0 \0D\0E\0F\0\r\0\n", 18));
    const std::string ctrl = damage("ctrl=1");
    ASSERT_EQ(ctrl.size(), 2 * line.size());
    for (std::size_t i = 0; i < ctrl.size(); i += 2) {
        const unsigned char c = static_cast<unsigned char>(ctrl[i]);
        // Every even index holds an inserted control byte from 2 to 31, never CR or LF. The next
        // index holds the original byte.
        EXPECT_TRUE(c >= 2 && c < 32 && c != '\r' && c != '\n') << static_cast<int>(c);
        EXPECT_EQ(ctrl[i + 1], line[i / 2]);
    }
    const std::string high = damage("high=1");
    ASSERT_EQ(high.size(), 2 * line.size());
    for (std::size_t i = 0; i < high.size(); i += 2) {
        EXPECT_GE(static_cast<unsigned char>(high[i]), 128);
    }
    const std::string prn = damage("stray-prn=1");
    // The stray marker adds exactly 4 bytes, and they contain "PRN=".
    EXPECT_EQ(prn.size(), line.size() + 4);
    EXPECT_NE(prn.find("PRN="), std::string::npos);
    const std::string noise = damage("noise=1");
    // Noise keeps the length but alters something in "ABC DEF".
    ASSERT_EQ(noise.size(), line.size());
    EXPECT_NE(noise.substr(0, 7), line.substr(0, 7));
    EXPECT_EQ(noise.substr(7), "\r\n") << "line ends survive the noise";
}

TEST(SimFaultTest, AnswerFaults) {
    auto fate = [](const char* list, bool isAnswer) {
        FaultRates rates;
        std::string error;
        EXPECT_TRUE(ParseFaults(list, 0.01, rates, error)) << error;
        FaultInjector f(rates, 3);
        // 175 is the frame length passed in; a truncation keeps between 1 and 174 bytes of it.
        return f.DecideAnswer(175, isAnswer);
    };
    EXPECT_TRUE(fate("lose-answer=1", true).lost);
    EXPECT_FALSE(fate("lose-answer=1", false).lost) << "automatic frames are not answers";
    EXPECT_TRUE(fate("wrong-version=1", true).wrongVersion);
    const auto cut = fate("truncate-answer=1", true);
    EXPECT_FALSE(cut.lost);
    EXPECT_GE(cut.keep, 1u);
    EXPECT_LT(cut.keep, 175u);
    // A limit lets a fault happen a given number of times, then never again.
    FaultRates limited;
    std::string error;
    ASSERT_TRUE(ParseFaults("lose-answer=1", 0.01, limited, error));
    // The limit lets the fault happen twice, so the third answer arrives.
    limited.limit = 2;
    FaultInjector twice(limited, 3);
    EXPECT_TRUE(twice.DecideAnswer(175, true).lost);
    EXPECT_TRUE(twice.DecideAnswer(175, true).lost);
    EXPECT_FALSE(twice.DecideAnswer(175, true).lost);
    const auto none = fate("lose-answer=0,truncate-answer=0", true);
    EXPECT_FALSE(none.lost);
    EXPECT_FALSE(none.wrongVersion);
    // With every rate at 0, nothing is lost, and keep is npos, meaning the whole frame is kept.
    EXPECT_EQ(none.keep, std::string::npos);
}

TEST(SimOptionsTest, BadCommandLinesAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--prom", "6"},
        {"--baud", "20"},
        {"--baud", "230400"},
        {"--faults", "sparks"},
        {"--faults", "nul=2"},
        {"--faults", "nul=x"},
        {"--mode", "GDMSS"},  // not a V5 mode (V5 is the default)
        {"--port-name", "ttyS0"},
        {"--text", "a", "--replay", "b"},
        {"--count"},
        {"--bogus"},
    };
    for (const auto& args : bad) {
        Options o;
        std::string error;
        // Each bad command line must be refused, and must come with an error text.
        EXPECT_FALSE(ParseOptions(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    Options o;
    std::string error;
    // "nul" without a value takes the --fault-rate of 0.2, while "noise=0.5" sets its own rate.
    // Fault kinds that are not listed stay at 0.
    ASSERT_TRUE(ParseOptions({"--prom", "7.5", "--mode", "GDMSS", "--faults", "nul,noise=0.5", "--fault-rate", "0.2",
                              "--baud", "300", "--port-name", "COM4"},
                             o, error))
        << error;
    EXPECT_EQ(o.prom, Prom::V75);
    // The same GDMSS that is refused under the default V5 resolves to mode 10 on V7.5.
    EXPECT_EQ(ResolveMode(o.mode, o.prom), 10);
    EXPECT_DOUBLE_EQ(o.faults[Fault::Nul], 0.2);
    EXPECT_DOUBLE_EQ(o.faults[Fault::Noise], 0.5);
    EXPECT_DOUBLE_EQ(o.faults[Fault::High], 0);
    EXPECT_EQ(o.baud, 300);
    EXPECT_EQ(o.portName, "COM4");
}

}  // namespace
}  // namespace q7400::sim
