// Fuzzes Process with arbitrary chunks. The first bytes choose the options and up to four keywords; the rest
// is cut into chunks by length bytes. Checks: nothing crashes, everything rendered before Process returns,
// frame collection and held text stay bounded, and no received text is lost: every lower-case letter
// received outside a decoded status frame reaches both the view and the log (no marker, keyword, time stamp,
// separator or conversion produces or swallows one).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "receive/QuietFakes.h"
#include "receive/ReceivePipeline.h"
#include "support/Files.h"

namespace {

using namespace q7400;
using namespace q7400::test;

std::size_t lowerCount(std::string_view t) {
    std::size_t n = 0;
    for (char c : t) {
        n += (c >= 'a' && c <= 'z') ? 1 : 0;
    }
    return n;
}

class CountingView : public TerminalView {
public:
    void append(std::string_view t, Colour, bool) override { add(t); }
    void appendKeepAttributes(std::string_view t) override { add(t); }
    std::size_t length() const override { return length_; }
    void clear() override { length_ = 0; }
    std::size_t lower = 0;

private:
    void add(std::string_view t) {
        length_ += t.size();
        lower += lowerCount(t);
    }
    std::size_t length_ = 0;
};

const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = [] {
        char pattern[] = "/tmp/q7400-fuzz-XXXXXX";
        std::filesystem::path d = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);  // an empty settings store
        return d;
    }();
    return dir;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    auto take = [&in]() -> std::uint8_t {
        if (in.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(in[0]);
        in.remove_prefix(1);
        return b;
    };

    OptionRecord options;
    MainState main;
    RxState rx;
    ParameterTables tables;
    KeywordTable keywords;
    const std::uint8_t flags = take();
    const std::uint8_t sel = take();
    options.TimeStamp = {(flags & 1) != 0, (flags & 2) != 0};
    options.LookWords = (flags & 4) != 0;
    options.ConvertEOL = (flags & 8) != 0;
    options.MesgBeeps = (flags & 16) != 0;
    main.PrintOn = (flags & 32) != 0;
    options.AutoSynop = main.SynopAvailable = (flags & 64) != 0;
    options.AutoCwLin = (flags & 128) != 0;
    options.MesgBlocs = {sel % 3, (sel / 3) % 3};
    options.PromVers = (sel / 9) % 3;
    main.CurrentMode = (sel / 27) % 3;
    BuildParameterTables(tables, options.PromVers);

    CountingView view;
    QuietParts q;
    const std::filesystem::path logPath = workDir() / "fuzz.log";
    std::filesystem::remove(logPath);
    q.chooser.path = logPath.string();
    std::size_t expectedLower = 0;
    std::size_t logLower = 0;
    {
        LogFileManager log(main, q.shell, q.chooser, q.controls, q.clock);
        log.LogOpen(false);
        ReceivePipeline pipeline(ReceiveRecords{options, main, rx, tables, keywords}, q.ui(view), q.clock, q.link, log);
        pipeline.BuildMarkerTable();
        // Keywords: upper-case letters, "=" and spaces, as the options dialog stores them.
        const int count = take() % 5;
        for (int k = 0; k < count; ++k) {
            const int len = 1 + take() % 6;
            std::string word;
            for (int i = 0; i < len; ++i) {
                const std::uint8_t c = take() % 28;
                word += c < 26 ? static_cast<char>('A' + c) : (c == 26 ? '=' : ' ');
            }
            keywords.Keywords[static_cast<std::size_t>(kFirstUserEntry + k)] = MakeUserKeyword(word, take() % 3);
        }
        std::string empty;
        pipeline.RenderText(empty, true);

        bool backlog = false;  // text queued while paused waits for a chunk with display text
        while (!in.empty()) {
            const std::uint8_t ctl = take();
            main.Paused = (ctl & 0x80) != 0 && (ctl & 0x40) != 0;
            if ((ctl & 0x3f) == 0x3f) {
                main.InFrame = true;  // a status request was sent
            }
            const std::size_t len = std::min<std::size_t>(in.size(), (ctl & 0x3f) * 7u + 1);
            const std::string_view chunk = in.substr(0, len);
            in.remove_prefix(len);
            expectedLower += lowerCount(chunk);
            pipeline.Process(chunk);
            backlog = (backlog || main.Paused) && !rx.ScreenBuffer.empty();
            if (!backlog && !rx.ScreenBuffer.empty()) {
                fail("text left unrendered");
            }
            if (rx.FrameBuffer.size() > ReceivePipeline::kMaxFrameCollection + chunk.size()) {
                fail("frame collection unbounded");
            }
            if (rx.PendingText.size() > 4096) {
                fail("held text unbounded");
            }
            if (q.panels.textPanel.size() > 40) {
                fail("Text panel wider than the panel");
            }
        }
        // Port closed, pause over, and a last character that starts nothing flushes what is held.
        pipeline.AbandonFrame();
        main.Paused = false;
        pipeline.Process(".\r\n.");
        log.LogClose();
    }
    const std::string logText = ReadFile(logPath);
    logLower = lowerCount(logText);
    if (q.link.frames == 0) {
        if (view.lower != expectedLower || logLower != expectedLower) {
            fail("received text lost");
        }
    } else if (view.lower > expectedLower || logLower != view.lower) {
        fail("view and log disagree");
    }
    return 0;
}
