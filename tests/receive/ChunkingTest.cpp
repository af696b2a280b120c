// How the received text is cut into chunks must not change what the view and the log show, as long as no status
// frame is in it: each text fixture fed whole, byte by byte, and split in two at every position.
#include <gtest/gtest.h>

#include "receive/Fakes.h"

namespace q7400::test {
namespace {

struct Output {
    std::string view;
    std::string log;
};

// The pipeline with every decoration on (markers, two keywords, time stamps, separators, ";" converted in the
// log), its log in the given file.
Output run(const std::string& text, const std::vector<std::size_t>& cuts, const std::string& logPath) {
    std::filesystem::remove(logPath);
    PipelineParts p;
    p.options.PromVers = 1;
    p.options.TimeStamp = {true, true};
    p.options.MesgBlocs = {2, 1};
    p.options.ConvertEOL = true;
    BuildParameterTables(p.tables, 1);
    {
        LogFileManager log(p.main, p.shell, p.chooser, p.controls, p.clock);
        p.chooser.answers.push_back(logPath);
        log.LogOpen(false);
        ReceivePipeline pipeline(p.records(), p.ui(), p.clock, p.link, log);
        pipeline.BuildMarkerTable();
        p.keywords.Keywords[8] = MakeUserKeyword("WIND", kModeFullWord);
        p.keywords.Keywords[9] = MakeUserKeyword("AAXX", kModeWordStart);
        p.keywords.Keywords[10] = MakeUserKeyword("333", kModePattern);
        std::string empty;
        pipeline.RenderText(empty, true);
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

}  // namespace
}  // namespace q7400::test
