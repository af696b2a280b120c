/*
 * Reads and writes a text registry export that holds the application's settings. Parse decodes
 * 8-bit or UTF-16LE text and checks the header that matches the encoding. It keeps the lines
 * before the first section and every other section verbatim. Only the first section that names the
 * application key is parsed into items: values and kept lines, with duplicate names merged
 * case-insensitively. find, set and values work on those items, and set adds the section when
 * there is none. serialize writes a REGEDIT4 header, copies the other sections, and rebuilds the
 * application's section from the items.
 */
#include "core/settings/RegFile.h"

#include <unordered_map>

namespace q7400 {

namespace {

constexpr std::string_view kRegedit4 = "REGEDIT4";
constexpr std::string_view kVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVendorSuffix = "\\Tolvane Software\\";
constexpr std::string_view kRootPath = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tolvane Software\\";

// Folds ASCII and Latin-1 small letters to capitals by subtracting 0x20, so that names compare
// without case; 0xFF is left as it is.
unsigned char Fold(unsigned char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 0x20);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {  // Latin-1 small letters à..þ, not the division sign
        return static_cast<unsigned char>(c - 0x20);
    }
    return c;
}

std::string FoldedName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameValueName(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits as a 32-bit number.
std::optional<std::uint32_t> ParseHex32(std::string_view s) {
    // More than eight digits is refused, so the shifts below never drop a bit.
    if (s.empty() || s.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// "41,42, 0" as bytes; an empty list is zero bytes.
std::optional<std::string> ParseHexBytes(std::string_view s) {
    std::string out;
    // An empty or blank list gives zero bytes.
    if (TrimLeft(TrimRight(s)).empty()) {
        return out;
    }
    while (true) {
        std::size_t comma = s.find(',');
        std::string_view token = TrimLeft(TrimRight(s.substr(0, comma)));
        // Each byte must be one or two hex digits. An empty token, as in "41,,42" or a trailing
        // comma, rejects the whole list.
        if (token.empty() || token.size() > 2) {
            return std::nullopt;
        }
        std::optional<std::uint32_t> b = ParseHex32(token);
        if (!b) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*b));
        if (comma == std::string_view::npos) {
            return out;
        }
        s.remove_prefix(comma + 1);
    }
}

// A quoted text starting at s[0] == '"': \\ and \" are escapes, any other backslash stands for itself.
// Gives the text and moves s past the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& s) {
    std::string out;
    // i starts past the opening quote. Running out of text before a closing quote gives nothing
    // and leaves s unchanged.
    std::size_t i = 1;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out.push_back(s[i + 1]);
            i += 2;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return std::nullopt;
}

// This is the inverse of ParseQuoted: only backslash and quote are escaped.
void AppendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// Each byte becomes two lowercase digits, joined by commas with no blanks, all on one line.
void AppendHexBytes(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
}

void AppendHex32(std::string& out, std::uint32_t v, int minDigits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char buf[8];
    int n = 0;
    // Digits are collected least significant first and written out reversed. Eight places are
    // enough for 32 bits, and the do loop writes at least one digit for zero.
    do {
        buf[n++] = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    // Leading zeros pad to minDigits; for example, 0x1a with 8 gives "0000001a".
    for (int i = n; i < minDigits; ++i) {
        out.push_back('0');
    }
    while (n > 0) {
        out.push_back(buf[--n]);
    }
}

bool IsPrintableAscii(std::string_view s) {
    for (char c : s) {
        // On a signed char, bytes of 0x80 and above are negative and fail here too, so such
        // strings are written in hex form.
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// The file's text as 8-bit characters: UTF-16LE with a byte-order mark is narrowed to Latin-1, characters
// beyond it becoming '?'. Nothing when the UTF-16 text has an odd length.
std::optional<std::string> DecodeText(std::string_view bytes, bool& wide) {
    // wide tells the caller which header to expect: only a byte-order mark of FF FE counts.
    wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!wide) {
        return std::string(bytes);
    }
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Each little-endian code unit becomes one 8-bit character.
        unsigned u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        bool high = u >= 0xD800 && u <= 0xDBFF;
        // A high surrogate followed by a low one is skipped as one character. An unpaired
        // surrogate is above 0xFF and becomes '?' alone.
        if (high && i + 3 < bytes.size()) {
            unsigned next = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 2;  // one character outside Latin-1, written as one '?'
            }
        }
        out.push_back(u <= 0xFF ? static_cast<char>(u) : '?');
    }
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final newline adds no empty last line, but blank lines in the middle are kept as empty
    // views into text.
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Trailing CRs are stripped, so both CR LF and LF endings work.
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// True when a section line names the application key: a key path ending in "\Tolvane Software\<appKey>",
// so exports taken under WOW6432Node or the per-user virtual store are read too.
bool IsOwnSection(std::string_view line, std::string_view appKey) {
    line = TrimRight(line);
    // A "[-...]" line is a deletion section and is never the application's own.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']' || line[1] == '-') {
        return false;
    }
    std::string_view path = line.substr(1, line.size() - 2);
    std::size_t tail = kVendorSuffix.size() + appKey.size();
    // The path must be longer than the suffix, so something comes before the vendor part; both
    // parts compare without case.
    if (path.size() <= tail) {
        return false;
    }
    std::string_view end = path.substr(path.size() - tail);
    return SameValueName(end.substr(0, kVendorSuffix.size()), kVendorSuffix) &&
           SameValueName(end.substr(kVendorSuffix.size()), appKey);
}

// One value line (with the continuation lines of a hex value, taken from lines[next...]); moves next past
// what it used. Nothing when the line is not a value the store understands.
std::optional<std::pair<std::string, RegValue>> ParseValue(const std::vector<std::string_view>& lines,
                                                           std::size_t& next) {
    // The caller passes only lines starting with '"' or '@', so front() is safe. '@' is the
    // default value, with an empty name.
    std::string_view s = lines[next++];
    std::string name;
    if (s.front() == '@') {
        s.remove_prefix(1);
    } else {
        std::optional<std::string> quoted = ParseQuoted(s);
        if (!quoted) {
            return std::nullopt;
        }
        name = std::move(*quoted);
    }
    s = TrimLeft(s);
    if (s.empty() || s.front() != '=') {
        return std::nullopt;
    }
    s = TrimLeft(s.substr(1));

    RegValue value;
    if (!s.empty() && s.front() == '"') {
        std::optional<std::string> text = ParseQuoted(s);
        // Only blanks may follow the closing quote of a string value.
        if (!text || !TrimRight(s).empty()) {
            return std::nullopt;
        }
        value = {kRegSz, std::move(*text)};
    } else if (StartsWithNoCase(s, "dword:")) {
        std::optional<std::uint32_t> v = ParseHex32(TrimRight(s.substr(6)));
        if (!v) {
            return std::nullopt;
        }
        // A dword is kept as four little-endian bytes; for example, dword:00000102 gives 02 01 00
        // 00.
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<std::size_t>(i)] = static_cast<char>((*v >> (8 * i)) & 0xFF);
        }
        value = {kRegDword, std::move(bytes)};
    } else if (StartsWithNoCase(s, "hex")) {
        s.remove_prefix(3);
        // Plain "hex:" is binary, and "hex(N):" takes its type N in hex.
        std::uint32_t type = kRegBinary;
        if (!s.empty() && s.front() == '(') {
            std::size_t close = s.find(')');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            std::optional<std::uint32_t> t = ParseHex32(s.substr(1, close - 1));
            if (!t) {
                return std::nullopt;
            }
            type = *t;
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':') {
            return std::nullopt;
        }
        std::string data(TrimRight(s.substr(1)));
        // A trailing backslash joins the next line, trimmed at both ends, before the bytes are
        // parsed.
        while (!data.empty() && data.back() == '\\') {  // continued on the next line
            data.pop_back();
            if (next >= lines.size() || TrimRight(lines[next]).empty() ||
                std::string_view("[\"@").find(lines[next].front()) != std::string_view::npos) {
                return std::nullopt;  // a continuation is never blank, a section or another value
            }
            data += TrimRight(TrimLeft(lines[next++]));
        }
        std::optional<std::string> bytes = ParseHexBytes(data);
        if (!bytes) {
            return std::nullopt;
        }
        value = {type, std::move(*bytes)};
    } else {
        return std::nullopt;
    }
    return std::make_pair(std::move(name), std::move(value));
}

}  // namespace

bool SameValueName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool IsStorableValueName(std::string_view name) {
    // The explicit length 3 puts the NUL into the set; the literal alone would end before it.
    return name.find_first_of(std::string_view("\0\r\n", 3)) == name.npos;
}

// A fresh document holds one empty head line, so its output has a blank line after the header;
// Parse clears it.
RegDocument::RegDocument(std::string_view appKey) : appKey_(appKey), head_{""} {}

std::optional<RegDocument> RegDocument::Parse(std::string_view bytes, std::string_view appKey) {
    bool wide = false;
    std::optional<std::string> text = DecodeText(bytes, wide);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = SplitLines(*text);
    // REGEDIT4 is required for 8-bit text and the Version 5 header for UTF-16 text; anything else
    // is refused.
    if (lines.empty() || TrimRight(lines[0]) != (wide ? kVersion5 : kRegedit4)) {
        return std::nullopt;
    }

    RegDocument doc(appKey);
    doc.head_.clear();
    std::unordered_map<std::string, std::size_t> seen;  // folded value name -> index in items_
    bool inOwn = false;
    // Blank kept lines at the end of the application's section are dropped, because serialize
    // writes its own blank line after it.
    auto endOwn = [&doc, &inOwn] {  // trailing blank lines of the own section are written afresh
        while (inOwn && !doc.items_.empty() && !doc.items_.back().isValue &&
               TrimRight(doc.items_.back().name).empty()) {
            doc.items_.pop_back();
        }
        inOwn = false;
    };
    std::size_t i = 1;
    while (i < lines.size()) {
        std::string_view line = lines[i];
        if (!line.empty() && line.front() == '[') {
            endOwn();
            // Only the first matching section is parsed; later ones are kept verbatim like foreign
            // sections.
            inOwn = !doc.own_ && IsOwnSection(line, appKey);
            if (inOwn) {
                doc.own_ = doc.sections_.size();
            }
            doc.sections_.push_back({std::string(line), {}});
            ++i;
            continue;
        }
        // Lines between the header and the first section go to head_.
        if (doc.sections_.empty()) {
            doc.head_.emplace_back(line);
            ++i;
            continue;
        }
        if (!inOwn) {
            doc.sections_.back().lines.emplace_back(line);
            ++i;
            continue;
        }
        std::size_t next = i;
        std::optional<std::pair<std::string, RegValue>> value;
        if (!line.empty() && (line.front() == '"' || line.front() == '@')) {
            value = ParseValue(lines, next);
        }
        if (!value) {  // kept as it is; a failed value's continuation lines are kept one by one after it
            doc.items_.push_back({false, std::string(line), {}});
            ++i;
            continue;
        }
        i = next;
        // Names are keyed folded, so "Foo" and "FOO" share the first item's place and keep its
        // spelling.
        auto [it, added] = seen.try_emplace(FoldedName(value->first), doc.items_.size());
        if (added) {
            doc.items_.push_back({true, std::move(value->first), std::move(value->second)});
        } else {
            doc.items_[it->second].value = std::move(value->second);  // a later line wins, as on import
        }
    }
    endOwn();
    return doc;
}

const RegValue* RegDocument::find(std::string_view name) const {
    // This is a linear search for the first value whose name matches without case. The pointer
    // points into items_, so a later set that adds an item can leave it dangling.
    for (const Item& item : items_) {
        if (item.isValue && SameValueName(item.name, name)) {
            return &item.value;
        }
    }
    return nullptr;
}

void RegDocument::set(std::string_view name, RegValue value) {
    for (Item& item : items_) {
        // An existing value keeps its stored name's spelling and takes the new value.
        if (item.isValue && SameValueName(item.name, name)) {
            item.value = std::move(value);
            return;
        }
    }
    // With no own section, one is appended after every other section under the root path.
    if (!own_) {
        own_ = sections_.size();
        sections_.push_back({std::string("[").append(kRootPath).append(appKey_).append("]"), {}});
    }
    items_.push_back({true, std::string(name), std::move(value)});
}

std::vector<std::pair<std::string, RegValue>> RegDocument::values() const {
    std::vector<std::pair<std::string, RegValue>> out;
    for (const Item& item : items_) {
        if (item.isValue) {
            out.emplace_back(item.name, item.value);
        }
    }
    return out;
}

std::string RegDocument::serialize() const {
    // The header is always REGEDIT4, whatever the input encoding, since the output is 8-bit text.
    std::string out(kRegedit4);
    out.push_back('\n');
    for (const std::string& line : head_) {
        out.append(line).push_back('\n');
    }
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        if (own_ != s) {
            out.append(section.header).push_back('\n');
            for (const std::string& line : section.lines) {
                out.append(line).push_back('\n');
            }
            continue;
        }
        // A blank line is added before the own section unless the output already ends in one.
        if (out.size() < 2 || out.compare(out.size() - 2, 2, "\n\n") != 0) {
            out.push_back('\n');  // a blank line before the section, as exports have
        }
        out.append(section.header).push_back('\n');
        for (const Item& item : items_) {
            if (!item.isValue) {
                out.append(item.name).push_back('\n');
                continue;
            }
            if (item.name.empty()) {
                out.push_back('@');
            } else {
                AppendQuoted(out, item.name);
            }
            out.push_back('=');
            const RegValue& v = item.value;
            // A string is quoted only when every byte is printable ASCII; any other string goes to
            // the hex(type) form below.
            if (v.type == kRegSz && IsPrintableAscii(v.data)) {
                AppendQuoted(out, v.data);
            } else if (v.type == kRegDword && v.data.size() == 4) {
                std::uint32_t n = 0;
                for (int i = 3; i >= 0; --i) {
                    n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
                }
                out.append("dword:");
                AppendHex32(out, n, 8);
            } else {
                if (v.type == kRegBinary) {
                    out.append("hex:");
                } else {
                    out.append("hex(");
                    AppendHex32(out, v.type, 1);
                    out.append("):");
                }
                AppendHexBytes(out, v.data);
            }
            out.push_back('\n');
        }
        // The own section is always followed by a blank line.
        out.push_back('\n');
    }
    return out;
}

}  // namespace q7400
