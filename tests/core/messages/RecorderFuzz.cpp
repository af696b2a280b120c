// Fuzzes the message recorder with arbitrary text in arbitrary chunks, with ticks and mode changes between them.
// The first byte chooses the error marks; the rest is cut into chunks by length bytes, a chunk's length byte
// also saying whether two minutes pass or the mode changes before it. Checks: nothing crashes, every message
// starts with "ZCZC" and holds at most 64 KiB, a complete one ends with "NNNN", its identity and counts are
// those of its text, and when no tick or mode change came between
// the chunks the messages are those of the whole text fed at once. The search query builder gets the text too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/messages/MessageCatalog.h"
#include "core/messages/MessageRecorder.h"

namespace {

using namespace q7400::messages;

void Check(bool ok, const char* what) {
    if (!ok) {
        __builtin_trap();
    }
    (void)what;
}

// The messages of a text found one character at a time, the way the marker scan steps its entries: the
// reference for the recorder's faster search. Each message's text as received (CR kept) and whether it is
// complete.
std::vector<std::pair<std::string, bool>> ReferenceMessages(std::string_view text) {
    auto step = [](const char* pattern, int pos, char c) { return c == pattern[pos] ? pos + 1 : 0; };
    std::vector<std::pair<std::string, bool>> out;
    bool open = false;
    std::string current;
    int zczc = 0;
    int nnnn = 0;
    for (const char c : text) {
        if (open && current.size() == kMaxMessageBytes) {
            out.emplace_back(std::move(current), false);  // the character is looked at again outside
            current.clear();
            open = false;
            nnnn = 0;
        }
        if (!open) {
            zczc = step("ZCZC", zczc, c);
            if (zczc == 4) {
                open = true;
                current = "ZCZC";
                zczc = nnnn = 0;
            }
            continue;
        }
        current += c;
        zczc = step("ZCZC", zczc, c);
        nnnn = step("NNNN", nnnn, c);
        if (nnnn == 4) {
            out.emplace_back(std::move(current), true);
            current.clear();
            open = false;
            zczc = nnnn = 0;
        } else if (zczc == 4) {
            current.resize(current.size() - 4);
            out.emplace_back(std::move(current), false);
            current = "ZCZC";
            zczc = nnnn = 0;
        }
    }
    if (open) {
        out.emplace_back(std::move(current), false);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static const char* const kMarks[] = {"*_", "*", "", "Z", "N*_#"};
    const std::string marks = kMarks[data[0] % 5];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<FinishedMessage> pieces;
    MessageRecorder chunked([&](FinishedMessage&& m) { pieces.push_back(std::move(m)); }, marks);
    std::int64_t t = 0;
    bool interrupted = false;
    std::string fed;
    std::size_t at = 0;
    while (at < input.size()) {
        const auto control = static_cast<std::uint8_t>(input[at++]);
        if ((control & 0xc0) == 0xc0) {
            t += kSilenceMs;
            chunked.tick(t);
            interrupted = true;
        } else if ((control & 0xc0) == 0x80) {
            chunked.modeChanged(t);
            interrupted = true;
        }
        const std::size_t n = std::min<std::size_t>(control & 0x3f, input.size() - at);
        chunked.feed(input.substr(at, n), t);
        fed.append(input.substr(at, n));
        at += n;
        t += 1;
    }
    chunked.flush(t);

    for (const FinishedMessage& m : pieces) {
        Check(m.text.size() <= kMaxMessageBytes, "bounded");
        Check(m.text.rfind("ZCZC", 0) == 0, "starts with ZCZC");
        Check(!m.complete || (m.text.size() >= 8 && m.text.compare(m.text.size() - 4, 4, "NNNN") == 0), "ends");
        Check(m.text.find('\r') == std::string::npos, "line ends");
        Check(m.identity == ParseIdentity(m.text, marks), "identity");
        const ErrorCount n = CountErrors(m.text, marks);
        Check(n.marks == m.errorMarks && n.printable == m.printable, "counts");
        Check(m.ErrorShare() >= 0 && m.ErrorShare() <= 1, "share");
        (void)FirstLine(m.text, m.identity);
    }

    if (!interrupted) {
        std::vector<FinishedMessage> whole;
        MessageRecorder once([&](FinishedMessage&& m) { whole.push_back(std::move(m)); }, marks);
        once.feed(fed, 0);
        once.flush(0);
        Check(whole.size() == pieces.size(), "same count");
        for (std::size_t i = 0; i < whole.size() && i < pieces.size(); ++i) {
            Check(whole[i].text == pieces[i].text && whole[i].complete == pieces[i].complete, "same messages");
        }
        // Found as a character-at-a-time scan finds them (line ends aside, which analysis turns into "\n").
        const auto reference = ReferenceMessages(fed);
        Check(reference.size() == pieces.size(), "the reference's count");
        for (std::size_t i = 0; i < reference.size() && i < pieces.size(); ++i) {
            std::string expected = reference[i].first;
            for (char& c : expected) {
                c = c == '\r' ? '\n' : c;
            }
            Check(expected == pieces[i].text && reference[i].second == pieces[i].complete, "the reference's messages");
        }
    }

    (void)SearchQuery(input.substr(0, 512), marks);
    if (!pieces.empty()) {
        (void)ContainsWords(pieces.front().text, input.substr(0, 64), marks);
    }
    return 0;
}
