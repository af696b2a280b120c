/*
 * Decodes SYNOP weather reports (land AAXX, ship BBXX, mobile OOXX) from a header's Section0 and a
 * list of received tokens into a Report of Groups and decoded Fields. A Reader walks the tokens;
 * at each place a Scorer lambda is called once per candidate reading to test it, then once more
 * with apply set to write the chosen reading into the Fields. Candidates are the token as received
 * and, when repair is on, readings that assume radio damage: letters for figures, one-bit errors,
 * and groups split or run together. decode reads section 0, then the section-1 groups in rising
 * indicator order, then switches sections at each marker; Section3State carries what earlier
 * section-3 groups allow next. isReport, looksLikeShipStart and looksLikeLandStart judge from the
 * same scorers whether tokens make up a report.
 */
#include "core/synop/SynopDecoder.h"

#include "core/synop/SynopWords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace q7400::synop {

namespace {

// The character printed for each 5-bit teleprinter code in figure case and in letter case.
constexpr char kFigures[32] = {'\0', '3', '\n', '-', ' ', '\'', '8', '7', '\r', '$', '4', '\'', ',', '!', ':', '(',
                               '5',  '"', ')',  '2', '#', '6',  '0', '1', '9',  '?', '&', '\0', '.', '/', ';', '\0'};
// Indexed by the same 5-bit code as kFigures, giving the letter-case character; '\0' marks codes
// that print nothing. codeOfLetter searches this table, and figureReadings then reads the same
// index in kFigures to find the figure the code would have printed in figure case.
constexpr char kLetters[32] = {'\0', 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J',  'N', 'F', 'C', 'K',
                               'T',  'Z', 'L',  'W', 'H', 'Y', 'P', 'Q', 'O',  'B', 'G', '\0', 'M', 'X', 'V', '\0'};

// The characters a group may hold: '/' stands for a figure that was not reported.
bool isFigure(char c) {
    return (c >= '0' && c <= '9') || c == '/';
}
// Unlike isFigure, '/' is not a digit, so callers can tell a reported figure from a missing one.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The search is case-insensitive and returns the first matching index, or -1 for digits, signs and
// anything else not in kLetters.
int codeOfLetter(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 32; ++i) {
        // The u != '\0' test keeps a NUL character from matching the table's empty entries.
        if (kLetters[i] == u && u != '\0') {
            return i;
        }
    }
    return -1;
}

// Codes that print `c` in figure case; '+' and '=' are the international layout's signs on two codes.
std::vector<int> codesOfFigureSign(char c) {
    // These two signs are returned directly; the table search below is never made for them.
    if (c == '+') {
        return {0x11};
    }
    if (c == '=') {
        return {0x1E};
    }
    // A sign can stand at more than one index of kFigures, so every matching code is kept. Blanks,
    // line ends and NUL never yield a code here, so they are never read back as damaged figures.
    std::vector<int> codes;
    for (int i = 0; i < 32; ++i) {
        if (kFigures[i] == c && c != '\0' && c != ' ' && c != '\n' && c != '\r') {
            codes.push_back(i);
        }
    }
    return codes;
}

// Models a single flipped bit: each of the five bits of `code` is inverted in turn, and the
// figure-case character of each neighbouring code is appended when it is a figure or '/' and not
// already in `out`. The order of `out` follows the bit order, so later duplicates are dropped
// rather than earlier ones.
void addOneBitFigures(int code, std::string& out) {
    for (int bit = 0; bit < 5; ++bit) {
        const char f = kFigures[code ^ (1 << bit)];
        if (isFigure(f) && out.find(f) == std::string::npos) {
            out.push_back(f);
        }
    }
}

// Digit value at `i`, or -1 for "/" or anything else.
int digitAt(const std::string& g, std::size_t i) {
    // An index past the end also gives -1, so callers may read fixed positions of a short group
    // without checking its length first.
    return i < g.size() && isDigit(g[i]) ? g[i] - '0' : -1;
}

// Number made of g[pos, pos+len), or -1 if any of it is not a figure.
int numAt(const std::string& g, std::size_t pos, std::size_t len) {
    // Any character in the range that is not a digit, including '/', makes the whole field -1.
    // Example: numAt("12345", 1, 3) is 234; numAt("12/45", 1, 3) is -1; a range running past the
    // end is -1 as well.
    if (pos + len > g.size()) {
        return -1;
    }
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
        if (!isDigit(g[i])) {
            return -1;
        }
        v = v * 10 + (g[i] - '0');
    }
    return v;
}

// False when the range runs past the end; true when every character in it is '/'.
bool slashes(const std::string& g, std::size_t pos, std::size_t len) {
    if (pos + len > g.size()) {
        return false;
    }
    return std::all_of(g.begin() + static_cast<long>(pos), g.begin() + static_cast<long>(pos + len),
                       [](char c) { return c == '/'; });
}

// A field of `len` characters that is either all figures or all "/" (missing).
bool fieldOk(const std::string& g, std::size_t pos, std::size_t len) {
    // A mixed field such as "1/" fails both tests and is rejected, so a scorer never takes half a
    // value.
    return numAt(g, pos, len) >= 0 || slashes(g, pos, len);
}

// Exactly five characters, each a digit or '/'; longer or shorter tokens need a split or merge
// reading to pass.
bool isGroup5(const std::string& g) {
    return g.size() == 5 && std::all_of(g.begin(), g.end(), isFigure);
}

// Returns an uppercased copy; the argument is left untouched.
std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return u;
}

// One decimal, as the decoded values are shown in words.
std::string fmt1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Signed tenths: sn 0 positive, 1 negative.
std::optional<double> signedTenths(const std::string& g) {
    // The sign figure is the group's second character and the value its last three, in tenths.
    // Example: "10153" gives 15.3, "11053" gives -5.3.
    const int sn = digitAt(g, 1);
    int v = numAt(g, 2, 3);
    // Example: "1015/" fails numAt over three figures, but "15" reads, so the value becomes 150,
    // that is 15.0.
    if (v < 0 && g.size() == 5 && g[4] == '/' && numAt(g, 2, 2) >= 0) {
        v = numAt(g, 2, 2) * 10;  // tenths not reported
    }
    // A sign figure other than 0 or 1, including '/', makes the whole group unreadable.
    if ((sn != 0 && sn != 1) || v < 0) {
        return std::nullopt;
    }
    return (sn == 1 ? -v : v) / 10.0;
}

// A pressure group's four figures in tenths of hPa with the thousands dropped.
double pressureOf(int v) {
    // Four figures under 1000 lost their leading 1. Example: 0132 gives 1013.2 hPa, 9987 gives
    // 998.7 hPa.
    return v < 1000 ? 1000.0 + v / 10.0 : v / 10.0;
}

// A decoded field: its value, or none where the group had slashes (the readers give -1 for those).
std::optional<int> known(int v) {
    // Turns the -1 that digitAt and numAt give for '/' into an empty optional.
    return v >= 0 ? std::optional<int>(v) : std::nullopt;
}

// Indexed by the tR figure; entry 0 is never read here, as both users require tr > 0. Example: tR
// 5 gives 1 h.
constexpr int kTrHours[10] = {0, 6, 12, 18, 24, 1, 2, 3, 9, 15};

// RRR (code table 3590) in mm, for a value other than 990 (a trace): 991-999 are tenths.
double precipitationMm(int rrr) {
    // Example: 991 gives 0.1 mm, 999 gives 0.9 mm; 0 to 989 are whole millimetres as they stand.
    return rrr > 990 ? (rrr - 990) / 10.0 : rrr;
}

// A precipitation group's RRR and tR into a report's fields (sections 1 and 3 have their own).
void setPrecipitation(int rrr, int tr, std::optional<double>& amount, bool& trace, std::optional<int>& hours) {
    // 990 only sets the trace flag and leaves the amount untouched; a missing RRR (-1) leaves both
    // alone. A tR of 0 or missing leaves the hours unset.
    if (rrr == 990) {
        trace = true;
    } else if (rrr >= 0) {
        amount = precipitationMm(rrr);
    }
    if (tr > 0) {
        hours = kTrHours[tr];
    }
}

// A precipitation group's RRR and tR in words: "3.0 mm in 1 h", "trace in 6 h".
std::string precipitationWords(int rrr, int tr) {
    // A missing RRR (-1) is named before the trace case is tested; otherwise the amount goes
    // through precipitationMm, so 995 is shown as 0.5 mm.
    std::string m = "precipitation " + (rrr < 0      ? std::string("missing")
                                        : rrr == 990 ? std::string("trace")
                                                     : fmt1(precipitationMm(rrr)) + " mm");
    if (tr > 0) {
        m += " in " + std::to_string(kTrHours[tr]) + " h";
    }
    return m;
}

// Cloud cover (code table 2700) in words: "3/8", "sky obscured", "missing".
std::string oktaWords(int n) {
    // Only 9 is named specially; any other figure is shown as that many eighths.
    return n < 0 ? "missing" : n == 9 ? "sky obscured" : std::to_string(n) + "/8";
}

// One candidate reading of the current place. consumed counts tokens used: 1 for one token, 2 for
// two merged tokens, 0 for the first five characters of a long token whose rest stays in place as
// leftover. edits ranks repairs in pick: each changed character adds one, a split starts at 1 or
// 2, a merge at 1. how describes the repair for the Group.
struct Cand {
    std::string text;      // the group as read
    std::string received;  // what it was read from
    std::size_t consumed = 1;
    std::string leftover;  // rest of a split token, read next
    std::string junk;      // unreadable head of a split token
    int edits = 0;
    std::string how;
};

// Scores one reading of a group in its place: < 0 does not fit, else higher fits better. `apply` writes
// the values into the report (only for the reading chosen).
using Scorer = std::function<int(const std::string& g, bool asIs, bool apply)>;

// Holds its own copy of the tokens, so it can rewrite a token in place when a split leaves
// characters to read next, and records every group it reads, skips or accepts into the Report it
// was given, which must outlive it. pos_ only moves forward.
class Reader {
public:
    Reader(const std::vector<std::string>& tokens, bool repair, Report& r) : toks_(tokens), repair_(repair), r_(r) {}

    bool atEnd() const { return pos_ >= toks_.size(); }
    const std::string& cur() const { return toks_[pos_]; }
    // Null past the end, so callers can look ahead without checking the size.
    const std::string* peek(std::size_t k) const { return pos_ + k < toks_.size() ? &toks_[pos_ + k] : nullptr; }

    // Either a chosen candidate, or, when repairs tie with different texts, the readings that
    // tied; both are empty when nothing fits.
    struct Pick {
        std::optional<Cand> cand;
        std::vector<std::string> alternatives;
    };

    // Only the sign of a score is used here. The token as received wins at once when it fits, so
    // no repair is ever weighed against it. Without repair, a token that does not fit ends the
    // search. Otherwise every repair reading that fits is ranked by its edits alone, and the
    // readings with the fewest edits are kept.
    Pick pick(const Scorer& score) const {
        Pick p;
        const std::string& tok = cur();
        if (score(tok, true, false) >= 0) {
            p.cand = Cand{tok, tok, 1, {}, {}, 0, {}};
            return p;
        }
        if (!repair_) {
            return p;
        }
        int best = -1;
        std::vector<Cand> top;
        for (Cand& c : repairs()) {
            int s = score(c.text, false, false);
            if (s < 0) {
                continue;
            }
            // Among repairs only the number of changed characters ranks: two readings that both fit
            // with as few changes are ambiguous, whatever else would favour one of them.
            s = std::max(0, 1000 - c.edits);
            // Example: two readings with one edit each both rank 999 and are kept; a reading with
            // two edits ranks 998 and is dropped.
            if (s > best) {
                best = s;
                top.clear();
            }
            if (s == best) {
                top.push_back(std::move(c));
            }
        }
        if (top.empty()) {
            return p;
        }
        // The same text reached by different routes is not ambiguous: the first kept candidate is
        // taken with its own consumed count and repair description, so the order in which repairs
        // lists its bases decides which route is recorded.
        const bool same = std::all_of(top.begin(), top.end(), [&](const Cand& c) { return c.text == top[0].text; });
        if (same) {
            p.cand = top[0];
        } else {
            // Each differing text is listed once, in the order first reached, for the Undecodable
            // group a following skip records.
            for (const Cand& c : top) {
                if (std::find(p.alternatives.begin(), p.alternatives.end(), c.text) == p.alternatives.end()) {
                    p.alternatives.push_back(c.text);
                }
            }
        }
        return p;
    }

    // Reads the current place with `score`; on success applies it and records the group.
    bool read(const Scorer& score, int section, const std::function<std::string(const std::string&)>& meaning) {
        // At the end there is nothing to read; the scorer is not called.
        if (atEnd()) {
            return false;
        }
        Pick p = pick(score);
        // A failed read records nothing itself: the alternatives are stored so that the skip the
        // caller makes next can attach them to the Undecodable group.
        if (!p.cand) {
            lastAlternatives_ = std::move(p.alternatives);
            return false;
        }
        const Cand& c = *p.cand;
        // The second call writes the values; asIs is true here only when no character was changed,
        // so a split reading with no changed figure is still checked as a repair.
        score(c.text, c.edits == 0, true);
        // The unreadable head of a long token read from its end is recorded first, so the groups
        // keep the order in which they were received.
        if (!c.junk.empty()) {
            addRaw(c.junk, section, GroupState::Undecodable, {});
        }
        Group g;
        g.received = c.received;
        g.text = c.text;
        g.section = section;
        g.state = c.edits > 0 ? GroupState::Repaired : GroupState::Decoded;
        g.repair = c.how;
        g.meaning = meaning(c.text);
        if (c.edits > 0) {
            ++r_.repaired;
        }
        r_.groups.push_back(std::move(g));
        // A reading of the first five characters of a long token: the token is replaced by its
        // remaining characters and the position stays, so the next read starts on them.
        if (c.consumed == 0) {
            toks_[pos_] = c.leftover;
        } else {
            pos_ += c.consumed;
        }
        return true;
    }

    // Keeps the current token raw in place and moves on.
    void skip(int section, GroupState state, std::string meaning = {}) {
        // The alternatives of the last failed pick are attached only to an Undecodable group, and
        // are cleared either way, so they never attach to a later group.
        Group& g = addRaw(cur(), section, state, std::move(meaning));
        if (state == GroupState::Undecodable) {
            g.alternatives = std::move(lastAlternatives_);
        }
        lastAlternatives_.clear();
        ++pos_;
    }

    // Moves on without recording anything; the caller records the group itself, as the section
    // markers do.
    void advance() { ++pos_; }

    // True when a group after the current one, before the next section marker, starts with `figure`. With
    // repair, a letter printed for it after a lost figure shift and a group split in two count as well.
    bool aheadInSection(char figure) const {
        // The scan starts after the current token and stops at a three-character token of one
        // repeated figure 2 to 9, the next section marker.
        for (std::size_t i = pos_ + 1; i < toks_.size(); ++i) {
            const std::string& t = toks_[i];
            if (t.size() == 3 && t[0] >= '2' && t[0] <= '9' && t[1] == t[0] && t[2] == t[0]) {
                return false;
            }
            // Shorter tokens count only with repair, and only when they and the token after them
            // make five characters together, as a merge reading would.
            const bool whole =
                t.size() >= 5 || (repair_ && i + 1 < toks_.size() && t.size() + toks_[i + 1].size() == 5);
            // With repair, a first character counts when figureReadings gives exactly the wanted
            // figure and no other reading.
            if (whole && (t[0] == figure || (repair_ && figureReadings(t[0]) == std::string(1, figure)))) {
                return true;
            }
        }
        return false;
    }

    // Takes the current token as `text`, a repaired reading.
    void accept(int section, const std::string& text, std::string meaning, std::string how) {
        // Records the current token as a Repaired group with the text the caller read from it and
        // always moves one token on; no scorer is called, so the caller has already written the
        // Fields.
        Group g;
        g.received = cur();
        g.text = text;
        g.section = section;
        g.state = GroupState::Repaired;
        g.meaning = std::move(meaning);
        g.repair = std::move(how);
        ++r_.repaired;
        r_.groups.push_back(std::move(g));
        ++pos_;
    }
    // Lets decode branch on the repair option without reaching into the options itself.
    bool repair() const { return repair_; }

private:
    // The returned reference points into the Report's group vector and is valid only until the
    // next group is pushed; skip uses it at once.
    Group& addRaw(const std::string& text, int section, GroupState state, std::string meaning) {
        Group g;
        g.received = text;
        g.text = text;
        g.section = section;
        g.state = state;
        // An Undecodable group given no meaning gets "not readable"; other states keep the meaning
        // as given, even when empty.
        g.meaning = state == GroupState::Undecodable && meaning.empty() ? "not readable" : std::move(meaning);
        if (state == GroupState::Undecodable) {
            ++r_.undecodable;
        }
        r_.groups.push_back(std::move(g));
        return r_.groups.back();
    }

    // Readings of the current token that assume radio damage.
    std::vector<Cand> repairs() const {
        // Builds the bases by token length: five characters are tried as they stand, six to
        // sixteen as their first five and as their last five, and under five merged with the next
        // token when the two make five. Any other token gives no readings at all.
        const std::string& tok = cur();
        std::vector<Cand> bases;
        if (tok.size() == 5) {
            bases.push_back(Cand{tok, tok, 1, {}, {}, 0, {}});
        } else if (tok.size() > 5 && tok.size() <= 16) {
            // Example: "1201530134" gives "12015" with "30134" left to read next (one edit), and
            // "30134" with "12015" as junk (two edits), so when both fit unchanged the first five
            // win.
            bases.push_back(Cand{tok.substr(0, 5), tok.substr(0, 5), 0, tok.substr(5), {}, 1, "split"});
            bases.push_back(Cand{tok.substr(tok.size() - 5),
                                 tok.substr(tok.size() - 5),
                                 1,
                                 {},
                                 tok.substr(0, tok.size() - 5),
                                 2,
                                 "split"});
        } else if (tok.size() < 5 && pos_ + 1 < toks_.size() && tok.size() + toks_[pos_ + 1].size() == 5) {
            // The received text keeps the blank so the Group shows both tokens as they came.
            bases.push_back(Cand{tok + toks_[pos_ + 1], tok + " " + toks_[pos_ + 1], 2, {}, {}, 1, "merged"});
        }
        std::vector<Cand> out;
        for (const Cand& b : bases) {
            // Every character's figure readings are combined; a character with none, or more than
            // 256 combinations, drops the whole base.
            std::vector<std::string> readings(b.text.size());
            std::size_t combos = 1;
            for (std::size_t i = 0; i < b.text.size(); ++i) {
                readings[i] = figureReadings(b.text[i]);
                combos *= std::max<std::size_t>(readings[i].size(), 1);
                if (readings[i].empty() || combos > 256) {
                    combos = 0;
                    break;
                }
            }
            if (combos == 0) {
                continue;
            }
            // An odometer over the reading indexes, the last character turning fastest; the loop
            // below advances it after each combination.
            std::vector<std::size_t> idx(b.text.size(), 0);
            for (std::size_t n = 0; n < combos; ++n) {
                Cand c = b;
                bool letters = false;
                bool signs = false;
                for (std::size_t i = 0; i < b.text.size(); ++i) {
                    c.text[i] = readings[i][idx[i]];
                    // Each changed character counts as an edit; a letter marks the reading as
                    // letters for figures, any other character as a one-bit error.
                    if (c.text[i] != b.text[i]) {
                        ++c.edits;
                        (std::isalpha(static_cast<unsigned char>(b.text[i])) ? letters : signs) = true;
                    }
                }
                std::string how = b.how;
                auto add = [&how](const char* what) { how = how.empty() ? what : how + ", " + what; };
                if (letters) {
                    add("letters for figures");
                }
                if (signs) {
                    add("one-bit error");
                }
                c.how = how;
                // Readings with no edit at all are dropped, as pick tried the token as received
                // already; a split base starts with edits, so its unchanged reading is kept.
                if (c.edits > 0) {
                    out.push_back(std::move(c));
                }
                // Carries over like a counter: the last index is increased, and any index that
                // runs past its readings wraps to 0 and increases the one before it.
                for (std::size_t i = b.text.size(); i-- > 0;) {
                    if (++idx[i] < readings[i].size()) {
                        break;
                    }
                    idx[i] = 0;
                }
            }
        }
        return out;
    }

    // Rewritten in place when a split reading leaves characters to read next.
    std::vector<std::string> toks_;
    std::size_t pos_ = 0;
    bool repair_;
    Report& r_;
    // Alternatives from the last failed read, kept until skip takes or clears them.
    std::vector<std::string> lastAlternatives_;
};

// ---- section 0 ----

int scoreYyggiw(const std::string& g, Fields* f) {
    // YY must be a day 1 to 31 and GG an hour 0 to 24; iw may be 0, 1, 3, 4 or '/'. Example:
    // "12061" reads as day 12, 06 UTC, iw 1. A null Fields makes this a test only.
    if (!isGroup5(g)) {
        return -1;
    }
    const int yy = numAt(g, 0, 2);
    const int gg = numAt(g, 2, 2);
    const int iw = digitAt(g, 4);
    if (yy < 1 || yy > 31 || gg < 0 || gg > 24 || (g[4] != '/' && iw != 0 && iw != 1 && iw != 3 && iw != 4)) {
        return -1;
    }
    // A '/' wind indicator leaves iw unset, so windUnit later reports the unit as missing.
    if (f) {
        f->day = yy;
        f->hour = gg;
        if (iw >= 0) {
            f->iw = iw;
        }
    }
    return 100;
}

std::string meaningYyggiw(const Fields& f) {
    // Called only after the group scored, so day and hour are set; the zeros are not expected to
    // show.
    std::string m = "day " + std::to_string(f.day.value_or(0)) + ", " + std::to_string(f.hour.value_or(0)) + " UTC";
    if (auto u = f.windUnit()) {
        m += ", wind in " + *u;
    } else {
        m += ", wind unit missing";
    }
    return m;
}

// Three to nine letters and figures, at least one of them an uppercase letter or a figure, so a
// word in lower case is refused while a word such as "SHIP" passes.
bool isCallSign(const std::string& t) {
    if (t.size() < 3 || t.size() > 9) {
        return false;
    }
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
           std::any_of(t.begin(), t.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)) || isDigit(c); });
}

int scoreLat(const std::string& g, Fields* f) {
    // 99LaLaLa in tenths of a degree, at most 900 (90.0); the hemisphere is set only when the
    // longitude's quadrant is read.
    if (!isGroup5(g) || g[0] != '9' || g[1] != '9') {
        return -1;
    }
    const int la = numAt(g, 2, 3);
    if (la < 0 || la > 900) {
        return -1;
    }
    if (f) {
        f->lat = la / 10.0;
    }
    return 100;
}

// QcLoLoLoLo: quadrant 1, 3, 5 or 7 and longitude in tenths up to 1800. Quadrants 5 and 7 make the
// longitude negative; 3 and 5 negate a latitude already stored, so the latitude must be applied
// first, and since apply runs once per group the sign is flipped once.
int scoreLon(const std::string& g, Fields* f) {
    if (!isGroup5(g)) {
        return -1;
    }
    const int qc = digitAt(g, 0);
    const int lo = numAt(g, 1, 4);
    if ((qc != 1 && qc != 3 && qc != 5 && qc != 7) || lo < 0 || lo > 1800) {
        return -1;
    }
    if (f) {
        f->lon = (qc == 5 || qc == 7 ? -lo : lo) / 10.0;
        if (f->lat && (qc == 3 || qc == 5)) {
            f->lat = -*f->lat;
        }
    }
    return 100;
}

// Three decimals, for positions sent with extra figures.
std::string fmt3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A ship position sent with more figures than the code has ("9928185 788121" = 28.185N 88.121W): the
// latitude has two whole degrees, the longitude as many decimals as the latitude.
bool readExtendedPosition(const std::string& lat, const std::string& lon, Fields& f) {
    // Each group must be six to eight characters; the latitude starts with "99".
    if (lat.size() < 6 || lat.size() > 8 || lat[0] != '9' || lat[1] != '9' || lon.size() < 6 || lon.size() > 8) {
        return false;
    }
    // Two whole degrees of latitude follow the "99", so the rest are decimals. Example: "9928185"
    // has seven characters, giving three decimals.
    const int decimals = static_cast<int>(lat.size()) - 4;
    const int la = numAt(lat, 2, lat.size() - 2);
    const int qc = digitAt(lon, 0);
    const int lo = numAt(lon, 1, lon.size() - 1);
    // The figures the longitude has after its quadrant, less the decimals, must be two or three
    // whole degrees. Example: "788121" has five figures after the quadrant, less three decimals,
    // leaving two.
    const int whole = static_cast<int>(lon.size()) - 1 - decimals;
    if (la < 0 || lo < 0 || (qc != 1 && qc != 3 && qc != 5 && qc != 7) || whole < 2 || whole > 3) {
        return false;
    }
    // Latitudes of six, seven and eight characters give two, three and four decimals. Example:
    // 28185 / 1000 is 28.185 and 88121 / 1000 is 88.121, which quadrant 7 makes negative.
    const double scale = decimals == 2 ? 100.0 : decimals == 3 ? 1000.0 : 10000.0;
    const double latitude = la / scale;
    const double longitude = lo / scale;
    // Checked before the signs are applied, so these are the coordinates' sizes.
    if (latitude > 90.0 || longitude > 180.0) {
        return false;
    }
    // The latitude's side is set here from the quadrant directly, as scoreLon does for a latitude
    // read before it.
    f.lat = qc == 3 || qc == 5 ? -latitude : latitude;
    f.lon = qc == 5 || qc == 7 ? -longitude : longitude;
    return true;
}

// "99" and a sign no group has, four or five characters: a latitude group damaged past reading.
bool isDamagedLatitude(const std::string& g) {
    // Letters do not count, since they may be figures after a lost figure shift; only a sign or
    // other character no group holds marks the latitude as damaged.
    return (g.size() == 4 || g.size() == 5) && g[0] == '9' && g[1] == '9' &&
           std::any_of(g.begin() + 2, g.end(),
                       [](char c) { return !isFigure(c) && !std::isalnum(static_cast<unsigned char>(c)); });
}

// A damaged position group that could not be read may still pin its coordinate between two values: its
// first five characters are read as figureReadings gives them, one character with no reading at all
// standing for any figure, and every reading that fits the place counts. `quadrant` gets the one quadrant
// (Qc) all longitude readings share, 0 when they differ; nothing is given when the readings span more
// than ten degrees.
std::optional<std::pair<int, int>> damagedCoordinate(const std::string& tok, bool longitude, int* quadrant) {
    // Only the first five characters are used, so a longer token is read by its head.
    if (tok.size() < 5) {
        return std::nullopt;
    }
    std::string readings[5];
    int unknown = 0;
    std::size_t combos = 1;
    for (std::size_t i = 0; i < 5; ++i) {
        readings[i] = figureReadings(tok[i]);
        // '/' is removed because a missing figure cannot give a coordinate.
        readings[i].erase(std::remove(readings[i].begin(), readings[i].end(), '/'), readings[i].end());
        if (readings[i].empty()) {
            // A character with no figure reading stands for any figure; more than one such
            // character, or over 1000 combinations, gives nothing.
            readings[i] = "0123456789";
            ++unknown;
        }
        combos *= readings[i].size();
    }
    if (unknown > 1 || combos > 1000) {
        return std::nullopt;
    }
    int lo = 9999;
    int hi = -1;
    int qc = -1;
    std::size_t idx[5] = {};
    std::string g(5, '0');
    // The same odometer as in the Reader's repairs, over all five characters.
    for (std::size_t n = 0; n < combos; ++n) {
        for (std::size_t i = 0; i < 5; ++i) {
            g[i] = readings[i][idx[i]];
        }
        // The longitude's value is its last four figures, the latitude's its last three; numAt
        // gives -1 when a reading holds something other than a digit.
        const int v = longitude ? numAt(g, 1, 4) : numAt(g, 2, 3);
        const int q = g[0] - '0';
        const bool fits =
            longitude ? (q == 1 || q == 3 || q == 5 || q == 7) && v <= 1800 : g[0] == '9' && g[1] == '9' && v <= 900;
        if (fits) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // The first fitting quadrant is kept; any fitting reading with another quadrant sets
            // 0, which no later reading can undo, as every quadrant that fits is above 0. A
            // latitude reading always gives 9, which callers do not ask for.
            qc = qc < 0 || qc == q ? q : 0;
        }
        for (std::size_t i = 5; i-- > 0;) {
            if (++idx[i] < readings[i].size()) {
                break;
            }
            idx[i] = 0;
        }
    }
    // hi stays -1 when no reading fits. A spread over 100 tenths, ten degrees, gives nothing.
    if (hi < 0 || hi - lo > 100) {
        return std::nullopt;
    }
    if (quadrant) {
        *quadrant = qc;
    }
    return std::make_pair(lo, hi);
}

// ---- section 1 ----

int scoreIndicators(const std::string& g, bool asIs, Fields* f) {
    // iRixhVV: iR 0 to 4 or '/', ix 1 to 7 or '/', h any figure or '/', VV two figures or "//".
    // Example: "32598" reads as iR 3, ix 2, h 5, VV 98.
    if (!isGroup5(g)) {
        return -1;
    }
    const int ir = digitAt(g, 0);
    const int ix = digitAt(g, 1);
    int vv = numAt(g, 3, 2);
    if ((g[0] != '/' && ir > 4) || (g[1] != '/' && (ix < 1 || ix > 7)) || !fieldOk(g, 3, 2) ||
        (vv > 50 && vv < 56 && !asIs)) {
        return -1;
    }
    // VV 51 to 55 pass only as received, so a repair never lands on them.
    if (vv > 50 && vv < 56) {
        vv = -1;  // an unused visibility code: the group stands, the visibility is not known
    }
    if (f) {
        // Fields are written only for figures; a '/' leaves the optional as it was.
        auto set = [](std::optional<int>& o, int v) {
            if (v >= 0) {
                o = v;
            }
        };
        set(f->ir, ir);
        set(f->ix, ix);
        set(f->hCode, digitAt(g, 2));
        set(f->vvCode, vv);
    }
    return 100;
}

// Nddff: dd 00 to 36, 99 or "//", ff any two figures or "//". Example: "81820" gives cover 8/8,
// wind from 180 degrees, speed 20.
int scoreWind(const std::string& g, bool asIs, Fields* f) {
    if (!isGroup5(g) || !fieldOk(g, 1, 2) || !fieldOk(g, 3, 2)) {
        return -1;
    }
    const int dd = numAt(g, 1, 2);
    const int ff = numAt(g, 3, 2);
    if (dd > 36 && dd != 99) {
        return -1;
    }
    if (!asIs && dd >= 0 && ff >= 0 && ((dd == 0) != (ff == 0))) {
        return -1;  // a repair must not invent calm with wind, or wind without a direction
    }
    if (f) {
        // The cloud cover is stored only when its figure is reported.
        if (digitAt(g, 0) >= 0) {
            f->n = digitAt(g, 0);
        }
        if (dd == 99) {
            f->ddVariable = true;
        } else if (dd >= 0) {
            // dd is in tens of degrees; 99 is kept as a flag instead.
            f->dd = dd * 10;
        }
        if (ff >= 0) {
            f->ff = ff;
        }
    }
    return 100;
}

// iRixhVV in words: where precipitation is reported, the kind of station and its weather group, the
// height of the lowest cloud and the visibility.
std::string indicatorWords(const std::string& g) {
    // Each figure is turned into words on its own, so a missing one is named missing while the
    // rest still read. When visibilityCodeWords gives no text the VV figures are shown as a code.
    static const char* const kIr[5] = {"precipitation in sections 1 and 3", "precipitation in section 1",
                                       "precipitation in section 3", "no precipitation", "precipitation not measured"};
    static const char* const kIx[8] = {"",
                                       "manned station",
                                       "manned station, no significant weather",
                                       "manned station, weather not observed",
                                       "automatic station",
                                       "automatic station, no significant weather",
                                       "automatic station, weather not observed",
                                       "automatic station, own weather code"};
    const int ir = digitAt(g, 0);
    const int ix = digitAt(g, 1);
    const int h = digitAt(g, 2);
    const int vv = numAt(g, 3, 2);
    std::string m = ir >= 0 && ir <= 4 ? kIr[ir] : "precipitation indicator missing";
    m += std::string("; ") + (ix >= 1 && ix <= 7 ? kIx[ix] : "station type missing");
    m += "; lowest cloud " + (h >= 0 ? cloudBaseWords(h) : std::string("missing"));
    const std::string v = vv >= 0 ? visibilityCodeWords(vv) : std::string();
    m += "; visibility " + (v.empty() ? (vv >= 0 ? "code " + g.substr(3, 2) : std::string("missing")) : v);
    return m;
}

// The unit comes from iw in section 0, so a report whose iw is missing shows the speed with the
// unit marked missing.
std::string windMeaning(const Fields& f) {
    std::string m = "cloud cover " + oktaWords(f.n.value_or(-1)) + ", wind ";
    if (f.ddVariable) {
        m += "variable";
    } else if (f.dd) {
        m += *f.dd == 0 ? "calm" : "from " + std::to_string(*f.dd) + "\xB0";
    } else {
        m += "direction missing";
    }
    // The speed is left out only when both direction and speed are 0, shown as calm alone.
    if (f.ff && !(f.dd && *f.dd == 0 && *f.ff == 0)) {
        m += " " + std::to_string(*f.ff) + " " + f.windUnit().value_or("(unit missing)");
    } else if (!f.ff) {
        m += ", speed missing";
    }
    return m;
}

// Optional section-1 group with indicator above `last`. Repaired readings must pass the cross-checks.
int scoreSection1(const std::string& g, bool asIs, int last, Fields& cur, Fields* f, std::string* meaning) {
    // Section-1 groups must come in rising indicator order: d must exceed the last indicator read,
    // with 0 before the first. Each skipped indicator lowers the score by 3, though the callers
    // shown here only test its sign. cur is the Fields decoded so far and serves the cross-checks;
    // f and meaning are written only on apply.
    if (!isGroup5(g)) {
        return -1;
    }
    const int d = digitAt(g, 0);
    if (d < 1 || d <= last) {
        return -1;
    }
    // Example: with last 2, a 4-group scores 100 - 3 * 1 = 97.
    const int score = 100 - 3 * (d - last - 1);
    std::string m;
    switch (d) {
        case 1: {
            // All four figures missing still counts as the group, so the order stays right.
            if (slashes(g, 1, 4)) {
                m = "air temperature missing";
                break;
            }
            auto t = signedTenths(g);
            // As received, -80 to 60 degrees are accepted; a repair must read between -50 and 50.
            if (!t || *t < -80 || *t > 60 || (!asIs && (*t < -50 || *t > 50))) {
                return -1;
            }
            if (f) {
                f->t = *t;
            }
            if (meaning) {
                m = "air temperature " + fmt1(*t) +
                    " \xB0"
                    "C";
            }
            break;
        }
        case 2: {
            if (slashes(g, 1, 4)) {
                m = "dew point missing";
                break;
            }
            // sn 9 gives relative humidity in place of a dew point, 0 to 100 percent.
            if (digitAt(g, 1) == 9) {
                const int u = numAt(g, 2, 3);
                if (u < 0 || u > 100) {
                    return -1;
                }
                if (f) {
                    f->rh = u;
                }
                if (meaning) {
                    m = "relative humidity " + std::to_string(u) + " %";
                }
                break;
            }
            auto td = signedTenths(g);
            if (!td || *td < -90 || *td > 40) {
                return -1;
            }
            if (!asIs && (!cur.t || *td > *cur.t)) {
                return -1;  // a repaired dew point needs a temperature to be checked against
            }
            if (f) {
                f->td = *td;
            }
            if (meaning) {
                m = "dew point " + fmt1(*td) +
                    " \xB0"
                    "C";
            }
            break;
        }
        case 3: {
            // The value must be four figures; a mix of figures and '/' counts as a missing
            // pressure, not a failed group.
            const int v = numAt(g, 1, 4);
            if (v < 0) {
                if (!std::all_of(g.begin() + 1, g.end(), isFigure)) {
                    return -1;
                }
                m = "station pressure missing";
                break;
            }
            const double p = pressureOf(v);
            // Example: "30132" gives 1013.2 hPa. A repair is held to 500 to 1080 hPa.
            if (p < 400 || p > 1100 || (!asIs && (p < 500 || p > 1080))) {
                return -1;
            }
            if (f) {
                f->p0 = p;
            }
            if (meaning) {
                m = "station pressure " + fmt1(p) + " hPa";
            }
            break;
        }
        case 4: {
            const int a3 = digitAt(g, 1);
            // These second figures mark 4a3hhh, the geopotential of a standard surface, in place
            // of a sea-level pressure; kLevel is read only for them.
            if (a3 == 1 || a3 == 2 || a3 == 5 || a3 == 7 || a3 == 8) {
                const int hhh = numAt(g, 2, 3);
                if (hhh < 0) {
                    return -1;
                }
                static constexpr int kLevel[10] = {0, 1000, 925, 0, 0, 500, 0, 700, 850, 0};
                // Examples: 850 hPa with 457 gives 1457 gpm; 700 hPa with 012 gives 3012 and with
                // 950 gives 2950; 1000 hPa with 520 gives -20; 500 hPa with 557 gives 5570.
                const int level = kLevel[a3];
                // The thousands are left out; where each surface lies tells them. 1000 hPa: 500 and above
                // are below sea level. 925 hPa: about 100 to 1100 m, so figures under 100 are 1000 m and
                // more. 850 hPa: 1000 to 2000 m. 700 hPa: 2500 to 3500 m. 500 hPa: in decametres.
                const int gpm = level == 500                  ? hhh * 10
                                : level == 700                ? (hhh >= 500 ? 2000 : 3000) + hhh
                                : level == 850                ? 1000 + hhh
                                : level == 1000 && hhh >= 500 ? 500 - hhh
                                : level == 925 && hhh < 100   ? 1000 + hhh
                                                              : hhh;
                if (!asIs) {
                    return -1;  // no repair reads a pressure group as a geopotential
                }
                if (f) {
                    f->isobaricSurface = level;
                    f->geopotential = gpm;
                }
                if (meaning) {
                    m = "geopotential of " + std::to_string(level) + " hPa: " + std::to_string(gpm) + " gpm";
                }
                break;
            }
            // Any other second figure reads as a sea-level pressure 4PPPP.
            const int v = numAt(g, 1, 4);
            if (v < 0) {
                // A missing sea-level pressure is taken only as received.
                if (!std::all_of(g.begin() + 1, g.end(), isFigure) || !asIs) {
                    return -1;
                }
                m = "sea-level pressure missing";
                break;
            }
            const double p = pressureOf(v);
            // A repair must also fit the station pressure already read: 920 to 1070 hPa, station
            // pressure at most 3 hPa above it, at most 300 hPa below it, and at most 40 hPa below
            // it where the station pressure is 1000 hPa or more. Example: station 1013.2, repaired
            // 1060.0 differs by 46.8 and is refused.
            if (p < 850 || p > 1090 ||
                (!asIs && (p < 920 || p > 1070 || (cur.p0 && *cur.p0 > p + 3) || (cur.p0 && p - *cur.p0 > 300) ||
                           (cur.p0 && *cur.p0 >= 1000 && p - *cur.p0 > 40)))) {
                return -1;
            }
            if (f) {
                f->pppp = p;
            }
            if (meaning) {
                m = "sea-level pressure " + fmt1(p) + " hPa";
            }
            break;
        }
        case 5: {
            const int a = digitAt(g, 1);
            const int ppp = numAt(g, 2, 3);
            // 5appp: a 0 to 8 or '/', ppp three figures or "///"; a repair may not read a change
            // over 15.0 hPa.
            if ((g[1] != '/' && a > 8) || !fieldOk(g, 2, 3) || (!asIs && ppp > 150)) {
                return -1;
            }
            // The tendency gives the change its sign: 0-3 higher than 3 hours ago, 5-8 lower, 4 the same.
            std::optional<double> dp;
            // A tendency of 4 with a change other than 0 does not agree, so no signed change is
            // set, though a and ppp are still stored. Example: a 7, ppp 012 gives -1.2 hPa.
            if (a >= 0 && ppp >= 0 && (a != 4 || ppp == 0)) {
                dp = (a >= 5 ? -ppp : ppp) / 10.0;
            }
            if (f) {
                if (a >= 0) {
                    f->a = a;
                }
                if (ppp >= 0) {
                    f->ppp = ppp / 10.0;
                }
                if (dp) {
                    f->dp = *dp;
                }
            }
            if (meaning) {
                if (dp && *dp != 0) {
                    m = "pressure " + fmt1(std::abs(*dp)) + " hPa " + (*dp > 0 ? "higher" : "lower") + " than 3 h ago";
                } else if (dp) {
                    m = "pressure the same as 3 h ago";
                } else {
                    m = "pressure change " + (ppp >= 0 ? fmt1(ppp / 10.0) + " hPa" : std::string("missing"));
                }
                m += a >= 0 ? " (" + tendencyWords(a) + ")" : std::string(", tendency missing");
            }
            break;
        }
        case 6: {
            // 6RRRtR: RRR three figures or "///", tR a figure or '/'.
            const int rrr = numAt(g, 1, 3);
            const int tr = digitAt(g, 4);
            if (!fieldOk(g, 1, 3) || (g[4] != '/' && tr < 0)) {
                return -1;
            }
            // iR 2 to 4: no precipitation group in section 1, so a repair cannot make one.
            if (!asIs && cur.ir && *cur.ir >= 2) {
                return -1;
            }
            if (f) {
                setPrecipitation(rrr, tr, f->rrr, f->rrrTrace, f->tR);
            }
            if (meaning) {
                m = precipitationWords(rrr, tr);
            }
            break;
        }
        case 7: {
            // 7wwW1W2: ww two figures or "//"; W1 and W2 are stored only when reported.
            if (!fieldOk(g, 1, 2)) {
                return -1;
            }
            if (f) {
                if (numAt(g, 1, 2) >= 0) {
                    f->ww = numAt(g, 1, 2);
                }
                if (digitAt(g, 3) >= 0) {
                    f->w1 = digitAt(g, 3);
                }
                if (digitAt(g, 4) >= 0) {
                    f->w2 = digitAt(g, 4);
                }
            }
            if (meaning) {
                // ix 7: the automatic station's own code tables.
                const bool automaticCode = cur.ix == 7;
                // With words: "text (05)"; without: "code 05".
                auto words = [](const std::string& text, const std::string& code) {
                    return (text.empty() ? "code " : text + " (") + code + (text.empty() ? "" : ")");
                };
                const int ww = numAt(g, 1, 2);
                m = "present weather " +
                    (ww >= 0 ? words(presentWeatherWords(ww, automaticCode), g.substr(1, 2)) : std::string("missing"));
                m += "; past weather ";
                for (std::size_t i = 3; i < 5; ++i) {
                    const int w = digitAt(g, i);
                    m += std::string(i == 4 ? ", " : "") +
                         (w >= 0 ? words(pastWeatherWords(w, automaticCode), g.substr(i, 1)) : std::string("missing"));
                }
            }
            break;
        }
        case 8: {
            // 8NhCLCMCH takes any figures and '/', so it never fails once the indicator fits.
            if (f) {
                auto set = [&](std::optional<int>& o, std::size_t i) {
                    if (digitAt(g, i) >= 0) {
                        o = digitAt(g, i);
                    }
                };
                set(f->nh, 1);
                set(f->cl, 2);
                set(f->cm, 3);
                set(f->ch, 4);
            }
            if (meaning) {
                auto layer = [&g](std::size_t i, std::string (*words)(int)) {
                    const int v = digitAt(g, i);
                    return v >= 0 ? words(v) : std::string("not visible");
                };
                m = "low (or middle) cloud " + oktaWords(digitAt(g, 1)) + "; low: " + layer(2, lowCloudWords) +
                    "; middle: " + layer(3, middleCloudWords) + "; high: " + layer(4, highCloudWords);
            }
            break;
        }
        case 9: {
            // 9GGgg: hour 0 to 24, minute 0 to 59; a '/' in either fails the group.
            const int gg = numAt(g, 1, 2);
            const int mm = numAt(g, 3, 2);
            if (gg < 0 || gg > 24 || mm < 0 || mm > 59) {
                return -1;
            }
            if (f) {
                f->obsHour = gg;
                f->obsMinute = mm;
            }
            if (meaning) {
                m = "observed at " + g.substr(1, 2) + ":" + g.substr(3, 2) + " UTC";
            }
            break;
        }
        default:
            return -1;
    }
    if (meaning) {
        *meaning = m;
    }
    return score;
}

// True when `cur` and `next` read as received are section-1 groups from 1snTTT on, in order: the
// indicator and wind groups before them were lost.
bool laterGroupsFollow(const std::string& cur, const std::string* next) {
    // Read as received with a scratch Fields, so none of the cross-checks against earlier groups
    // apply. Example: "10153 20102" gives true, "10153 10102" false, since the second indicator
    // must rise.
    Fields scratch;
    const int d = digitAt(cur, 0);
    return next && d >= 1 && d <= 3 && scoreSection1(cur, true, 0, scratch, nullptr, nullptr) >= 0 &&
           scoreSection1(*next, true, d, scratch, nullptr, nullptr) >= 0;
}

// ---- sections 2 to 4 ----

// Half-metres (wave heights of section 2) in metres: "1.5 m".
std::string halfMetres(int v) {
    // Example: 3 gives "1.5 m".
    return fmt1(v / 2.0) + " m";
}

int scoreSection2(const std::string& g, bool asIs, int last, Fields* f, std::string* meaning) {
    // Indicators 0 to 8 in rising order, starting from -1 so 0 may come first; each skipped
    // indicator lowers the score by 2.
    if (!isGroup5(g)) {
        return -1;
    }
    const int d = digitAt(g, 0);
    if (d < 0 || d > 8 || d <= last) {
        return -1;
    }
    std::string m;
    switch (d) {
        case 0: {
            const int ss = digitAt(g, 1);
            const int v = numAt(g, 2, 3);
            if (slashes(g, 1, 4)) {
                m = "sea temperature missing";
                break;
            }
            // Ss 0 to 7, odd values negative; as received up to 40.0 degrees, a repair up to 35.0.
            // Example: "01025" gives -2.5.
            if (ss < 0 || ss > 7 || v < 0 || v > (asIs ? 400 : 350)) {
                return -1;
            }
            const double sst = (ss % 2 ? -v : v) / 10.0;
            if (f) {
                f->sst = sst;
            }
            if (meaning) {
                m = "sea temperature " + fmt1(sst) +
                    " \xB0"
                    "C";
            }
            break;
        }
        case 1:
        case 2:
        case 4:
        case 5: {
            // Waves: period in seconds, height in half-metres.
            if (!fieldOk(g, 1, 2) || !fieldOk(g, 3, 2)) {
                return -1;
            }
            const int period = numAt(g, 1, 2);
            const int height = numAt(g, 3, 2);
            if (f) {
                // Picks the period field for the indicator, so one path serves all four wave
                // groups.
                std::optional<int>& p = d == 1   ? f->measuredWavePeriod
                                        : d == 2 ? f->wavePeriod
                                        : d == 4 ? f->swellPeriod1
                                                 : f->swellPeriod2;
                if (period >= 0) {
                    p = period;
                }
                if (height >= 0) {
                    if (d == 2) {
                        f->waveHeight = height;
                    } else {
                        (d == 1 ? f->measuredWaveHeight : d == 4 ? f->swellHeight1 : f->swellHeight2) = height / 2.0;
                    }
                }
            }
            if (meaning) {
                m = d == 1 ? "measured waves" : d == 2 ? "wind waves" : d == 4 ? "first swell" : "second swell";
                m += ": period " + (period >= 0 ? std::to_string(period) + " s" : std::string("missing")) +
                     ", height " + (height >= 0 ? halfMetres(height) : std::string("missing"));
            }
            break;
        }
        case 3: {
            if (!fieldOk(g, 1, 2) || !fieldOk(g, 3, 2)) {
                return -1;
            }
            const int d1 = numAt(g, 1, 2);
            const int d2 = numAt(g, 3, 2);
            // Directions 01 to 36 in tens of degrees; 00 (none) and 99 (confused) pass but are not
            // stored.
            if ((d1 > 36 && d1 != 99) || (d2 > 36 && d2 != 99)) {
                return -1;
            }
            if (f) {
                if (d1 >= 1 && d1 <= 36) {
                    f->swellDir1 = d1 * 10;
                }
                if (d2 >= 1 && d2 <= 36) {
                    f->swellDir2 = d2 * 10;
                }
            }
            if (meaning) {
                auto dir = [](int v) {
                    return v < 0     ? std::string("missing")
                           : v == 0  ? std::string("none")
                           : v == 99 ? std::string("confused")
                                     : std::to_string(v * 10) + "\xB0";
                };
                m = "swell from " + dir(d1) + ", second swell from " + dir(d2);
            }
            break;
        }
        case 6: {
            // 6IsEsEsRs: ice accretion on the ship.
            const int is = digitAt(g, 1);
            const int es = numAt(g, 2, 2);
            const int rs = digitAt(g, 4);
            // 6IsEsEsRs: Is 1 to 5 or '/', EsEs two figures or "//", Rs 0 to 4 or '/'.
            if ((g[1] != '/' && (is < 1 || is > 5)) || !fieldOk(g, 2, 2) || (g[4] != '/' && rs > 4)) {
                return -1;
            }
            if (f) {
                if (is >= 0) {
                    f->iceSource = is;
                }
                if (es >= 0) {
                    f->iceThickness = es;
                }
                if (rs >= 0) {
                    f->iceRate = rs;
                }
            }
            if (meaning) {
                static const char* const kSource[6] = {"",     "ocean spray",   "fog", "spray and fog",
                                                       "rain", "spray and rain"};
                static const char* const kRate[5] = {"not building up", "building up slowly", "building up rapidly",
                                                     "melting or breaking up slowly", "melting or breaking up rapidly"};
                m = "ice accretion" + (is >= 1 ? std::string(" from ") + kSource[is] : std::string()) + ", " +
                    (es >= 0 ? std::to_string(es) + " cm" : std::string("thickness missing")) +
                    (rs >= 0 ? std::string(", ") + kRate[rs] : std::string());
            }
            break;
        }
        case 7: {
            // 70HwaHwaHwa: wave height in tenths of a metre.
            const int h = numAt(g, 2, 3);
            // The second figure must be 0; the height is three figures or "///".
            if (g[1] != '0' || !fieldOk(g, 2, 3)) {
                return -1;
            }
            if (f && h >= 0) {
                f->waveHeightTenths = h / 10.0;
            }
            if (meaning) {
                m = "wave height " + (h >= 0 ? fmt1(h / 10.0) + " m" : std::string("missing"));
            }
            break;
        }
        case 8: {
            // 8swTbTbTb: wet-bulb temperature; sw 0-2 measured, 5-7 computed, 1 and 6 negative, 2 and 7 iced bulb.
            if (slashes(g, 1, 4)) {
                m = "wet-bulb temperature missing";
                break;
            }
            const int sw = digitAt(g, 1);
            const int v = numAt(g, 2, 3);
            // sw may be 0, 1, 2, 5, 6 or 7; the value is at most 40.0 degrees.
            if (sw < 0 || (sw > 2 && sw < 5) || sw > 7 || v < 0 || v > 400) {
                return -1;
            }
            const bool negative = sw == 1 || sw == 2 || sw == 6 || sw == 7;
            const double tb = (negative ? -v : v) / 10.0;
            if (f) {
                f->wetBulb = tb;
            }
            if (meaning) {
                m = "wet-bulb temperature " + fmt1(tb) + " \xB0" + "C" + (sw >= 5 ? " (computed)" : " (measured)") +
                    (sw == 2 || sw == 7 ? ", iced bulb" : "");
            }
            break;
        }
        default:
            return -1;
    }
    if (meaning) {
        *meaning = m;
    }
    // Example: with last 0, a 2-group scores 100 - 2 * 1 = 98.
    return 100 - 2 * (d - last - 1);
}

// 222Dsvs in words: the ship's course (code table 0700) and speed (code table 4451).
std::string courseWords(const std::string& marker) {
    // The marker's fourth figure is the course, the fifth the speed; both missing give no words at
    // all.
    static const char* const kSpeed[10] = {"stopped",  "1-5 kt",   "6-10 kt",  "11-15 kt", "16-20 kt",
                                           "21-25 kt", "26-30 kt", "31-35 kt", "36-40 kt", "over 40 kt"};
    const int ds = digitAt(marker, 3);
    const int vs = digitAt(marker, 4);
    if (ds < 0 && vs < 0) {
        return {};
    }
    return ", ship's course " + (ds >= 0 ? directionWords(ds) : std::string("missing")) + ", speed " +
           (vs >= 0 ? kSpeed[vs] : "missing");
}

// What a section-3 group was read as, beyond its indicator figure: the reading changes what the next
// groups may be.
enum class S3Kind {
    Group,       // an ordinary group 0 to 9
    Sunshine24,  // 55SSS: radiation groups over 24 hours may follow
    Sunshine1,   // 553SS: radiation groups over the past hour may follow
    Radiation,   // a radiation group after a sunshine group
    Announce,    // 5540j: the next 4FFFF group is the radiation of kind j (7 or 8)
    Period,      // 907tt: the period of the groups after it
    Speed,       // 00fff: the speed of the 91x group before it
    Regional,    // 80000: regional groups follow
};

// Kept for one report's section 3 and updated by decode after each applied read from kind. last
// starts at -1 so a 0-group may come first.
struct Section3State {
    int last = -1;
    int run = 0;                      // 24 after 55SSS, 1 after 553SS: radiation groups may follow; 0 otherwise
    int radiation = -1;               // j of the last radiation group of the run
    int announced = 0;                // 7 or 8 after 5540j
    bool sixIsPrecipitation = false;  // set per group: a 6-group after the radiation groups is 6RRRtR
    bool regional = false;            // after 80000, the rest of the section is kept as regional groups
    int periodTt = -1;                // tt of a 907tt group, the period of the 91x groups after it
    int speedGroup = -1;              // after 91xff with ff 99, the SpSp of the group whose speed 00fff gives
    S3Kind kind = S3Kind::Group;      // what the group just scored was read as (written when applied)
};

// Radiation kinds by j, for 55SSS (24 h, J/cm2) and 553SS (past hour, kJ/m2); 7 and 8 follow 5540j.
const char* radiationWords(int j) {
    // Any j outside 0 to 8 is shown as plain radiation.
    static const char* const kKind[9] = {
        "net radiation (positive)", "net radiation (negative)",     "global solar radiation",
        "diffuse solar radiation",  "downward long-wave radiation", "upward long-wave radiation",
        "short-wave radiation",     "net short-wave radiation",     "direct solar radiation"};
    return j >= 0 && j <= 8 ? kKind[j] : "radiation";
}

// Amount and genus of a cloud layer: " 3/8 cirrocumulus", ", amount missing, genus missing".
std::string cloudWords(int oktas, int genus) {
    // The separator changes with what is missing: ", " after a missing amount, a blank after a
    // reported one.
    return (oktas >= 0 ? " " + oktaWords(oktas) : std::string(", amount missing")) +
           (genus >= 0 ? (oktas >= 0 ? " " : ", ") + genusWords(genus) : std::string(", genus missing"));
}

// hshs of 8NsChshs (code table 1677) in metres: 00-50 by 30 m, 56-80 by 300 m from 1800 m, 81-88 by 1500 m
// from 10500 m. 89 and 90-99 give a range, not a height.
std::optional<int> layerHeight(int hshs) {
    // Examples: 20 gives 600 m, 56 gives 1800 m, 80 gives 9000 m, 81 gives 10500 m, 88 gives 21000
    // m. 51 to 55 and 89 to 99 give nothing.
    if (hshs >= 0 && hshs <= 50) {
        return hshs * 30;
    }
    if (hshs >= 56 && hshs <= 80) {
        return (hshs - 50) * 300;
    }
    if (hshs >= 81 && hshs <= 88) {
        return 9000 + (hshs - 80) * 1500;
    }
    return std::nullopt;
}

std::string layerHeightWords(int hshs) {
    // 0 is shown as a range, since layerHeight gives 0 m for it; 89 to 99 index kRange from 89.
    // Example: 89 gives "above 21000 m". 51 to 55 give empty text.
    static const char* const kRange[11] = {"above 21000 m",
                                           "below 50 m",
                                           "50-100 m",
                                           "100-200 m",
                                           "200-300 m",
                                           "300-600 m",
                                           "600-1000 m",
                                           "1000-1500 m",
                                           "1500-2000 m",
                                           "2000-2500 m",
                                           "2500 m or more, or no cloud"};
    if (hshs == 0) {
        return "below 30 m";
    }
    if (const auto h = layerHeight(hshs)) {
        return std::to_string(*h) + " m";
    }
    return hshs >= 89 && hshs <= 99 ? kRange[hshs - 89] : std::string();
}

// Depth of new snow or diameter of a deposit, two figures (code tables 3870 in cm and 3570 in mm): 00-55 as
// they stand, 56-90 in tens from 60, 91-96 tenths, 97 under a tenth, 98 over 400, 99 not measurable.
std::string twoFigureAmount(int v, const char* unit) {
    // Examples: 56 gives 60, 90 gives 400, 93 gives 0.3, 97 under 0.1, 98 over 400, anything above
    // 98 not measurable.
    char buf[48];
    if (v <= 55) {
        std::snprintf(buf, sizeof buf, "%d %s", v, unit);
    } else if (v <= 90) {
        std::snprintf(buf, sizeof buf, "%d %s", (v - 50) * 10, unit);
    } else if (v <= 96) {
        std::snprintf(buf, sizeof buf, "0.%d %s", v - 90, unit);
    } else if (v == 97) {
        std::snprintf(buf, sizeof buf, "under 0.1 %s", unit);
    } else if (v == 98) {
        std::snprintf(buf, sizeof buf, "over 400 %s", unit);
    } else {
        std::snprintf(buf, sizeof buf, "not measurable");
    }
    return buf;
}

// The period the highest gust of 911ff (and 912-914) covers: the one 907tt gave, else that of the past
// weather, which is 6 hours at the main hours and 3 hours at the intermediate ones.
std::string gustPeriodWords(const Section3State& st, const Fields& cur) {
    // periodWords may return empty text for tt; then the report's hour decides. Example: 12 UTC
    // gives 6 h, 09 UTC gives 3 h, 10 UTC the period of past weather.
    if (st.periodTt >= 0) {
        const std::string p = periodWords(st.periodTt);
        if (!p.empty()) {
            return "in the last " + p;
        }
    }
    if (cur.hour && *cur.hour % 3 == 0) {
        return *cur.hour % 6 == 0 ? "in the last 6 h" : "in the last 3 h";
    }
    return "in the period of past weather";
}

// A 9SpSpspsp group (code table 3778). The groups read most often give their values; the others their
// kind of phenomenon and figures.
int scoreSpecial(const std::string& g, Section3State& st, const Fields& cur, Fields* f, std::string* meaning) {
    // A group whose SpSp is not two figures passes only when all four figures after the 9 are
    // missing.
    const int spsp = numAt(g, 1, 2);
    if (spsp < 0) {
        if (!slashes(g, 1, 4)) {
            return -1;
        }
        if (meaning) {
            *meaning = "special phenomenon group, not reported";
        }
        return 100;
    }
    const int v = numAt(g, 3, 2);  // the last two figures, -1 for "//"
    if (!fieldOk(g, 3, 2)) {
        return -1;
    }
    // The wind groups give speeds in the unit of section 0's iw.
    const std::string unit = cur.windUnit().value_or("(unit missing)");
    std::string m;
    switch (spsp) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
            static const char* const kTime[8] = {
                "present weather began",      "present weather ended",     "phenomenon below began",
                "phenomenon below ended",     "phenomenon below occurred", "phenomenon below: duration or beginning",
                "phenomenon below: duration", "period of the groups below"};
            // The v past the hour-long codes (0 or above 60) are shown as the period alone,
            // without "before the observation".
            const std::string p = v >= 0 ? periodWords(v) : std::string();
            // Only 907 changes the section state, and only on apply, so test calls leave the
            // period alone.
            if (f && spsp == 7) {
                st.kind = S3Kind::Period;
                st.periodTt = v;
            }
            if (meaning) {
                m = std::string(kTime[spsp]) + ": " +
                    (v < 0                           ? std::string("missing")
                     : p.empty()                     ? "variability or location code " + g.substr(3, 2)
                     : spsp == 7 || v == 0 || v > 60 ? p
                                                     : p + " before the observation");
            }
            break;
        }
        case 9: {
            // 909Rtdc: when the precipitation of 6RRRtR began or ended (3552), its duration and character (0833).
            static const char* const kRt[10] = {"",      "under 1 h", "1-2 h",  "2-3 h",     "3-4 h",
                                                "4-5 h", "5-6 h",     "6-12 h", "over 12 h", "unknown"};
            static const char* const kDc[10] = {"one period under 1 h",
                                                "one period of 1-3 h",
                                                "one period of 3-6 h",
                                                "one period over 6 h",
                                                "several periods under 1 h",
                                                "several periods of 1-3 h",
                                                "several periods of 3-6 h",
                                                "several periods over 6 h",
                                                "",
                                                "unknown"};
            const int rt = digitAt(g, 3);
            const int dc = digitAt(g, 4);
            // Rt 1 to 9 or '/', dc any figure but 8 or '/'.
            if ((g[3] != '/' && rt < 1) || (g[4] != '/' && dc == 8)) {
                return -1;
            }
            if (meaning) {
                m = "precipitation began or ended " +
                    (rt > 0 ? std::string(kRt[rt]) + " before" : std::string("(missing)")) + ", " +
                    (dc >= 0 ? kDc[dc] : "duration missing");
            }
            break;
        }
        case 10:
        case 11:
        case 12:
        case 13:
        case 14: {
            static const char* const kWind[5] = {"highest gust in the 10 min before the observation", "highest gust",
                                                 "highest mean wind", "mean wind", "lowest mean wind"};
            // 99 means the speed follows in a 00fff group; only 910 and 911 give gusts to the
            // Fields, 912 to 914 are shown in words only.
            if (f && v >= 0) {
                if (v == 99) {
                    st.speedGroup = spsp;  // 00fff follows with the speed
                } else if (spsp <= 11) {
                    f->gusts.push_back(v);
                }
            }
            if (meaning) {
                m = kWind[spsp - 10];
                if (spsp > 10) {
                    m += " " + gustPeriodWords(st, cur);
                }
                m += v < 0     ? std::string(": missing")
                     : v == 99 ? std::string(": 99 ") + unit + " or more, given in the next group"
                               : " " + std::to_string(v) + " " + unit;
            }
            break;
        }
        case 15: {
            // 915dd: direction in tens of degrees, 99 variable.
            if (v > 36 && v != 99) {
                return -1;
            }
            if (meaning) {
                m = "wind direction " + (v < 0     ? std::string("missing")
                                         : v == 99 ? std::string("variable")
                                                   : std::to_string(v * 10) + "\xB0");
            }
            break;
        }
        case 31:
            if (meaning) {
                m = "depth of new snow " + (v >= 0 ? twoFigureAmount(v, "cm") : std::string("missing"));
            }
            break;
        case 32:
        case 33:
        case 34:
        case 35:
        case 36:
        case 37: {
            static const char* const kDeposit[6] = {"diameter of hailstones",
                                                    "solid deposit",
                                                    "diameter of glaze",
                                                    "diameter of rime",
                                                    "diameter of compound deposit",
                                                    "diameter of wet snow deposit"};
            if (meaning) {
                m = std::string(kDeposit[spsp - 32]) + " " +
                    (v >= 0 ? twoFigureAmount(v, "mm") : std::string("missing"));
            }
            break;
        }
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66: {
            // Weather groups: even SpSp in the code of 7wwW1W2 (the automatic station's own with ix 7), odd
            // in the supplementary code w1w1.
            std::string what;
            // Even SpSp take ww from the present-weather table; odd ones are shown as code
            // figures.
            if (v >= 0 && spsp % 2 == 0) {
                const std::string w = presentWeatherWords(v, cur.ix == 7);
                what = (w.empty() ? "code " + g.substr(3, 2) : w + " (" + g.substr(3, 2) + ")");
            } else if (v >= 0) {
                what = "supplementary code " + g.substr(3, 2);
            } else {
                what = "missing";
            }
            if (meaning) {
                m = std::string(spsp <= 61   ? "present weather in addition: "
                                : spsp <= 63 ? "weather, supplementary: "
                                : spsp <= 65 ? "weather during the period of past weather: "
                                             : "weather in the period given: ") +
                    what;
            }
            break;
        }
        case 80:
        case 81:
        case 82:
        case 83:
        case 84:
        case 85:
        case 86:
        case 87:
        case 88: {
            const std::string vis = v >= 0 ? visibilityCodeWords(v) : std::string();
            if (meaning) {
                m = "visibility " +
                    (spsp == 80 ? std::string("towards the sea") : "towards " + directionWords(spsp - 80)) + " " +
                    (v < 0         ? std::string("missing")
                     : vis.empty() ? "code " + g.substr(3, 2)
                                   : vis);
            }
            break;
        }
        default: {
            // Any other SpSp is named by its tens and shown with its figures.
            const char* kind = spsp <= 19   ? "wind or squall"
                               : spsp <= 29 ? "state of the sea, icing or snow cover"
                               : spsp <= 39 ? "precipitation or deposit"
                               : spsp <= 49 ? "clouds"
                               : spsp <= 59 ? "clouds over hills or valleys"
                               : spsp <= 69 ? "weather"
                               : spsp <= 79 ? "location or movement of a phenomenon"
                               : spsp <= 89 ? "visibility"
                                            : "optical or other phenomenon";
            if (meaning) {
                m = std::string("special phenomenon (") + kind + "), group 9" + g.substr(1, 2) + ", figures " +
                    g.substr(3);
            }
            break;
        }
    }
    if (meaning) {
        *meaning = m;
    }
    return 100;
}

// A section-3 group in its place. `st` says what the groups before it allow; `st.kind` gets what the group
// was read as when it is applied.
int scoreSection3(const std::string& g, bool asIs, Section3State& st, const Fields& cur, Fields* f,
                  std::string* meaning) {
    // The state is changed only on apply, so testing readings never disturbs it. The 00fff slot is
    // taken from the state first, then cleared, so the speed group is accepted only right after
    // its 91x group.
    if (!isGroup5(g)) {
        return -1;
    }
    // The 00fff group that may follow a 91x group with 99 units stands only right after it.
    const int speedGroup = st.speedGroup;
    if (f) {
        st.kind = S3Kind::Group;
        st.speedGroup = -1;
    }
    std::string m;
    auto done = [&](S3Kind kind, int score) {
        if (f) {
            st.kind = kind;
        }
        if (meaning) {
            *meaning = m;
        }
        return score;
    };
    // After 80000 every five-figure group is kept as regional, in any order.
    if (st.regional) {
        m = "regional group";
        return done(S3Kind::Group, 100);
    }
    if (speedGroup >= 0) {
        // The speed of the 91x group before it, 99 units or more.
        if (g[0] == '0' && g[1] == '0' && numAt(g, 2, 3) >= 99) {
            const int speed = numAt(g, 2, 3);
            if (f && speedGroup <= 11) {
                f->gusts.push_back(speed);
            }
            if (meaning) {
                m = "speed of the group before: " + std::to_string(speed) + " " +
                    cur.windUnit().value_or("(unit missing)");
            }
            return done(S3Kind::Speed, 100);
        }
    }
    const int d = digitAt(g, 0);
    // After 5540j, a 4-group is the announced radiation; its period is 24 h unless the run is
    // 553SS.
    if (st.announced && d == 4) {
        const int v = numAt(g, 1, 4);
        if (v < 0 && !slashes(g, 1, 4)) {
            return -1;
        }
        const bool day = st.run != 1;
        if (f && v >= 0) {
            (day ? f->rad : f->rad1)[st.announced] = v;
        }
        if (meaning) {
            m = std::string(radiationWords(st.announced)) + " " +
                (v < 0 ? std::string("missing") : std::to_string(v) + (day ? " J/cm\xB2 in 24 h" : " kJ/m\xB2 in 1 h"));
        }
        return done(S3Kind::Radiation, 100);
    }
    // An all-missing group inside a run stands for a radiation group and keeps the run going.
    if (st.run && g == "/////") {
        m = "radiation group, not reported";
        return done(S3Kind::Radiation, 100);
    }
    // The radiation groups 0FFFF-6FFFF right after 55SSS or 553SS, j rising. A 5-group with a second figure
    // of 5 or more is the next 55-59 group; a 6-group is the precipitation group where iR puts one in this
    // section and no other 6-group follows.
    if (st.run && d >= 0 && d <= 6 && d > st.radiation && !(d == 5 && digitAt(g, 1) >= 5) &&
        !(d == 6 && st.sixIsPrecipitation)) {
        const int v = numAt(g, 1, 4);
        if (v < 0 && !slashes(g, 1, 4)) {
            return -1;
        }
        const bool day = st.run == 24;
        if (f && v >= 0) {
            (day ? f->rad : f->rad1)[d] = v;
        }
        if (meaning) {
            m = std::string(radiationWords(d)) + " " +
                (v < 0 ? std::string("missing") : std::to_string(v) + (day ? " J/cm\xB2 in 24 h" : " kJ/m\xB2 in 1 h"));
        }
        return done(S3Kind::Radiation, 100);
    }
    if (d < 0) {
        return -1;
    }
    // 5, 8 and 9 may repeat; every other indicator must rise.
    const bool repeatable = d == 5 || d == 8 || d == 9;
    if (d < st.last || (d == st.last && !repeatable)) {
        return -1;
    }
    S3Kind kind = S3Kind::Group;
    switch (d) {
        case 0:
            m = "regional group, figures " + g.substr(1);
            break;
        case 1:
        case 2: {
            // All four figures missing, or the sign given with the value missing.
            if (slashes(g, 1, 4) || ((g[1] == '0' || g[1] == '1') && slashes(g, 2, 3))) {
                m = d == 1 ? "maximum temperature missing" : "minimum temperature missing";
                break;
            }
            auto t = signedTenths(g);
            if (!t || *t < -90 || *t > 60 || (!asIs && (*t < -50 || *t > 50))) {
                return -1;
            }
            if (f) {
                (d == 1 ? f->tx : f->tn) = *t;
            }
            if (meaning) {
                m = std::string(d == 1 ? "maximum" : "minimum") + " temperature " + fmt1(*t) +
                    " \xB0"
                    "C";
            }
            break;
        }
        case 3: {
            // 3Ejjj; jjj is snTgTg, the ground minimum temperature in whole degrees, where it reads as one.
            const int e = digitAt(g, 1);
            const int sn = digitAt(g, 2);
            const int tg = numAt(g, 3, 2);
            if (f) {
                if (e >= 0) {
                    f->e = e;
                }
                if ((sn == 0 || sn == 1) && tg >= 0) {
                    f->tg = sn == 1 ? -tg : tg;
                }
            }
            if (meaning) {
                m = "state of the ground " +
                    (e >= 0 ? groundWords(e) + " (" + g.substr(1, 1) + ")" : std::string("missing"));
                if ((sn == 0 || sn == 1) && tg >= 0) {
                    m += ", ground minimum " + std::to_string(sn == 1 ? -tg : tg) + " \xB0" + "C";
                } else if (!slashes(g, 2, 3)) {
                    m += ", regional figures " + g.substr(2);
                }
            }
            break;
        }
        case 4: {
            // 4E'sss: snow depth in cm (code table 3889).
            const int e = digitAt(g, 1);
            const int sss = numAt(g, 2, 3);
            // E' may be any figure or '/'; sss must be three figures or "///". Only 1 to 998 are
            // stored.
            if (!fieldOk(g, 2, 3)) {
                return -1;
            }
            if (f) {
                if (e >= 0) {
                    f->eSnow = e;
                }
                if (sss >= 1 && sss <= 998) {
                    f->sss = sss;
                }
            }
            if (meaning) {
                m = "state of the ground " +
                    (e >= 0 ? snowGroundWords(e) + " (" + g.substr(1, 1) + ")" : std::string("missing")) +
                    ", snow depth " +
                    (sss < 0      ? std::string("missing")
                     : sss == 0   ? std::string("code 000 (not in use)")
                     : sss <= 996 ? std::to_string(sss) + " cm"
                     : sss == 997 ? std::string("under 0.5 cm")
                     : sss == 998 ? std::string("patchy, not continuous")
                                  : std::string("not measurable"));
            }
            break;
        }
        case 5: {
            const int j1 = digitAt(g, 1);
            // j1 0 to 3: the second to fourth figures form EEE. Example: "50123" gives 12.3 mm
            // with iE 3.
            if (j1 >= 0 && j1 <= 3) {
                // 5EEEiE: evaporation or evapotranspiration in tenths of a millimetre.
                const int eee = numAt(g, 1, 3);
                const int ie = digitAt(g, 4);
                if (eee < 0) {
                    return -1;
                }
                if (f) {
                    f->evaporation = eee / 10.0;
                    if (ie >= 0) {
                        f->iE = ie;
                    }
                }
                static const char* const kIe[10] = {"open pan",
                                                    "open pan with mesh cover",
                                                    "GGI-3000 evaporimeter",
                                                    "20 m\xB2 tank",
                                                    "other evaporimeter",
                                                    "rice",
                                                    "wheat",
                                                    "maize",
                                                    "sorghum",
                                                    "other crops"};
                if (meaning) {
                    m = std::string(ie >= 5 ? "evapotranspiration " : "evaporation ") + fmt1(eee / 10.0) + " mm" +
                        (ie >= 0 ? std::string(" (") + kIe[ie] + ")" : std::string());
                }
                break;
            }
            switch (j1) {
                case 4: {
                    // 54g0sndT: a sudden change of temperature, g0 hours before the observation.
                    const int g0 = digitAt(g, 2);
                    const int sn = digitAt(g, 3);
                    const int dt = digitAt(g, 4);
                    // All three figures must be reported and the sign figure 0 or 1.
                    if (g0 < 0 || (sn != 0 && sn != 1) || dt < 0) {
                        return -1;
                    }
                    if (f) {
                        f->g0 = g0;
                        f->dT = sn == 1 ? -dt : dt;
                    }
                    if (meaning) {
                        m = "temperature " + std::string(sn == 1 ? "fell " : "rose ") + std::to_string(dt) + " \xB0" +
                            "C, beginning " + std::to_string(g0) + " h before the observation";
                    }
                    break;
                }
                case 5: {
                    // SS is at most 10, one hour.
                    if (g[2] == '3') {
                        // 553SS: sunshine in the past hour, tenths of an hour.
                        const int ss = numAt(g, 3, 2);
                        if ((ss < 0 && !slashes(g, 3, 2)) || ss > 10) {
                            return -1;
                        }
                        if (f && ss >= 0) {
                            f->sunshine1 = ss / 10.0;
                        }
                        if (meaning) {
                            m = "sunshine in the past hour " +
                                (ss < 0 ? std::string("missing") : fmt1(ss / 10.0) + " h");
                        }
                        kind = S3Kind::Sunshine1;
                        break;
                    }
                    // Only j 7 or 8 announce a radiation group; any other 5540 group reads as
                    // 55SSS.
                    if (g[2] == '4' && g[3] == '0' && (g[4] == '7' || g[4] == '8')) {
                        m = std::string(radiationWords(g[4] - '0')) + " follows";
                        kind = S3Kind::Announce;
                        break;
                    }
                    // 55SSS: sunshine over 24 hours, tenths of an hour.
                    const int sss = numAt(g, 2, 3);
                    // SSS is at most 240, 24 hours.
                    if ((sss < 0 && !slashes(g, 2, 3)) || sss > 240) {
                        return -1;
                    }
                    if (f && sss >= 0) {
                        f->sunshine24 = sss / 10.0;
                    }
                    if (meaning) {
                        m = "sunshine in 24 h " + (sss < 0 ? std::string("missing") : fmt1(sss / 10.0) + " h");
                    }
                    kind = S3Kind::Sunshine24;
                    break;
                }
                case 6: {
                    // 56DLDMDH: directions from which the low, middle and high clouds drift.
                    if (f) {
                        auto set = [&](std::optional<int>& o, std::size_t i) {
                            if (digitAt(g, i) >= 0) {
                                o = digitAt(g, i);
                            }
                        };
                        set(f->dl, 2);
                        set(f->dm, 3);
                        set(f->dh, 4);
                    }
                    if (meaning) {
                        auto dir = [&g](std::size_t i) {
                            return digitAt(g, i) >= 0 ? directionWords(digitAt(g, i)) : std::string("missing");
                        };
                        m = "clouds drifting from: low " + dir(2) + ", middle " + dir(3) + ", high " + dir(4);
                    }
                    break;
                }
                case 7: {
                    // 57CDaec: genus, direction and elevation of a cloud (code table 1004 for ec).
                    static const char* const kElevation[10] = {
                        "tops not visible", "45\xB0", "30\xB0", "20\xB0", "15\xB0",
                        "12\xB0",           "9\xB0",  "7\xB0",  "6\xB0",  "under 5\xB0"};
                    const int c = digitAt(g, 2);
                    const int da = digitAt(g, 3);
                    const int ec = digitAt(g, 4);
                    if (f) {
                        if (c >= 0) {
                            f->cloudGenus57 = c;
                        }
                        if (da >= 0) {
                            f->cloudDir57 = da;
                        }
                        if (ec >= 0) {
                            f->cloudElev57 = ec;
                        }
                    }
                    if (meaning) {
                        m = (c >= 0 ? genusWords(c) : std::string("cloud")) + " towards " +
                            (da >= 0 ? directionWords(da) : std::string("(direction missing)")) + ", elevation " +
                            (ec >= 0 ? kElevation[ec] : "missing");
                    }
                    break;
                }
                case 8:
                case 9: {
                    // 58p24p24p24 / 59p24p24p24: pressure change in 24 hours, tenths of hPa, up / down.
                    const int p = numAt(g, 2, 3);
                    if (p < 0 && !slashes(g, 2, 3)) {
                        return -1;
                    }
                    // Example: "58012" gives 1.2 hPa higher, "59012" 1.2 hPa lower.
                    const double change = (j1 == 9 ? -p : p) / 10.0;
                    if (f && p >= 0) {
                        f->p24 = change;
                    }
                    if (meaning) {
                        m = "pressure " + (p < 0 ? std::string("change in 24 h missing")
                                                 : fmt1(std::abs(change)) + " hPa " + (j1 == 8 ? "higher" : "lower") +
                                                       " than 24 h ago");
                    }
                    break;
                }
                // Reached when the second figure is '/'; then the whole group must be missing.
                default:
                    if (!slashes(g, 1, 4)) {
                        return -1;
                    }
                    m = "supplementary group, not reported";
                    break;
            }
            break;
        }
        case 6: {
            const int rrr = numAt(g, 1, 3);
            const int tr = digitAt(g, 4);
            if (!fieldOk(g, 1, 3) || (g[4] != '/' && tr < 0)) {
                return -1;
            }
            if (f) {
                setPrecipitation(rrr, tr, f->rrr3, f->rrr3Trace, f->tR3);
            }
            if (meaning) {
                m = precipitationWords(rrr, tr);
            }
            break;
        }
        case 7: {
            // 7R24R24R24R24: tenths of a millimetre, 9999 a trace.
            const int r = numAt(g, 1, 4);
            if (r < 0 && !slashes(g, 1, 4)) {
                return -1;
            }
            if (f && r >= 0) {
                if (r == 9999) {
                    f->r24Trace = true;
                } else {
                    f->r24 = r / 10.0;
                }
            }
            if (meaning) {
                m = "precipitation in 24 h " + (r < 0       ? std::string("missing")
                                                : r == 9999 ? std::string("trace")
                                                            : fmt1(r / 10.0) + " mm");
            }
            break;
        }
        case 8: {
            // 8NsChshs; 80000 opens regional groups.
            if (g == "80000") {
                m = "regional groups follow";
                kind = S3Kind::Regional;
                break;
            }
            const int ns = digitAt(g, 1);
            const int c = digitAt(g, 2);
            const int hshs = numAt(g, 3, 2);
            // hshs 51 to 55 are not height codes and are refused.
            if (!fieldOk(g, 3, 2) || (hshs > 50 && hshs < 56)) {
                return -1;
            }
            if (f && (ns >= 0 || c >= 0 || hshs >= 0)) {
                CloudLayer layer;
                layer.ns = known(ns);
                layer.c = known(c);
                layer.hshs = known(hshs);
                f->clouds3.push_back(layer);
            }
            if (meaning) {
                m = "cloud layer" + cloudWords(ns, c) + ", base " +
                    (hshs >= 0 ? layerHeightWords(hshs) : std::string("missing"));
            }
            break;
        }
        case 9: {
            // scoreSpecial shares the state, setting the period kind only on apply; it is carried
            // over here so decode sees it.
            const int s = scoreSpecial(g, st, cur, f, meaning ? &m : nullptr);
            if (s < 0) {
                return -1;
            }
            if (f && st.kind == S3Kind::Period) {
                kind = S3Kind::Period;
            }
            break;
        }
        default:
            return -1;
    }
    return done(kind, 100);
}

// A section-4 group N'C'H'H'Ct: cloud whose base is below the station, the altitude of its top in hundreds
// of metres.
int scoreSection4(const std::string& g, Fields* f, std::string* meaning) {
    // Every figure except the height may be '/'; a layer is stored only when at least one figure
    // is reported.
    if (!isGroup5(g) || !fieldOk(g, 2, 2)) {
        return -1;
    }
    const int n = digitAt(g, 0);
    const int c = digitAt(g, 1);
    const int hh = numAt(g, 2, 2);
    const int ct = digitAt(g, 4);
    if (f && (n >= 0 || c >= 0 || hh >= 0 || ct >= 0)) {
        CloudBelow layer;
        layer.n = known(n);
        layer.c = known(c);
        layer.hh = known(hh);
        layer.ct = known(ct);
        f->clouds4.push_back(layer);
    }
    if (meaning) {
        *meaning = "cloud below the station" + cloudWords(n, c) + ", top at " +
                   (hh >= 0 ? std::to_string(hh * 100) + " m" : std::string("(altitude missing)")) +
                   (ct >= 0 ? ", " + cloudTopWords(ct) : std::string(", top not described"));
    }
    return 100;
}

// Section markers: 2 for "222Dsvs", 3, 4, 5 for "333", "444", "555"; 6 for national sections ("666"...).
int markerOf(const std::string& t) {
    // "222" needs two more figures, Ds and vs; 333, 444 and 555 stand alone; three repeated
    // figures 6 to 9 open a national section.
    if (t.size() == 5 && t.compare(0, 3, "222") == 0 && isFigure(t[3]) && isFigure(t[4])) {
        return 2;
    }
    if (t == "333") {
        return 3;
    }
    if (t == "444") {
        return 4;
    }
    if (t == "555") {
        return 5;
    }
    if (t.size() == 3 && t[0] >= '6' && t[0] <= '9' && t[1] == t[0] && t[2] == t[0]) {
        return 6;
    }
    return 0;
}

// A marker received in letter case ("EEE" for "333").
int repairedMarker(const std::string& t, std::string* text) {
    // Each character must give exactly one figure reading; figures give themselves, so a marker
    // with some characters in letter case is also found.
    if (t.size() != 3 && t.size() != 5) {
        return 0;
    }
    std::string m;
    for (char c : t) {
        const std::string r = figureReadings(c);
        if (r.size() != 1) {
            return 0;
        }
        m += r;
    }
    const int k = markerOf(m);
    if (k && text) {
        *text = m;
    }
    return k;
}

bool isNil(const std::string& t) {
    // Compared in upper case, so any mix of cases counts.
    return upper(t) == "NIL";
}

// Narrows a ship position whose groups came damaged to the ranges the groups still allow. A longitude
// range gives the quadrant, which also signs a latitude that was read; a latitude range needs the quadrant.
void narrowDamagedPosition(Report& r, std::optional<std::size_t> latGroup, std::optional<std::size_t> lonGroup,
                           int qc) {
    // The longitude range is narrowed first, because its quadrant gives the latitude its side;
    // only a quadrant all readings agree on is used. A latitude range then needs that quadrant, or
    // the one of a longitude read whole.
    Fields& f = r.fields;
    auto between = [](double a, double b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    if (lonGroup) {
        int q = 0;
        const auto range = damagedCoordinate(r.groups[*lonGroup].received, true, &q);
        if (range && q) {
            const double sign = q == 5 || q == 7 ? -1.0 : 1.0;
            f.lonRange = between(sign * range->first / 10.0, sign * range->second / 10.0);
            r.groups[*lonGroup].meaning = "longitude between " + coordinateWords(f.lonRange->first, true) + " and " +
                                          coordinateWords(f.lonRange->second, true);
            qc = q;
            // scoreLon never ran for this report, so a latitude read whole still waits for its
            // sign.
            if (f.lat && (q == 3 || q == 5)) {
                f.lat = -*f.lat;
            }
        }
    }
    if (latGroup && qc) {
        if (const auto range = damagedCoordinate(r.groups[*latGroup].received, false, nullptr)) {
            const double sign = qc == 3 || qc == 5 ? -1.0 : 1.0;
            f.latRange = between(sign * range->first / 10.0, sign * range->second / 10.0);
            r.groups[*latGroup].meaning = "latitude between " + coordinateWords(f.latRange->first, false) + " and " +
                                          coordinateWords(f.latRange->second, false);
        }
    }
}

}  // namespace

// A figure or '/' reads as itself. A letter reads as its figure-case character when that is a
// figure, else as the one-bit neighbours of its code. A sign reads as the one-bit neighbours of
// each code that prints it. An empty result means no reading.
std::string figureReadings(char c) {
    if (isFigure(c)) {
        return std::string(1, c);
    }
    std::string out;
    const int lc = codeOfLetter(c);
    if (lc >= 0) {
        const char f = kFigures[lc];
        if (isFigure(f)) {
            return std::string(1, f);
        }
        addOneBitFigures(lc, out);
        return out;
    }
    for (int code : codesOfFigureSign(c)) {
        addOneBitFigures(code, out);
    }
    return out;
}

// iw 0 and 1 give m/s; any other value stored, 3 or 4 by scoreYyggiw, gives knots.
std::optional<std::string> Fields::windUnit() const {
    if (!iw) {
        return std::nullopt;
    }
    return *iw <= 1 ? "m/s" : "KT";
}

// Values outside the enumeration fall through to the land name.
const char* kindName(ReportKind kind) {
    switch (kind) {
        case ReportKind::Land:
            return "AAXX";
        case ReportKind::Ship:
            return "BBXX";
        case ReportKind::Mobile:
            return "OOXX";
    }
    return "AAXX";
}

// Values outside the enumeration fall through to "raw".
const char* stateName(GroupState state) {
    switch (state) {
        case GroupState::Decoded:
            return "decoded";
        case GroupState::Repaired:
            return "repaired";
        case GroupState::Undecodable:
            return "undecodable";
        case GroupState::Raw:
            return "raw";
    }
    return "raw";
}

// Reads section 0 by kind, then section 1, then the marked sections, each through the Reader so
// every token becomes a group. It returns early with what was read whenever the tokens run out, or
// when a group that every later one depends on (station, call sign, date) cannot be read.
Report SynopDecoder::decode(const Section0& s0, const std::vector<std::string>& tokens) const {
    Report r;
    r.kind = s0.kind;
    Fields& f = r.fields;
    Reader rd(tokens, options_.repair, r);

    // ---- section 0 ----
    if (s0.kind == ReportKind::Land) {
        // Land reports take YYGGiw from the header; when it is empty no group is recorded for it.
        if (!s0.yyggiw.empty()) {
            Group g;
            g.received = g.text = s0.yyggiw;
            g.section = 0;
            if (scoreYyggiw(s0.yyggiw, &f) >= 0) {
                g.meaning = meaningYyggiw(f);
            } else if (options_.repair && s0.yyggiw.size() == 4 && numAt(s0.yyggiw, 0, 4) >= 0 &&
                       scoreYyggiw(s0.yyggiw + "/", &f) >= 0) {
                g.state = GroupState::Repaired;
                g.repair = "wind indicator lost";
                g.text = s0.yyggiw + "/";
                g.meaning = meaningYyggiw(f);
                ++r.repaired;
            } else {
                g.state = GroupState::Undecodable;
                g.meaning = "not readable";
                ++r.undecodable;
            }
            r.groups.push_back(std::move(g));
        }
        if (rd.atEnd()) {
            return r;
        }
        // The station number must be five figures; with repair, letters may be read as its
        // figures.
        const bool ok = rd.read(
            [&](const std::string& g, bool, bool apply) {
                if (g.size() != 5 || numAt(g, 0, 5) < 0) {
                    return -1;
                }
                if (apply) {
                    f.station = g;
                }
                return 100;
            },
            0, [](const std::string&) { return std::string("station number"); });
        if (!ok) {
            rd.skip(0, GroupState::Undecodable);
            return r;
        }
        // A station number sent twice is kept raw so the second copy is not read as the indicator
        // group.
        if (!rd.atEnd() && rd.cur() == f.station) {
            rd.skip(0, GroupState::Raw, "station number repeated");
        }
    } else {
        if (rd.atEnd()) {
            return r;
        }
        // A plain word may stand before the call sign ("SPREP SHIP 07094 ...").
        if (rd.peek(1) && rd.peek(2) && scoreYyggiw(*rd.peek(1), nullptr) < 0 &&
            scoreYyggiw(*rd.peek(2), nullptr) >= 0 && isCallSign(*rd.peek(1))) {
            // Taken only when the word after it reads as a call sign and the one after that as the
            // date.
            rd.skip(0, GroupState::Raw, "plain word");
        }
        // A ship or mobile report with no call sign cannot be followed further.
        if (!isCallSign(rd.cur())) {
            rd.skip(0, GroupState::Undecodable);
            return r;
        }
        f.station = rd.cur();
        rd.skip(0, GroupState::Decoded, "call sign");
        if (rd.atEnd()) {
            return r;
        }
        if (!rd.read([&](const std::string& g, bool, bool apply) { return scoreYyggiw(g, apply ? &f : nullptr); }, 0,
                     [&](const std::string&) { return meaningYyggiw(f); })) {
            rd.skip(0, GroupState::Undecodable);
            return r;
        }
        // Only with repair, and only when both groups fit the extended form; the Fields are
        // written before the groups are recorded.
        if (options_.repair && rd.peek(1) && readExtendedPosition(rd.cur(), *rd.peek(1), f)) {
            rd.accept(0, rd.cur(), "latitude " + fmt3(*f.lat), "position with extra figures");
            rd.accept(0, rd.cur(), "longitude " + fmt3(*f.lon), "position with extra figures");
        } else {
            // A position group is split only when two whole groups ran together: any other leftover would shift
            // every group after it.
            std::optional<std::size_t> latDamaged, lonDamaged;  // indexes of damaged position groups
            int qc = 0;                                         // the quadrant, when known
            // A token longer than five is read only when it is ten characters, two groups run
            // together; otherwise it is kept undecodable rather than split.
            if (!rd.atEnd() &&
                ((rd.cur().size() > 5 && rd.cur().size() != 10) ||
                 !rd.read([&](const std::string& g, bool, bool apply) { return scoreLat(g, apply ? &f : nullptr); }, 0,
                          [&](const std::string&) { return "latitude " + fmt1(f.lat.value_or(0)); }))) {
                rd.skip(0, GroupState::Undecodable);
                latDamaged = r.groups.size() - 1;
            }
            if (!rd.atEnd() &&
                ((rd.cur().size() > 5 && rd.cur().size() != 10) ||
                 !rd.read([&](const std::string& g, bool, bool apply) { return scoreLon(g, apply ? &f : nullptr); }, 0,
                          [&](const std::string&) {
                              // The quadrant gives the latitude its side only now.
                              return "longitude " + coordinateWords(f.lon.value_or(0), true) +
                                     (f.lat ? ", latitude " + coordinateWords(*f.lat, false) : "");
                          }))) {
                rd.skip(0, GroupState::Undecodable);
                lonDamaged = r.groups.size() - 1;
            } else if (f.lon) {
                // The quadrant is taken from the text as read, possibly repaired, so
                // narrowDamagedPosition can sign a damaged latitude.
                qc = r.groups.back().text[0] - '0';
            }
            if (options_.repair) {
                narrowDamagedPosition(r, latDamaged, lonDamaged, qc);
            }
        }
        // A mobile report's two further section-0 groups are kept as received, each only when it
        // looks like a group.
        if (s0.kind == ReportKind::Mobile) {
            for (const char* what : {"Marsden square and unit figures", "station elevation"}) {
                if (!rd.atEnd() && isGroup5(rd.cur())) {
                    rd.skip(0, GroupState::Decoded, what);
                }
            }
        }
    }
    if (rd.atEnd()) {
        return r;
    }
    // After NIL every remaining token is kept raw.
    if (isNil(rd.cur())) {
        r.nil = true;
        rd.skip(1, GroupState::Decoded, "no report (NIL)");
        while (!rd.atEnd()) {
            rd.skip(1, GroupState::Raw);
        }
        return r;
    }

    // ---- section 1 ----
    // "222Dsvs" cannot stand here: a group of that shape is read as indicators or wind.
    auto sectionMark = [](const std::string& t) { return t.size() == 3 && markerOf(t) != 0; };
    bool windLost = false;
    // Every report gives iR and ix: "/////" in the indicator place is the wind group of a buoy without wind
    // when a section-1 group follows it, and the indicator group was lost.
    const bool indicatorsLost = rd.repair() && rd.cur() == "/////" && rd.peek(1) &&
                                scoreSection1(*rd.peek(1), true, 0, f, nullptr, nullptr) >= 0;
    // When the indicators were lost, the "/////" is left for the wind read that follows.
    if (!sectionMark(rd.cur()) && !indicatorsLost) {
        if (rd.read([&](const std::string& g, bool asIs,
                        bool apply) { return scoreIndicators(g, asIs, apply ? &f : nullptr); },
                    1, [&](const std::string& g) { return indicatorWords(g); })) {
            r.haveIndicators = true;
        } else if (laterGroupsFollow(rd.cur(), rd.peek(1))) {
            windLost = true;  // the indicator and wind groups were lost: read on from here
        } else {
            rd.skip(1, GroupState::Undecodable);
        }
    }
    if (!windLost && !rd.atEnd() && !sectionMark(rd.cur())) {
        if (rd.read(
                [&](const std::string& g, bool asIs, bool apply) { return scoreWind(g, asIs, apply ? &f : nullptr); },
                1, [&](const std::string&) { return windMeaning(f); })) {
            r.haveWind = true;
            // ff 99 means the speed follows in a 00fff group.
            if (f.ff && *f.ff == 99 && !rd.atEnd()) {
                rd.read(
                    [&](const std::string& g, bool, bool apply) {
                        if (!isGroup5(g) || g[0] != '0' || g[1] != '0' || numAt(g, 2, 3) < 99) {
                            return -1;
                        }
                        if (apply) {
                            f.ff = numAt(g, 2, 3);
                        }
                        return 100;
                    },
                    1,
                    [&](const std::string&) {
                        return "wind speed " + std::to_string(*f.ff) + " " + f.windUnit().value_or("");
                    });
            }
        } else {
            rd.skip(1, GroupState::Undecodable);
        }
    }
    // Reads section-1 groups until a marker, or with repair a marker received in letter case; a
    // group that does not fit in order is kept undecodable.
    int last = 0;
    while (!rd.atEnd() && !markerOf(rd.cur())) {
        std::string marker;
        if (rd.repair() && repairedMarker(rd.cur(), &marker)) {
            break;
        }
        std::string meaning;
        int chosen = -1;
        const bool ok = rd.read(
            [&](const std::string& g, bool asIs, bool apply) {
                // The same Fields serve as the cross-check source and, on apply, as the target, so
                // each test sees the values of the groups already applied.
                const int s = scoreSection1(g, asIs, last, f, apply ? &f : nullptr, apply ? &meaning : nullptr);
                if (apply && s >= 0) {
                    chosen = digitAt(g, 0);
                }
                return s;
            },
            1, [&](const std::string&) { return meaning; });
        if (ok) {
            last = chosen;
            ++r.sectionOneGroups;
        } else {
            rd.skip(1, GroupState::Undecodable);
        }
    }

    // ---- sections 2 to 5 ----
    int section = 1;
    int last2 = -1;
    bool ice = false;
    Section3State s3;
    while (!rd.atEnd()) {
        std::string markerText;
        int marker = markerOf(rd.cur());
        if (!marker && rd.repair() && section < 5) {
            marker = repairedMarker(rd.cur(), &markerText);
        }
        // Sections open only in rising order. After section 5 only a national marker opens a new
        // section. A marker not above the current section is taken as a group. Example: "333" in
        // section 4 is scored as a section-4 group and kept undecodable. Letter-case markers are
        // tried only before section 5.
        if (marker && (section < 5 || marker == 6) && marker > std::min(section, 4)) {
            // A national marker opens section 5's handling, so all its groups are kept raw.
            section = marker == 6 ? 5 : marker;
            Group g;
            g.received = rd.cur();
            g.text = markerText.empty() ? rd.cur() : markerText;
            g.section = section;
            g.state = markerText.empty() ? GroupState::Decoded : GroupState::Repaired;
            if (!markerText.empty()) {
                g.repair = "letters for figures";
                ++r.repaired;
            }
            if (marker == 2) {
                if (digitAt(g.text, 3) >= 0) {
                    f.ds = digitAt(g.text, 3);
                }
                if (digitAt(g.text, 4) >= 0) {
                    f.vs = digitAt(g.text, 4);
                }
            }
            g.meaning = marker == 2   ? "section 2: sea observations" + courseWords(g.text)
                        : marker == 3 ? "section 3: climatological data"
                        : marker == 4 ? "section 4: clouds below station level"
                        : marker == 5 ? "section 5: national data (kept as received)"
                                      : "national section (kept as received)";
            r.groups.push_back(std::move(g));
            rd.advance();
            continue;
        }
        std::string meaning;
        switch (section) {
            case 2: {
                // Once ICE is seen, the rest of section 2 is kept raw; markers are tested first,
                // so a later marker still opens its section.
                if (ice || upper(rd.cur()) == "ICE") {
                    ice = true;
                    rd.skip(2, GroupState::Raw, "ice report (kept as received)");
                    continue;
                }
                int chosen = -1;
                if (rd.read(
                        [&](const std::string& g, bool asIs, bool apply) {
                            const int s =
                                scoreSection2(g, asIs, last2, apply ? &f : nullptr, apply ? &meaning : nullptr);
                            if (apply && s >= 0) {
                                chosen = digitAt(g, 0);
                            }
                            return s;
                        },
                        2, [&](const std::string&) { return meaning; })) {
                    last2 = chosen;
                } else {
                    rd.skip(2, GroupState::Undecodable);
                }
                break;
            }
            case 3: {
                // A 6-group right after the radiation groups is the precipitation group when iR puts one in
                // this section and no other 6-group follows in it.
                s3.sixIsPrecipitation = s3.run && (f.ir == 0 || f.ir == 2) && !rd.aheadInSection('6');
                if (rd.read(
                        [&](const std::string& g, bool asIs, bool apply) {
                            return scoreSection3(g, asIs, s3, f, apply ? &f : nullptr, apply ? &meaning : nullptr);
                        },
                        3, [&](const std::string&) { return meaning; })) {
                    // The indicator figure as read; a group of all '/' gives -1.
                    const int d = r.groups.back().text[0] - '0';
                    // The kind decides how the run of radiation groups goes on. A sunshine group
                    // starts a run and sets last to 5. An announced radiation group ends the run's
                    // ordinary radiation by setting j to 6. An ordinary group ends any run.
                    switch (s3.kind) {
                        case S3Kind::Sunshine24:
                        case S3Kind::Sunshine1:
                            s3.run = s3.kind == S3Kind::Sunshine24 ? 24 : 1;
                            s3.radiation = -1;
                            s3.announced = 0;
                            s3.last = 5;
                            break;
                        case S3Kind::Radiation:
                            if (s3.announced) {
                                s3.announced = 0;
                                s3.radiation = 6;
                            } else {
                                // A "/////" in a run gives no figure, so the next j is taken.
                                s3.radiation = d >= 0 && d <= 6 ? d : s3.radiation + 1;
                            }
                            break;
                        case S3Kind::Announce:
                            s3.announced = r.groups.back().text[4] - '0';
                            s3.radiation = 6;
                            s3.last = 5;
                            break;
                        case S3Kind::Regional:
                            s3.regional = true;
                            break;
                        case S3Kind::Speed:
                            break;
                        case S3Kind::Period:
                        case S3Kind::Group:
                            if (d >= 0 && d <= 9) {
                                s3.last = d;
                            }
                            s3.run = 0;
                            s3.radiation = -1;
                            s3.announced = 0;
                            break;
                    }
                } else {
                    rd.skip(3, GroupState::Undecodable);
                }
                break;
            }
            case 4:
                if (!rd.read(
                        [&](const std::string& g, bool, bool apply) {
                            return scoreSection4(g, apply ? &f : nullptr, apply ? &meaning : nullptr);
                        },
                        4, [&](const std::string&) { return meaning; })) {
                    rd.skip(4, GroupState::Undecodable);
                }
                break;
            default:
                // Section 5 and national sections are kept raw.
                rd.skip(section, section == 1 ? GroupState::Undecodable : GroupState::Raw,
                        section == 5 ? "national group" : "");
                break;
        }
    }
    return r;
}

// Judges whether a decoded report is one. A land report needs a station and the indicator group,
// or a NIL. When a header was seen, either the wind group or two section-1 groups suffice; without
// one, it needs both.
bool SynopDecoder::isReport(const Report& report, const Section0& s0) {
    const Fields& f = report.fields;
    if (f.station.empty()) {
        return false;
    }
    if (report.kind == ReportKind::Land) {
        if (report.nil) {
            return true;
        }
        if (!report.haveIndicators) {
            return false;
        }
        if (s0.headerSeen) {
            return report.haveWind || report.sectionOneGroups >= 2;
        }
        return report.haveWind && report.sectionOneGroups >= 2;
    }
    // Ship and mobile reports need the date read.
    if (!f.day) {
        return false;
    }
    // Found by shape: a position group must have been read, or be there with its readings listed, or
    // narrowed to a range; a latitude group damaged past that needs section-1 values read after it.
    const bool ambiguousPosition = std::any_of(report.groups.begin(), report.groups.end(), [](const Group& g) {
        return g.section == 0 && !g.alternatives.empty();
    });
    // The third group recorded is the latitude's place after the call sign and date.
    const bool damagedPosition = report.groups.size() > 2 && isDamagedLatitude(report.groups[2].received) &&
                                 (report.haveWind || report.sectionOneGroups > 0);
    return s0.headerSeen || f.lat || f.lon || f.latRange || f.lonRange || ambiguousPosition || damagedPosition;
}

// A call sign followed by a date group and a latitude group. With repair, a five-character token
// also fits when the first reading of each of its characters does, and a latitude damaged past
// reading is accepted.
bool looksLikeShipStart(const std::vector<std::string>& t, std::size_t i, bool repair) {
    if (i + 2 >= t.size() || !isCallSign(t[i])) {
        return false;
    }
    auto fits = [repair](const std::string& tok, int (*score)(const std::string&, Fields*)) {
        if (score(tok, nullptr) >= 0) {
            return true;
        }
        if (!repair || tok.size() != 5) {
            return false;
        }
        std::string g;
        for (char c : tok) {
            const std::string r = figureReadings(c);
            if (r.empty()) {
                return false;
            }
            // Only each character's first reading is tried, to keep the test cheap.
            g += r[0];
        }
        return score(g, nullptr) >= 0;
    };
    return fits(t[i + 1], scoreYyggiw) && (fits(t[i + 2], scoreLat) || (repair && isDamagedLatitude(t[i + 2])));
}

// A five-figure station number, an indicator group with a reported ix, a wind group with a
// reported direction, and then a section-1 group or a section marker.
bool looksLikeLandStart(const std::vector<std::string>& t, std::size_t i, bool) {
    if (i + 3 >= t.size() || t[i].size() != 5 || numAt(t[i], 0, 5) < 0) {
        return false;
    }
    // The wind group must give a direction: "/////" there is more often the middle of a ship report.
    if (scoreIndicators(t[i + 1], true, nullptr) < 0 || digitAt(t[i + 1], 1) < 1 ||
        scoreWind(t[i + 2], true, nullptr) < 0 || numAt(t[i + 2], 1, 2) < 0) {
        return false;
    }
    // Section-1 groups in a row ("10015 21014 30134 ...") are the middle of a report, not its start.
    if (digitAt(t[i], 0) == 1 && digitAt(t[i + 1], 0) == 2 && digitAt(t[i + 2], 0) == 3) {
        return false;
    }
    Fields scratch;
    return scoreSection1(t[i + 3], true, 0, scratch, nullptr, nullptr) >= 0 || markerOf(t[i + 3]) != 0;
}

}  // namespace q7400::synop
