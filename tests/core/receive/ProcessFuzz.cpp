// Fuzzes Process with arbitrary chunks, the display paused and resumed between them. The first bytes choose the
// options and up to four keywords; the rest is cut into chunks by length bytes. Checks: nothing crashes,
// everything rendered before Process returns, frame collection and held text stay bounded, and no received text
// is lost: every lower-case letter received outside a decoded status frame reaches the log, and the view once
// the pause is over (no marker, keyword, time stamp, separator, conversion or pause produces or swallows one);
// with no status frame, the upper-case letters (what markers and keywords are made of) reach the log each once;
// and text with no status frame in it logs the same as when it is fed one byte at a time, and, never paused,
// shows the same with the same colours.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/messages/MessageRecorder.h"
#include "core/ports/TextConsumers.h"
#include "core/receive/HeldView.h"
#include "core/receive/QuietFakes.h"
#include "core/receive/ReceivePipeline.h"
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

// How often each upper-case letter occurs in t.
std::array<long, 26> upperCounts(std::string_view t) {
    std::array<long, 26> n{};
    for (char c : t) {
        if (c >= 'A' && c <= 'Z') {
            ++n[static_cast<std::size_t>(c - 'A')];
        }
    }
    return n;
}

// Whether the log holds the received upper-case letters each once, besides the words of the separators the
// renderer wrote ("NEW MSG", "END MSG": as many more W as it opened messages, D as it ended them, and M, N, E, S
// and G for both). Counted, not searched for, so that text that spells out a separator counts like any other.
bool UpperCaseKept(std::string_view received, std::string_view log) {
    const std::array<long, 26> sent = upperCounts(received);
    const std::array<long, 26> got = upperCounts(log);
    const auto delta = [&](char c) {
        return got[static_cast<std::size_t>(c - 'A')] - sent[static_cast<std::size_t>(c - 'A')];
    };
    const long opened = delta('W');
    const long ended = delta('D');
    const std::array<std::string_view, 2> words = {"NEW MSG", "END MSG"};
    for (char c = 'A'; c <= 'Z'; ++c) {
        const long expected = opened * std::count(words[0].begin(), words[0].end(), c) +
                              ended * std::count(words[1].begin(), words[1].end(), c);
        if (delta(c) != expected) {
            return false;
        }
    }
    return opened >= 0 && ended >= 0;
}

// The receive side's message feed straight into a recorder on the same thread.
class RecorderFeed final : public MessageFeed {
public:
    explicit RecorderFeed(messages::MessageRecorder& recorder) : recorder_(recorder) {}
    void receivedText(std::string_view display, std::int64_t utcMs) override { recorder_.feed(display, utcMs); }
    void modeChanged(std::int64_t utcMs) override { recorder_.modeChanged(utcMs); }
    void tick(std::int64_t utcMs) override { recorder_.tick(utcMs); }
    void connectionClosed(std::int64_t utcMs) override { recorder_.flush(utcMs); }

private:
    messages::MessageRecorder& recorder_;
};

class RecordingView : public TerminalView {
public:
    void append(std::string_view t, Colour c, bool bold) override {
        const char look[] = {'\x1b', static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b),
                             bold ? 'B' : 'n'};
        look_.assign(look, sizeof look);
        add(t);
    }
    void appendKeepAttributes(std::string_view t) override { add(t); }
    void clear() override {
        styled += '\x1c';
        written_.clear();
    }
    std::size_t lower = 0;
    std::string styled;  // everything written, with each change of colour or boldness and each emptying marked

private:
    void add(std::string_view t) {
        lower += lowerCount(t);
        if (!t.empty() && look_ != written_) {
            styled += look_;
            written_ = look_;
        }
        styled.append(t);
    }
    std::string look_ = "\x1b";
    std::string written_;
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

// A quiet pipeline drawing into a recording view, with its log file and the message centre's recorder, whose
// messages it keeps.
struct Rendering {
    Rendering(const QuietSetup& setup, std::filesystem::path logFile)
        : logPath(std::move(logFile)), p(setup, held, logPath.string(), &feed) {}
    // Closes the log; what the file holds.
    std::string closeLog() {
        p.log.LogClose();
        return ReadFile(logPath);
    }

    RecordingView view;
    HeldView held{view};
    std::filesystem::path logPath;
    std::vector<std::string> messages;  // each finished message's text and how it ended
    messages::MessageRecorder recorder{[this](messages::FinishedMessage&& m) {
        if (m.text.size() > messages::kMaxMessageBytes || m.text.rfind("ZCZC", 0) != 0 ||
            (m.complete && m.text.size() >= 4 && m.text.compare(m.text.size() - 4, 4, "NNNN") != 0)) {
            fail("a message out of shape or over its bound");
        }
        messages.push_back(std::move(m.text) + "|" + std::to_string(static_cast<int>(m.end)));
    }};
    RecorderFeed feed{recorder};
    QuietPipeline p;
};

// The same text, options and keywords once more, fed one byte at a time: what the view and the log show, and the
// messages found.
struct Bytewise {
    std::string view;
    std::string log;
    std::vector<std::string> messages;
};
// The port closes before the last `tail` bytes, as it did for the chunks.
Bytewise renderBytewise(const QuietSetup& setup, std::string_view text, std::size_t tail) {
    Rendering r(setup, workDir() / "bytewise.log");
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at == text.size() - tail) {
            r.p.pipeline.AbandonFrame();
        }
        r.p.pipeline.Process(text.substr(at, 1));
    }
    std::string log = r.closeLog();
    return {r.view.styled, std::move(log), std::move(r.messages)};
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

    QuietSetup setup;
    OptionRecord& options = setup.options;
    const std::uint8_t flags = take();
    const std::uint8_t sel = take();
    options.TimeStamp = {(flags & 1) != 0, (flags & 2) != 0};
    options.LookWords = (flags & 4) != 0;
    options.ConvertEOL = (flags & 8) != 0;
    options.MesgBeeps = (flags & 16) != 0;
    options.AutoSynop = setup.synopAvailable = (flags & 64) != 0;
    options.AutoCwLin = (flags & 128) != 0;
    options.MesgBlocs = {sel % 3, (sel / 3) % 3};
    options.PromVers = (sel / 9) % 3;
    setup.mode = (sel / 27) % 3;
    // Keywords: upper-case letters, "=" and spaces, as the options dialog stores them.
    const int count = take() % 5;
    for (int k = 0; k < count; ++k) {
        const int len = 1 + take() % 6;
        std::string word;
        for (int i = 0; i < len; ++i) {
            const std::uint8_t c = take() % 28;
            word += c < 26 ? static_cast<char>('A' + c) : (c == 26 ? '=' : ' ');
        }
        options.Keywords[static_cast<std::size_t>(k)] = KeywordSlot{std::move(word), take() % 3};
    }

    Rendering r(setup, workDir() / "fuzz.log");
    // Text with no status frame in it: fed in chunks it must log as when fed byte by byte, and, never paused,
    // show the same too.
    std::string fed;
    bool cutAnyhow = true;
    bool neverPaused = true;
    std::size_t expectedLower = 0;
    while (!in.empty()) {
        const std::uint8_t ctl = take();
        if ((ctl & 0x80) != 0 && (ctl & 0x40) != 0) {
            r.held.pause();
            neverPaused = false;
        } else {
            r.held.resume();
        }
        if ((ctl & 0x3f) == 0x3f) {
            r.p.pipeline.ExpectAnswer();  // a status request was sent
        }
        const std::size_t len = std::min<std::size_t>(in.size(), (ctl & 0x3f) * 7u + 1);
        const std::string_view chunk = in.substr(0, len);
        in.remove_prefix(len);
        expectedLower += lowerCount(chunk);
        fed.append(chunk);
        cutAnyhow = cutAnyhow && !r.p.pipeline.frames().Collecting() && chunk.find('\x01') == std::string_view::npos;
        r.p.pipeline.Process(chunk);
        if (r.p.pipeline.frames().Collection().size() > FrameStream::kMaxFrameCollection + chunk.size()) {
            fail("frame collection unbounded");
        }
        if (r.p.pipeline.renderer().HeldChars() > 4096) {
            fail("held text unbounded");
        }
        if (r.held.heldChars() > HeldView::kMaxHeldChars) {
            fail("text held for the view unbounded");
        }
        if (r.p.q.panels.textPanel.size() > 40) {
            fail("Text panel wider than the panel");
        }
    }
    // Port closed, pause over, and a last character that starts nothing flushes what is held.
    const std::string_view last = ".\r\n.";
    r.p.pipeline.AbandonFrame();
    r.held.resume();
    r.p.pipeline.Process(last);
    const std::string logText = r.closeLog();
    const std::size_t logLower = lowerCount(logText);
    const RecordingView& view = r.view;
    // What waited during a pause past the held text's bound is left out of the view: it may show less, never more.
    const bool viewWhole = neverPaused ? view.lower == logLower : view.lower <= logLower;
    if (r.p.q.link.frames == 0) {
        if (logLower != expectedLower || !viewWhole) {
            fail("received text lost");
        }
        if (!UpperCaseKept(fed, logText)) {
            fail("a marker or keyword lost or doubled received text");
        }
    } else if (logLower > expectedLower || !viewWhole) {
        fail("view and log disagree");
    }
    if (cutAnyhow) {
        fed += last;
        const Bytewise bytewise = renderBytewise(setup, fed, last.size());
        if (neverPaused && bytewise.view != view.styled) {
            fail("the view differs from the same text fed byte by byte");
        }
        if (bytewise.log != logText) {
            fail("the log differs from the same text fed byte by byte");
        }
        if (bytewise.messages != r.messages) {
            fail("the messages found depend on how the text was cut");
        }
    }
    return 0;
}
