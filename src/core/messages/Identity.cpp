#include "core/messages/Identity.h"

#include <array>
#include <vector>

namespace q7400::messages {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// How one received character fits a character class of a header: it is of the class, it is an error mark
// (which could have been anything), or it does not fit.
enum class Fit { Yes, Mark, No };

struct Matcher {
    std::string_view marks;
    bool sawMark = false;

    bool Mark(char c) const { return marks.find(c) != std::string_view::npos; }
    // Each character of shape is 'L' (a letter A-Z) or 'D' (a digit) or itself.
    bool Match(std::string_view token, std::string_view shape) {
        if (token.size() != shape.size()) {
            return false;
        }
        for (std::size_t i = 0; i < token.size(); ++i) {
            const char c = token[i];
            const char s = shape[i];
            const bool fits = s == 'L' ? IsUpper(c) : s == 'D' ? IsDigit(c) : c == s;
            if (fits) {
                continue;
            }
            if (!Mark(c)) {
                return false;
            }
            sawMark = true;
        }
        return true;
    }
};

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
        if (out.size() > 4) {
            break;  // no heading has more groups; a long line is not looked at further
        }
    }
    return out;
}

// Two digits in range, unless one of them is an error mark.
bool InRange(std::string_view two, int lo, int hi) {
    if (!IsDigit(two[0]) || !IsDigit(two[1])) {
        return true;
    }
    const int v = (two[0] - '0') * 10 + (two[1] - '0');
    return v >= lo && v <= hi;
}

enum class HeadingFit { No, Yes, Garbled };

// TTAAii CCCC YYGGgg [BBB]: T1T2A1A2 letters, ii digits, CCCC letters, day 01-31, hour 00-23, minute 00-59;
// BBB is RRx, CCx, AAx (x a letter) or Pxx (a segment).
HeadingFit MatchHeading(std::string_view line, std::string_view marks, Identity& out) {
    const std::vector<std::string_view> t = Tokens(line);
    if (t.size() != 3 && t.size() != 4) {
        return HeadingFit::No;
    }
    Matcher m{marks};
    if (!m.Match(t[0], "LLLLDD") || !m.Match(t[1], "LLLL") || !m.Match(t[2], "DDDDDD")) {
        return HeadingFit::No;
    }
    if (!InRange(t[2].substr(0, 2), 1, 31) || !InRange(t[2].substr(2, 2), 0, 23) ||
        !InRange(t[2].substr(4, 2), 0, 59)) {
        return HeadingFit::No;
    }
    if (t.size() == 4 && !m.Match(t[3], "RRL") && !m.Match(t[3], "CCL") && !m.Match(t[3], "AAL") &&
        !m.Match(t[3], "PLL")) {
        return HeadingFit::No;
    }
    if (m.sawMark) {
        return HeadingFit::Garbled;
    }
    out.heading.assign(t[0]).append(" ").append(t[1]).append(" ").append(t[2]);
    if (t.size() == 4) {
        out.bbb.assign(t[3]);
    }
    return HeadingFit::Yes;
}

// The lines of text, at most n of them.
std::vector<std::string_view> FirstLines(std::string_view text, std::size_t n) {
    std::vector<std::string_view> lines;
    while (lines.size() < n) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos) {
            break;
        }
        text.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace

std::string Identity::Text() const {
    switch (kind) {
        case IdentityKind::Navtex:
            return std::string{station, subject} + number;
        case IdentityKind::Wmo:
            return bbb.empty() ? heading : heading + " " + bbb;
        case IdentityKind::None:
            break;
    }
    return {};
}

Identity ParseIdentity(std::string_view text, std::string_view marks) {
    Identity id;
    if (text.substr(0, 4) != "ZCZC") {
        return id;
    }
    const std::vector<std::string_view> lines = FirstLines(text, 4);
    const std::string_view rest = lines[0].substr(4);

    // NAVTEX: B1B2B3B4 right after the blanks, then a blank or the line end.
    std::string_view b = rest;
    while (!b.empty() && b.front() == ' ') {
        b.remove_prefix(1);
    }
    if (b.size() >= 4 && (b.size() == 4 || b[4] == ' ' || b[4] == '\t')) {
        Matcher m{marks};
        if (m.Match(b.substr(0, 4), "LLDD")) {
            if (m.sawMark) {
                id.garbledHeader = true;
                return id;
            }
            id.kind = IdentityKind::Navtex;
            id.station = b[0];
            id.subject = b[1];
            id.number.assign(b.substr(2, 2));
            return id;
        }
    }

    // WMO: the rest of the ZCZC line (usually a press sequence number), then the next three lines.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = i == 0 ? rest : lines[i];
        Identity found;
        switch (MatchHeading(TrimBlanks(line), marks, found)) {
            case HeadingFit::Yes:
                found.kind = IdentityKind::Wmo;
                return found;
            case HeadingFit::Garbled:
                id.garbledHeader = true;
                return id;
            case HeadingFit::No:
                break;
        }
    }
    return id;
}

bool IsNewVersion(const Identity& identity) {
    return identity.kind == IdentityKind::Wmo && identity.bbb.size() == 3 &&
           (identity.bbb.starts_with("CC") || identity.bbb.starts_with("AA"));
}

std::string BaseKey(const Identity& identity) {
    return identity.kind == IdentityKind::Wmo ? identity.heading : "";
}

std::optional<std::string> DedupKey(const Identity& identity) {
    switch (identity.kind) {
        case IdentityKind::Navtex:
            if (identity.number == "00") {
                return std::nullopt;
            }
            return identity.Text();
        case IdentityKind::Wmo:
            // RRx (delayed) is the same bulletin; a correction, an amendment or a segment is a bulletin of its own.
            if (identity.bbb.starts_with("RR")) {
                return identity.heading;
            }
            return identity.Text();
        case IdentityKind::None:
            break;
    }
    return std::nullopt;
}

ErrorCount CountErrors(std::string_view text, std::string_view marks) {
    // Branch-free loops the compiler turns into vector code: every message passes through here once.
    ErrorCount n;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        n.printable += static_cast<std::size_t>((u > ' ') & (u != 0x7f));
    }
    std::array<bool, 256> counted{};
    for (char mark : marks) {
        const auto u = static_cast<unsigned char>(mark);
        if (counted[u] || u <= ' ' || u == 0x7f) {
            continue;  // a mark given twice counts once; a blank or control character is never printable
        }
        counted[u] = true;
        std::size_t k = 0;
        for (char c : text) {
            k += static_cast<std::size_t>(c == mark);
        }
        n.marks += k;
    }
    return n;
}

std::string_view SubjectName(char subject) {
    switch (subject) {
        case 'A':
            return "navigational warning";
        case 'B':
            return "meteorological warning";
        case 'C':
            return "ice report";
        case 'D':
            return "search and rescue, piracy, tsunami";
        case 'E':
            return "meteorological forecast";
        case 'F':
            return "pilot service";
        case 'G':
            return "AIS";
        case 'H':
            return "LORAN";
        case 'J':
            return "satellite navigation";
        case 'K':
            return "other navigation aids";
        case 'L':
            return "navigational warning (additional to A)";
        case 'V':
        case 'W':
        case 'X':
        case 'Y':
            return "special services";
        case 'Z':
            return "no message on hand";
        default:
            return "unassigned";
    }
}

bool IsVitalSubject(char subject) {
    return subject == 'A' || subject == 'B' || subject == 'D' || subject == 'L';
}

std::string FirstLine(std::string_view text, const Identity& identity, std::size_t maxLength) {
    const std::string heading = identity.Text();
    bool first = true;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (first) {
            first = false;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        if (line == "NNNN") {
            break;
        }
        if (identity.kind == IdentityKind::Wmo) {
            Identity again;
            again.kind = IdentityKind::Wmo;
            if (MatchHeading(line, "", again) == HeadingFit::Yes && again.Text() == heading) {
                continue;
            }
        }
        return std::string(line.substr(0, maxLength));
    }
    return {};
}

}  // namespace q7400::messages
