// How the received text is cut into chunks must not change what the view and the log show, as long as no status
// frame is in it: each text fixture fed whole, byte by byte, and split in two at every position.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "core/receive/Rig.h"

namespace q7400::test {
namespace {

struct Output {
    std::string view;
    std::string log;
};

struct Keyword {
    const char* text;
    int mode;
};
const std::vector<Keyword> kFixtureKeywords = {
    {"WIND", kModeFullWord}, {"AAXX", kModeWordStart}, {"333", kModePattern}};

// The pipeline with every decoration on (markers, the keywords, time stamps, separators, ";" converted in the
// log), its log in the given file.
Output run(const std::string& text, const std::vector<std::size_t>& cuts, const std::string& logPath,
           const std::vector<Keyword>& keywords = kFixtureKeywords) {
    std::filesystem::remove(logPath);
    PipelineParts p;
    p.options.PromVers = 1;
    p.options.TimeStamp = {true, true};
    p.options.MesgBlocs = {2, 1};
    p.options.ConvertEOL = true;
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        p.options.Keywords[k] = KeywordSlot{keywords[k].text, keywords[k].mode};
    }
    BuildParameterTables(p.tables, 1);
    {
        LogFileManager log(p.shell, p.title, p.chooser, p.controls, p.clock);
        p.chooser.answers.push_back(logPath);
        log.LogOpen(false);
        ReceivePipeline pipeline(p.parts(log, p.messages));
        pipeline.renderer().BuildMarkers();
        pipeline.renderer().Reset();
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            pipeline.Process(std::string_view(text).substr(from, cut - from));
            from = cut;
        }
        pipeline.Process(std::string_view(text).substr(from));
        EXPECT_TRUE(p.shell.boxes.empty());
    }
    return {p.view.styled(), ReadFile(logPath)};
}

std::string fixture(const char* name, std::size_t limit) {
    std::string text = ReadFile(std::filesystem::path(Q7400_TEST_DATA_DIR) / "synop" / name);
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.find('\x01'), std::string::npos) << name << " holds an SOH";
    // Long files: from their first message on.
    if (limit != std::string::npos) {
        const std::size_t zczc = text.find("ZCZC");
        text = text.substr(zczc == std::string::npos ? 0 : zczc, limit);
    }
    // The files end their lines with LF alone; the decoder sends CR LF.
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
}

TEST(Chunking, ViewAndLogAreTheSameHoweverTheTextIsCut) {
    // The whole file for the short one; the long ones are cut to their first messages to keep the split loop
    // quick (it renders the text once per position).
    const std::pair<const char*, std::size_t> fixtures[] = {
        {"rtty_samples.txt", std::string::npos}, {"bulletins.txt", 900}, {"reports.txt", 400}};
    TempWorkspace ws;
    const std::string logPath = (ws.dir / "chunks.log").string();
    for (const auto& [name, limit] : fixtures) {
        const std::string text = fixture(name, limit);
        const Output whole = run(text, {}, logPath);
        ASSERT_FALSE(whole.view.empty());
        ASSERT_FALSE(whole.log.empty());
        std::vector<std::size_t> every(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            every[i] = i;
        }
        const Output bytewise = run(text, every, logPath);
        EXPECT_EQ(bytewise.view, whole.view) << name;
        EXPECT_EQ(bytewise.log, whole.log) << name;
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            const Output split = run(text, {cut}, logPath);
            ASSERT_EQ(split.view, whole.view) << name << " cut at " << cut;
            ASSERT_EQ(split.log, whole.log) << name << " cut at " << cut;
        }
    }
}

// Ordinary text is passed over in long stretches and only the places where an entry could get past its third
// character (or a short one complete) are followed character by character. Fed byte by byte, each chunk is too
// short to pass anything over; so text dense with entries that start alike, repeat, overlap, are one or two
// characters long, or end just before a cut must come out the same whole, byte by byte and cut anywhere.
TEST(Chunking, TextDenseWithEntriesIsTheSameHoweverItIsCut) {
    const std::vector<Keyword> keywords = {{"GALE", kModeWordStart}, {"STORM", kModeFullWord}, {"NAVTEX", kModePattern},
                                           {"X", kModePattern},      {"QR", kModePattern},     {"ICE", kModeFullWord},
                                           {"Y", kModeWordStart}};
    const char* pieces[] = {"GALE", "GGALE", "GAL",   "STORM",  "SSTORM", "STSTORM", "STO", "NAVNAVTEX", "NAVTEX",
                            "ICE",  "IICE",  "ICED",  "X",      "AXB",    "QR",      "QQR", "Q",         "Y",
                            "YY",   "ZCZC",  "ZCZ",   "ZCZCZC", "NNNN",   "NNNNN",   "VVV", "VVVV",      "CQCQ",
                            "==",   "= =",   "= = =", "=",      "ZZZZ",   "WORD",    "AB",  " ",         "  ",
                            "\r\n", "\r",    "\n",    "\r\r\n", "\x07",   "\x02"};
    // A fixed sequence of pieces, some run together and some apart.
    std::string text;
    std::uint32_t seed = 12345;
    while (text.size() < 1500) {
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 16) % std::size(pieces)];
        if (((seed >> 8) & 3) == 0) {
            text += ' ';
        }
    }
    TempWorkspace ws;
    const std::string logPath = (ws.dir / "dense.log").string();
    const Output whole = run(text, {}, logPath, keywords);
    ASSERT_NE(whole.view.find(",B}GALE"), std::string::npos);  // the keywords are highlighted at all
    std::vector<std::size_t> every(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        every[i] = i;
    }
    const Output bytewise = run(text, every, logPath, keywords);
    EXPECT_EQ(bytewise.view, whole.view);
    EXPECT_EQ(bytewise.log, whole.log);
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        const Output split = run(text, {cut}, logPath, keywords);
        ASSERT_EQ(split.view, whole.view) << "cut at " << cut;
        ASSERT_EQ(split.log, whole.log) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace q7400::test
