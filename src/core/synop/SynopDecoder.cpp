#include "core/synop/SynopDecoder.h"

#include "core/synop/SynopWords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>

namespace q7400::synop {

namespace {

// The character printed for each 5-bit teleprinter code in figure case and in letter case.
constexpr char kFigures[32] = {'\0', '3', '\n', '-', ' ', '\'', '8', '7', '\r', '$', '4', '\'', ',', '!', ':', '(',
                               '5',  '"', ')',  '2', '#', '6',  '0', '1', '9',  '?', '&', '\0', '.', '/', ';', '\0'};
constexpr char kLetters[32] = {'\0', 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J',  'N', 'F', 'C', 'K',
                               'T',  'Z', 'L',  'W', 'H', 'Y', 'P', 'Q', 'O',  'B', 'G', '\0', 'M', 'X', 'V', '\0'};

bool isFigure(char c) {
    return (c >= '0' && c <= '9') || c == '/';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int codeOfLetter(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 32; ++i) {
        if (kLetters[i] == u && u != '\0') {
            return i;
        }
    }
    return -1;
}

// Codes that print `c` in figure case; '+' and '=' are the international layout's signs on two codes.
std::vector<int> codesOfFigureSign(char c) {
    if (c == '+') {
        return {0x11};
    }
    if (c == '=') {
        return {0x1E};
    }
    std::vector<int> codes;
    for (int i = 0; i < 32; ++i) {
        if (kFigures[i] == c && c != '\0' && c != ' ' && c != '\n' && c != '\r') {
            codes.push_back(i);
        }
    }
    return codes;
}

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
    return i < g.size() && isDigit(g[i]) ? g[i] - '0' : -1;
}

// Number made of g[pos, pos+len), or -1 if any of it is not a figure.
int numAt(const std::string& g, std::size_t pos, std::size_t len) {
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

bool slashes(const std::string& g, std::size_t pos, std::size_t len) {
    if (pos + len > g.size()) {
        return false;
    }
    return std::all_of(g.begin() + static_cast<long>(pos), g.begin() + static_cast<long>(pos + len),
                       [](char c) { return c == '/'; });
}

// A field of `len` characters that is either all figures or all "/" (missing).
bool fieldOk(const std::string& g, std::size_t pos, std::size_t len) {
    return numAt(g, pos, len) >= 0 || slashes(g, pos, len);
}

bool isGroup5(const std::string& g) {
    return g.size() == 5 && std::all_of(g.begin(), g.end(), isFigure);
}

std::string upper(const std::string& s) {
    std::string u = s;
    for (char& c : u) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return u;
}

std::string fmt1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Signed tenths: sn 0 positive, 1 negative.
std::optional<double> signedTenths(const std::string& g) {
    const int sn = digitAt(g, 1);
    int v = numAt(g, 2, 3);
    if (v < 0 && g.size() == 5 && g[4] == '/' && numAt(g, 2, 2) >= 0) {
        v = numAt(g, 2, 2) * 10;  // tenths not reported
    }
    if ((sn != 0 && sn != 1) || v < 0) {
        return std::nullopt;
    }
    return (sn == 1 ? -v : v) / 10.0;
}

// A pressure group's four figures in tenths of hPa with the thousands dropped.
double pressureOf(int v) {
    return v < 1000 ? 1000.0 + v / 10.0 : v / 10.0;
}

constexpr int kTrHours[10] = {0, 6, 12, 18, 24, 1, 2, 3, 9, 15};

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

class Reader {
public:
    Reader(const std::vector<std::string>& tokens, bool repair, Report& r) : toks_(tokens), repair_(repair), r_(r) {}

    bool atEnd() const { return pos_ >= toks_.size(); }
    const std::string& cur() const { return toks_[pos_]; }
    const std::string* peek(std::size_t k) const { return pos_ + k < toks_.size() ? &toks_[pos_ + k] : nullptr; }

    struct Pick {
        std::optional<Cand> cand;
        std::vector<std::string> alternatives;
    };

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
        const bool same = std::all_of(top.begin(), top.end(), [&](const Cand& c) { return c.text == top[0].text; });
        if (same) {
            p.cand = top[0];
        } else {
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
        if (atEnd()) {
            return false;
        }
        Pick p = pick(score);
        if (!p.cand) {
            lastAlternatives_ = std::move(p.alternatives);
            return false;
        }
        const Cand& c = *p.cand;
        score(c.text, c.edits == 0, true);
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
        if (c.consumed == 0) {
            toks_[pos_] = c.leftover;
        } else {
            pos_ += c.consumed;
        }
        return true;
    }

    // Keeps the current token raw in place and moves on.
    void skip(int section, GroupState state, std::string meaning = {}) {
        Group& g = addRaw(cur(), section, state, std::move(meaning));
        if (state == GroupState::Undecodable) {
            g.alternatives = std::move(lastAlternatives_);
        }
        lastAlternatives_.clear();
        ++pos_;
    }

    void advance() { ++pos_; }

    // Takes the current token as `text`, a repaired reading.
    void accept(int section, const std::string& text, std::string meaning, std::string how) {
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
    bool repair() const { return repair_; }

private:
    Group& addRaw(const std::string& text, int section, GroupState state, std::string meaning) {
        Group g;
        g.received = text;
        g.text = text;
        g.section = section;
        g.state = state;
        g.meaning = state == GroupState::Undecodable && meaning.empty() ? "not readable" : std::move(meaning);
        if (state == GroupState::Undecodable) {
            ++r_.undecodable;
        }
        r_.groups.push_back(std::move(g));
        return r_.groups.back();
    }

    // Readings of the current token that assume radio damage.
    std::vector<Cand> repairs() const {
        const std::string& tok = cur();
        std::vector<Cand> bases;
        if (tok.size() == 5) {
            bases.push_back(Cand{tok, tok, 1, {}, {}, 0, {}});
        } else if (tok.size() > 5 && tok.size() <= 16) {
            bases.push_back(Cand{tok.substr(0, 5), tok.substr(0, 5), 0, tok.substr(5), {}, 1, "split"});
            bases.push_back(Cand{tok.substr(tok.size() - 5),
                                 tok.substr(tok.size() - 5),
                                 1,
                                 {},
                                 tok.substr(0, tok.size() - 5),
                                 2,
                                 "split"});
        } else if (tok.size() < 5 && pos_ + 1 < toks_.size() && tok.size() + toks_[pos_ + 1].size() == 5) {
            bases.push_back(Cand{tok + toks_[pos_ + 1], tok + " " + toks_[pos_ + 1], 2, {}, {}, 1, "merged"});
        }
        std::vector<Cand> out;
        for (const Cand& b : bases) {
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
            std::vector<std::size_t> idx(b.text.size(), 0);
            for (std::size_t n = 0; n < combos; ++n) {
                Cand c = b;
                bool letters = false;
                bool signs = false;
                for (std::size_t i = 0; i < b.text.size(); ++i) {
                    c.text[i] = readings[i][idx[i]];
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
                if (c.edits > 0) {
                    out.push_back(std::move(c));
                }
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

    std::vector<std::string> toks_;
    std::size_t pos_ = 0;
    bool repair_;
    Report& r_;
    std::vector<std::string> lastAlternatives_;
};

// ---- section 0 ----

int scoreYyggiw(const std::string& g, Fields* f) {
    if (!isGroup5(g)) {
        return -1;
    }
    const int yy = numAt(g, 0, 2);
    const int gg = numAt(g, 2, 2);
    const int iw = digitAt(g, 4);
    if (yy < 1 || yy > 31 || gg < 0 || gg > 24 || (g[4] != '/' && iw != 0 && iw != 1 && iw != 3 && iw != 4)) {
        return -1;
    }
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
    std::string m = "day " + std::to_string(f.day.value_or(0)) + ", " + std::to_string(f.hour.value_or(0)) + " UTC";
    if (auto u = f.windUnit()) {
        m += ", wind in " + *u;
    } else {
        m += ", wind unit missing";
    }
    return m;
}

bool isCallSign(const std::string& t) {
    if (t.size() < 3 || t.size() > 9) {
        return false;
    }
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
           std::any_of(t.begin(), t.end(),
                       [](char c) { return std::isupper(static_cast<unsigned char>(c)) || isDigit(c); });
}

int scoreLat(const std::string& g, Fields* f) {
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

std::string fmt3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A ship position sent with more figures than the code has ("9928185 788121" = 28.185N 88.121W): the
// latitude has two whole degrees, the longitude as many decimals as the latitude.
bool readExtendedPosition(const std::string& lat, const std::string& lon, Fields& f) {
    if (lat.size() < 6 || lat.size() > 8 || lat[0] != '9' || lat[1] != '9' || lon.size() < 6 || lon.size() > 8) {
        return false;
    }
    const int decimals = static_cast<int>(lat.size()) - 4;
    const int la = numAt(lat, 2, lat.size() - 2);
    const int qc = digitAt(lon, 0);
    const int lo = numAt(lon, 1, lon.size() - 1);
    const int whole = static_cast<int>(lon.size()) - 1 - decimals;
    if (la < 0 || lo < 0 || (qc != 1 && qc != 3 && qc != 5 && qc != 7) || whole < 2 || whole > 3) {
        return false;
    }
    const double scale = decimals == 2 ? 100.0 : decimals == 3 ? 1000.0 : 10000.0;
    const double latitude = la / scale;
    const double longitude = lo / scale;
    if (latitude > 90.0 || longitude > 180.0) {
        return false;
    }
    f.lat = qc == 3 || qc == 5 ? -latitude : latitude;
    f.lon = qc == 5 || qc == 7 ? -longitude : longitude;
    return true;
}

// "99" and a sign no group has, four or five characters: a latitude group damaged past reading.
bool isDamagedLatitude(const std::string& g) {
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
    if (tok.size() < 5) {
        return std::nullopt;
    }
    std::string readings[5];
    int unknown = 0;
    std::size_t combos = 1;
    for (std::size_t i = 0; i < 5; ++i) {
        readings[i] = figureReadings(tok[i]);
        readings[i].erase(std::remove(readings[i].begin(), readings[i].end(), '/'), readings[i].end());
        if (readings[i].empty()) {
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
    for (std::size_t n = 0; n < combos; ++n) {
        for (std::size_t i = 0; i < 5; ++i) {
            g[i] = readings[i][idx[i]];
        }
        const int v = longitude ? numAt(g, 1, 4) : numAt(g, 2, 3);
        const int q = g[0] - '0';
        const bool fits =
            longitude ? (q == 1 || q == 3 || q == 5 || q == 7) && v <= 1800 : g[0] == '9' && g[1] == '9' && v <= 900;
        if (fits) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            qc = qc < 0 || qc == q ? q : 0;
        }
        for (std::size_t i = 5; i-- > 0;) {
            if (++idx[i] < readings[i].size()) {
                break;
            }
            idx[i] = 0;
        }
    }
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
    if (vv > 50 && vv < 56) {
        vv = -1;  // an unused visibility code: the group stands, the visibility is not known
    }
    if (f) {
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
        if (digitAt(g, 0) >= 0) {
            f->n = digitAt(g, 0);
        }
        if (dd == 99) {
            f->ddVariable = true;
        } else if (dd >= 0) {
            f->dd = dd * 10;
        }
        if (ff >= 0) {
            f->ff = ff;
        }
    }
    return 100;
}

std::string windMeaning(const Fields& f) {
    std::string m = "cloud cover " + (f.n ? std::to_string(*f.n) : std::string("missing")) + ", wind ";
    if (f.ddVariable) {
        m += "variable";
    } else if (f.dd) {
        m += *f.dd == 0 ? "calm" : "from " + std::to_string(*f.dd) + "\xB0";
    } else {
        m += "direction missing";
    }
    if (f.ff && !(f.dd && *f.dd == 0 && *f.ff == 0)) {
        m += " " + std::to_string(*f.ff) + " " + f.windUnit().value_or("(unit missing)");
    } else if (!f.ff) {
        m += ", speed missing";
    }
    return m;
}

// Optional section-1 group with indicator above `last`. Repaired readings must pass the cross-checks.
int scoreSection1(const std::string& g, bool asIs, int last, Fields& cur, Fields* f, std::string* meaning) {
    if (!isGroup5(g)) {
        return -1;
    }
    const int d = digitAt(g, 0);
    if (d < 1 || d <= last) {
        return -1;
    }
    const int score = 100 - 3 * (d - last - 1);
    std::string m;
    switch (d) {
        case 1: {
            if (slashes(g, 1, 4)) {
                m = "air temperature missing";
                break;
            }
            auto t = signedTenths(g);
            if (!t || *t < -80 || *t > 60 || (!asIs && (*t < -50 || *t > 50))) {
                return -1;
            }
            if (f) {
                f->t = *t;
            }
            m = "air temperature " + fmt1(*t) +
                " \xB0"
                "C";
            break;
        }
        case 2: {
            if (slashes(g, 1, 4)) {
                m = "dew point missing";
                break;
            }
            if (digitAt(g, 1) == 9) {
                const int u = numAt(g, 2, 3);
                if (u < 0 || u > 100) {
                    return -1;
                }
                if (f) {
                    f->rh = u;
                }
                m = "relative humidity " + std::to_string(u) + " %";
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
            m = "dew point " + fmt1(*td) +
                " \xB0"
                "C";
            break;
        }
        case 3: {
            const int v = numAt(g, 1, 4);
            if (v < 0) {
                if (!std::all_of(g.begin() + 1, g.end(), isFigure)) {
                    return -1;
                }
                m = "station pressure missing";
                break;
            }
            const double p = pressureOf(v);
            if (p < 400 || p > 1100 || (!asIs && (p < 500 || p > 1080))) {
                return -1;
            }
            if (f) {
                f->p0 = p;
            }
            m = "station pressure " + fmt1(p) + " hPa";
            break;
        }
        case 4: {
            const int a3 = digitAt(g, 1);
            if (a3 == 1 || a3 == 2 || a3 == 5 || a3 == 7 || a3 == 8) {
                const int hhh = numAt(g, 2, 3);
                if (hhh < 0) {
                    return -1;
                }
                static constexpr int kLevel[10] = {0, 1000, 925, 0, 0, 500, 0, 700, 850, 0};
                const int level = kLevel[a3];
                const int gpm = level == 500                  ? hhh * 10
                                : level == 700                ? 3000 + hhh
                                : level == 1000 && hhh >= 500 ? 500 - hhh
                                                              : hhh;
                if (!asIs) {
                    return -1;  // no repair reads a pressure group as a geopotential
                }
                if (f) {
                    f->isobaricSurface = level;
                    f->geopotential = gpm;
                }
                m = "geopotential of " + std::to_string(level) + " hPa: " + std::to_string(gpm) + " gpm";
                break;
            }
            const int v = numAt(g, 1, 4);
            if (v < 0) {
                if (!std::all_of(g.begin() + 1, g.end(), isFigure) || !asIs) {
                    return -1;
                }
                m = "sea-level pressure missing";
                break;
            }
            const double p = pressureOf(v);
            if (p < 850 || p > 1090 ||
                (!asIs && (p < 920 || p > 1070 || (cur.p0 && *cur.p0 > p + 3) || (cur.p0 && p - *cur.p0 > 300) ||
                           (cur.p0 && *cur.p0 >= 1000 && p - *cur.p0 > 40)))) {
                return -1;
            }
            if (f) {
                f->pppp = p;
            }
            m = "sea-level pressure " + fmt1(p) + " hPa";
            break;
        }
        case 5: {
            const int a = digitAt(g, 1);
            const int ppp = numAt(g, 2, 3);
            if ((g[1] != '/' && a > 8) || !fieldOk(g, 2, 3) || (!asIs && ppp > 150)) {
                return -1;
            }
            if (f) {
                if (a >= 0) {
                    f->a = a;
                }
                if (ppp >= 0) {
                    f->ppp = ppp / 10.0;
                }
            }
            m = "pressure tendency " + (a >= 0 ? std::to_string(a) : std::string("/")) + ", change " +
                (ppp >= 0 ? fmt1(ppp / 10.0) + " hPa" : std::string("missing"));
            break;
        }
        case 6: {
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
                if (rrr == 990) {
                    f->rrrTrace = true;
                } else if (rrr > 990) {
                    f->rrr = (rrr - 990) / 10.0;
                } else if (rrr >= 0) {
                    f->rrr = rrr;
                }
                if (tr > 0) {
                    f->tR = kTrHours[tr];
                }
            }
            m = "precipitation " +
                (rrr < 0      ? std::string("missing")
                 : rrr == 990 ? std::string("trace")
                              : fmt1(rrr > 990 ? (rrr - 990) / 10.0 : rrr) + " mm") +
                (tr > 0 ? " in " + std::to_string(kTrHours[tr]) + " h" : std::string());
            break;
        }
        case 7: {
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
            m = "present weather " + g.substr(1, 2) + ", past weather " + g.substr(3, 1) + " " + g.substr(4, 1);
            break;
        }
        case 8: {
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
            m = "cloud amount " + g.substr(1, 1) + " oktas, low " + g.substr(2, 1) + ", middle " + g.substr(3, 1) +
                ", high " + g.substr(4, 1);
            break;
        }
        case 9: {
            const int gg = numAt(g, 1, 2);
            const int mm = numAt(g, 3, 2);
            if (gg < 0 || gg > 24 || mm < 0 || mm > 59) {
                return -1;
            }
            if (f) {
                f->obsHour = gg;
                f->obsMinute = mm;
            }
            m = "observed at " + g.substr(1, 2) + ":" + g.substr(3, 2) + " UTC";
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
    Fields scratch;
    const int d = digitAt(cur, 0);
    return next && d >= 1 && d <= 3 && scoreSection1(cur, true, 0, scratch, nullptr, nullptr) >= 0 &&
           scoreSection1(*next, true, d, scratch, nullptr, nullptr) >= 0;
}

// ---- sections 2 to 4 ----

int scoreSection2(const std::string& g, bool asIs, int last, Fields* f, std::string* meaning) {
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
            if (ss < 0 || ss > 7 || v < 0 || v > (asIs ? 400 : 350)) {
                return -1;
            }
            const double sst = (ss % 2 ? -v : v) / 10.0;
            if (f) {
                f->sst = sst;
            }
            m = "sea temperature " + fmt1(sst) +
                " \xB0"
                "C";
            break;
        }
        case 1:
        case 2: {
            if (f && d == 2 && numAt(g, 1, 2) >= 0 && numAt(g, 3, 2) >= 0) {
                f->wavePeriod = numAt(g, 1, 2);
                f->waveHeight = numAt(g, 3, 2);
            }
            m = std::string(d == 1 ? "measured " : "") + "wind waves: period " + g.substr(1, 2) + " s, height " +
                g.substr(3, 2) + " half-metres";
            break;
        }
        case 3:
            m = "swell directions " + g.substr(1, 2) + " and " + g.substr(3, 2) + " (tens of degrees)";
            break;
        case 4:
        case 5:
            m = std::string(d == 4 ? "first" : "second") + " swell: period " + g.substr(1, 2) + " s, height " +
                g.substr(3, 2) + " half-metres";
            break;
        case 6:
            m = "ice accretion " + g.substr(1);
            break;
        case 7:
            m = "wave height " + g.substr(2) + " (tenths of a metre)";
            break;
        case 8:
            m = "wet-bulb temperature " + g.substr(1);
            break;
        default:
            return -1;
    }
    if (meaning) {
        *meaning = m;
    }
    return 100 - 2 * (d - last - 1);
}

struct Section3State {
    int last = -1;
    bool inRadiation = false;  // after a sunshine group, radiation groups may follow
    int radiation = -1;        // indicator of the last radiation group read
};

int scoreSection3(const std::string& g, bool asIs, const Section3State& st, Fields* f, std::string* meaning) {
    if (!isGroup5(g)) {
        return -1;
    }
    if (st.inRadiation && g == "/////") {
        if (meaning) {
            *meaning = "radiation group, not reported";
        }
        return 90;
    }
    const int d = digitAt(g, 0);
    if (d < 0) {
        return -1;
    }
    if (st.inRadiation && d > st.radiation && d <= 5 && !(d == 5 && g[1] == '5')) {
        if (meaning) {
            *meaning = "radiation " + g.substr(1);
        }
        return 95;
    }
    const bool repeatable = d == 5 || d == 8 || d == 9;
    if (d < st.last || (d == st.last && !repeatable)) {
        return -1;
    }
    std::string m;
    switch (d) {
        case 0:
            m = "regional group " + g.substr(1);
            break;
        case 1:
        case 2: {
            if (slashes(g, 1, 4)) {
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
            m = std::string(d == 1 ? "maximum" : "minimum") + " temperature " + fmt1(*t) +
                " \xB0"
                "C";
            break;
        }
        case 3:
            m = "state of ground " + g.substr(1, 1) + ", ground minimum " + g.substr(2);
            break;
        case 4:
            m = "state of ground with snow " + g.substr(1, 1) + ", snow depth " + g.substr(2) + " cm";
            break;
        case 5:
            m = g[1] == '5' ? "sunshine " + g.substr(2) : "supplementary group " + g.substr(1);
            break;
        case 6:
            m = "precipitation group " + g.substr(1);
            break;
        case 7:
            m = "24-hour precipitation " + g.substr(1);
            break;
        case 8:
            m = "cloud layer: amount " + g.substr(1, 1) + ", genus " + g.substr(2, 1) + ", height code " + g.substr(3);
            break;
        case 9:
            m = "special phenomena " + g.substr(1);
            break;
        default:
            return -1;
    }
    if (meaning) {
        *meaning = m;
    }
    return 100;
}

// Section markers: 2 for "222Dsvs", 3, 4, 5 for "333", "444", "555"; 6 for national sections ("666"...).
int markerOf(const std::string& t) {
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
    return upper(t) == "NIL";
}

// Narrows a ship position whose groups came damaged to the ranges the groups still allow. A longitude
// range gives the quadrant, which also signs a latitude that was read; a latitude range needs the quadrant.
void narrowDamagedPosition(Report& r, std::optional<std::size_t> latGroup, std::optional<std::size_t> lonGroup,
                           int qc) {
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

std::optional<std::string> Fields::windUnit() const {
    if (!iw) {
        return std::nullopt;
    }
    return *iw <= 1 ? "m/s" : "KT";
}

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

Report SynopDecoder::decode(const Section0& s0, const std::vector<std::string>& tokens) const {
    Report r;
    r.kind = s0.kind;
    Fields& f = r.fields;
    Reader rd(tokens, options_.repair, r);

    // ---- section 0 ----
    if (s0.kind == ReportKind::Land) {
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
            rd.skip(0, GroupState::Raw, "plain word");
        }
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
        if (options_.repair && rd.peek(1) && readExtendedPosition(rd.cur(), *rd.peek(1), f)) {
            rd.accept(0, rd.cur(), "latitude " + fmt3(*f.lat), "position with extra figures");
            rd.accept(0, rd.cur(), "longitude " + fmt3(*f.lon), "position with extra figures");
        } else {
            // A position group is split only when two whole groups ran together: any other leftover would shift
            // every group after it.
            std::optional<std::size_t> latDamaged, lonDamaged;  // indexes of damaged position groups
            int qc = 0;                                         // the quadrant, when known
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
                qc = r.groups.back().text[0] - '0';
            }
            if (options_.repair) {
                narrowDamagedPosition(r, latDamaged, lonDamaged, qc);
            }
        }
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
    if (!sectionMark(rd.cur()) && !indicatorsLost) {
        if (rd.read([&](const std::string& g, bool asIs,
                        bool apply) { return scoreIndicators(g, asIs, apply ? &f : nullptr); },
                    1,
                    [&](const std::string& g) {
                        return "indicators iR " + g.substr(0, 1) + ", ix " + g.substr(1, 1) + ", cloud base code " +
                               g.substr(2, 1) + ", visibility code " + g.substr(3, 2);
                    })) {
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
        if (marker && (section < 5 || marker == 6) && marker > std::min(section, 4)) {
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
            g.meaning = marker == 2   ? "section 2: sea observations, ship's course and speed " + g.text.substr(3)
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
                int chosen = -1;
                bool radiation = false;
                if (rd.read(
                        [&](const std::string& g, bool asIs, bool apply) {
                            const int s = scoreSection3(g, asIs, s3, apply ? &f : nullptr, apply ? &meaning : nullptr);
                            if (apply && s >= 0) {
                                chosen = digitAt(g, 0);
                                radiation = s == 95 || s == 90;
                            }
                            return s;
                        },
                        3, [&](const std::string&) { return meaning; })) {
                    if (radiation) {
                        s3.radiation = chosen >= 0 ? chosen : s3.radiation + 1;
                    } else {
                        s3.last = chosen;
                        const Group& g = r.groups.back();
                        // radiation groups may follow a sunshine group
                        s3.inRadiation = chosen == 5 && g.text[1] == '5';
                        s3.radiation = -1;
                    }
                } else {
                    rd.skip(3, GroupState::Undecodable);
                }
                break;
            }
            case 4:
                if (isGroup5(rd.cur())) {
                    rd.skip(4, GroupState::Decoded, "cloud below station level " + rd.cur());
                } else {
                    rd.skip(4, GroupState::Undecodable);
                }
                break;
            default:
                rd.skip(section, section == 1 ? GroupState::Undecodable : GroupState::Raw,
                        section == 5 ? "national group" : "");
                break;
        }
    }
    return r;
}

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
    if (!f.day) {
        return false;
    }
    // Found by shape: a position group must have been read, or be there with its readings listed, or
    // narrowed to a range; a latitude group damaged past that needs section-1 values read after it.
    const bool ambiguousPosition = std::any_of(report.groups.begin(), report.groups.end(), [](const Group& g) {
        return g.section == 0 && !g.alternatives.empty();
    });
    const bool damagedPosition = report.groups.size() > 2 && isDamagedLatitude(report.groups[2].received) &&
                                 (report.haveWind || report.sectionOneGroups > 0);
    return s0.headerSeen || f.lat || f.lon || f.latRange || f.lonRange || ambiguousPosition || damagedPosition;
}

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
            g += r[0];
        }
        return score(g, nullptr) >= 0;
    };
    return fits(t[i + 1], scoreYyggiw) && (fits(t[i + 2], scoreLat) || (repair && isDamagedLatitude(t[i + 2])));
}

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
