#include "core/receive/DisplayText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace q7400 {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

}  // namespace

void RemoveChar(std::string& text, char c) {
    // The stretches between occurrences are found with memchr and moved down whole: most texts hold none, and
    // a line-end character comes once a line.
    std::size_t out = text.find(c);
    if (out == std::string::npos) {
        return;
    }
    std::size_t from = out + 1;
    while (from < text.size()) {
        std::size_t next = text.find(c, from);
        if (next == std::string::npos) {
            next = text.size();
        }
        char* const data = text.data();
        std::copy(data + from, data + next, data + out);  // a memmove: out lies before from
        out += next - from;
        from = next + 1;
    }
    text.resize(out);
}

std::size_t FindControl(std::string_view text, std::size_t from) {
    // Eight characters at a time: in a word w, (w - 0x2020...) & ~w & 0x8080... has a bit set exactly when one of
    // its bytes is below 0x20 (a byte from 0x80 up has its top bit set in w, so not in ~w); the word is then
    // searched one byte at a time. Received text is mostly printable, with a line end every line.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, sizeof w);
        if (((w - kOnes * 0x20) & ~w & kOnes * 0x80) != 0) {
            break;
        }
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) >= 0x20) {
        ++at;
    }
    return at;
}

void DisplayText::append(unsigned char c, std::string& out) {
    // Display form of the byte: control characters as "<code>", BEL as a beep when MesgBeeps is on.
    char single = '\0';
    bool isSingle = false;
    char code[8];
    std::size_t codeLen = 0;
    if (c == 7) {
        if (options_.MesgBeeps) {
            shell_.beep();
        } else {
            code[0] = '<';
            code[1] = '7';
            code[2] = '>';
            codeLen = 3;
        }
    } else if (c < 32 && c != 10 && c != 13) {
        code[0] = '<';
        char* const end = std::to_chars(code + 1, code + sizeof code - 1, static_cast<unsigned>(c)).ptr;
        *end = '>';
        codeLen = static_cast<std::size_t>(end + 1 - code);
    } else {
        single = static_cast<char>(c);
        isSingle = true;
    }
    const bool isCr = isSingle && single == kCr;
    const bool isLf = isSingle && single == kLf;
    auto emitT = [&] {
        if (isSingle) {
            out.push_back(single);
        } else {
            out.append(code, codeLen);
        }
    };
    // Line-end machine: CR LF becomes one CR; see CrLfState.
    int& s = crLf_;
    switch (s) {
        case 0:
            if (isCr) {
                s = 1;
            } else {
                emitT();
            }
            break;
        case 1:
            if (isCr) {
                s = 2;
            } else if (isLf) {
                s = 0;
                out.push_back(kCr);
            } else {
                s = 0;
                emitT();
            }
            break;
        case 2:
            if (isCr) {
                s = 0;
                out.push_back(kCr);
            } else if (isLf) {
                s = 3;
            } else {
                s = 0;
                emitT();
            }
            break;
        default:  // 3
            s = 0;
            out.push_back(kCr);
            if (isLf) {
                out.push_back(kCr);
            } else {
                emitT();
            }
            break;
    }
}

std::string DisplayText::ConvertChar(unsigned char c) {
    std::string out;
    append(c, out);
    return out;
}

void DisplayText::Convert(std::string_view raw, std::string& display) {
    // Outside a line end a run of characters from space up passes unchanged and is copied whole; a control
    // character, and every character while a line end is open, goes through ConvertChar's rules one by one.
    std::size_t at = 0;
    while (at < raw.size()) {
        if (crLf_ == 0) {
            const std::size_t stop = FindControl(raw, at);
            display.append(raw.substr(at, stop - at));
            at = stop;
            if (at == raw.size()) {
                break;
            }
        }
        append(static_cast<unsigned char>(raw[at]), display);
        ++at;
    }
}

}  // namespace q7400
