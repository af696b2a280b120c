// The corpus of real reports (tests/data/synop): every value agreed by two independent decoders must come out the
// same; the garbled RTTY reception must give its ship reports; radio damage generated from the clean
// reports measures repair against strict reading; text that is not a report gives none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "core/synop/MiniJson.h"
#include "core/synop/SynopTestUtil.h"

namespace q7400::synop::test {
namespace {

const std::string kDir = std::string(Q7400_TEST_DATA_DIR) + "/synop/";

std::vector<Json> readJsonLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<Json> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            out.push_back(parseJson(line));
        }
    }
    return out;
}

// UTF-8 from the corpus file to the Latin-1 the decoder works in (the reports are ASCII).
std::string toLatin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool sameValue(const Json& want, const std::string& got) {
    if (want.type == Json::Type::String) {
        return got == "\"" + want.s + "\"";
    }
    if (want.type == Json::Type::Number) {
        char* end = nullptr;
        const double g = std::strtod(got.c_str(), &end);
        return end && *end == '\0' && !got.empty() && std::fabs(g - want.n) < 1e-6;
    }
    return false;
}

class SynopCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { records_ = readJsonLines(kDir + "expected.jsonl"); }
    static std::vector<Json> records_;
};
std::vector<Json> SynopCorpus::records_;

TEST_F(SynopCorpus, EveryAgreedValueReproduced) {
    ASSERT_GT(records_.size(), 500u);
    for (bool repair : {true, false}) {
        int total = 0;
        int right = 0;
        int reports = 0;
        for (const Json& rec : records_) {
            const Json* fields = rec.get("fields");
            if (!fields || fields->o.empty()) {
                continue;
            }
            ++reports;
            StreamOptions o;
            o.repair = repair;
            const auto got = decodeText(toLatin1(rec.get("report")->s), o);
            const auto m = got.empty() ? std::map<std::string, std::string>{} : fieldMap(got[0]);
            for (const auto& [name, want] : fields->o) {
                ++total;
                auto it = m.find(name);
                if (it != m.end() && sameValue(want, it->second)) {
                    ++right;
                } else {
                    ADD_FAILURE() << rec.get("id")->s << " " << name << ": got "
                                  << (it == m.end() ? std::string("nothing") : it->second);
                }
            }
        }
        const std::string mode = repair ? "repair" : "strict";
        std::cout << "[corpus] " << mode << ": " << right << " of " << total << " agreed values in " << reports
                  << " reports (" << std::fixed << std::setprecision(2) << 100.0 * right / total << "%)\n";
        RecordProperty("agreed_values_right_" + mode, right);
        RecordProperty("agreed_values_total", total);
        EXPECT_EQ(right, total);
    }
}

// ---- the garbled RTTY reception ----

TEST_F(SynopCorpus, GarbledRttyShipReports) {
    std::ifstream in(kDir + "rtty_samples.txt");
    std::string line;
    std::string block;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("#### ", 0) == 0) {
            inBlock = line.find("fldoc-rtty-1") != std::string::npos;
            continue;
        }
        if (inBlock && line.rfind("# ", 0) != 0) {
            block += line + "\n";
        }
    }
    ASSERT_FALSE(block.empty());
    // The eight ship reports of the capture and the position each still gives, read by hand from the
    // received characters: a coordinate is whole ("27.6"), narrowed to a range where a damaged figure
    // leaves several readings ("[80.6, 86.6]": "998#6" reads 80.6, 85.6 or 86.6), or lost ("" when the
    // characters never came: "992!;" lost its longitude and half its latitude).
    struct Ship {
        const char* station;
        const char* lat;
        const char* lon;
    };
    const Ship ships[] = {
        {"13661", "27.6", "-21.6"},          {"64522", "59.1", "-34.7"}, {"26555", "[80.6, 86.6]", "-26.9"},
        {"25617", "86.7", "[173.0, 173.9]"}, {"13660", "", ""},          {"44551", "37.6", "-37.8"},
        {"62680", "[58.2, 58.6]", "-26.5"},  {"64527", "59.3", "-48.3"},
    };
    auto coordinate = [](const std::map<std::string, std::string>& m, const std::string& name) {
        for (const std::string& key : {name, name + "_range"}) {
            if (m.count(key)) {
                return m.at(key);
            }
        }
        return std::string();
    };
    for (bool repair : {true, false}) {
        StreamOptions o;
        o.repair = repair;
        const auto got = decodeText(block, o);
        int timed = 0;
        int whole = 0;
        int narrowed = 0;
        for (const auto& r : got) {
            const auto* ship = std::find_if(std::begin(ships), std::end(ships),
                                            [&](const Ship& s) { return r.fields.station == s.station; });
            ASSERT_NE(ship, std::end(ships)) << "not a report of the capture: " << r.received;
            EXPECT_EQ(r.kind, ReportKind::Ship);
            if (r.fields.day == 16 && r.fields.hour == 12 && r.fields.iw == 3) {
                ++timed;
            }
            const auto m = fieldMap(r);
            const std::string lat = coordinate(m, "lat");
            const std::string lon = coordinate(m, "lon");
            if (r.fields.lat && r.fields.lon) {
                ++whole;
            } else if ((r.fields.lat || r.fields.latRange) && (r.fields.lon || r.fields.lonRange)) {
                ++narrowed;
            }
            if (repair) {
                EXPECT_EQ(lat, ship->lat) << r.received;
                EXPECT_EQ(lon, ship->lon) << r.received;
            } else {
                // Strict reading never narrows: what it gives is read as received.
                EXPECT_TRUE(lat.empty() || lat == ship->lat) << r.received;
                EXPECT_TRUE(lon.empty() || lon == ship->lon) << r.received;
                EXPECT_FALSE(r.fields.latRange || r.fields.lonRange) << r.received;
            }
        }
        const std::string mode = repair ? "repair" : "strict";
        std::cout << "[rtty] " << mode << ": " << got.size() << " of " << std::size(ships)
                  << " ship reports found, station and time right in " << timed << ", position whole in " << whole
                  << ", narrowed to a range in " << narrowed << "\n";
        RecordProperty("rtty_found_" + mode, static_cast<int>(got.size()));
        RecordProperty("rtty_position_" + mode, whole);
        EXPECT_EQ(timed, static_cast<int>(got.size()));
        if (repair) {
            EXPECT_EQ(got.size(), std::size(ships));
        }
    }
}

// ---- generated radio damage ----

// True when `key` is a coordinate range ("lat_range": "[80.6, 86.6]") and the clean report's value of
// that coordinate lies in it: not a value read, but not a false one either.
bool rangeHolds(const std::map<std::string, std::string>& want, const std::string& key, const std::string& range) {
    const std::string suffix = "_range";
    if (key.size() <= suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const auto it = want.find(key.substr(0, key.size() - suffix.size()));
    double lo = 0;
    double hi = 0;
    if (it == want.end() || std::sscanf(range.c_str(), "[%lf, %lf]", &lo, &hi) != 2) {
        return false;
    }
    const double v = std::stod(it->second);
    return v >= lo - 1e-9 && v <= hi + 1e-9;
}

// Deterministic generator (same figures on every machine).
struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 11);
    }
    bool chance(double p) { return next() % 100000 < static_cast<std::uint32_t>(p * 100000); }
    std::size_t below(std::size_t n) { return next() % n; }
};

constexpr char kFig[32] = {'\0', '3', '\n', '-', ' ', '\'', '8', '7', '\r', '$', '4', '\'', ',', '!', ':', '(',
                           '5',  '"', ')',  '2', '#', '6',  '0', '1', '9',  '?', '&', '\0', '.', '/', ';', '\0'};
constexpr char kLtr[32] = {'\0', 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J',  'N', 'F', 'C', 'K',
                           'T',  'Z', 'L',  'W', 'H', 'Y', 'P', 'Q', 'O',  'B', 'G', '\0', 'M', 'X', 'V', '\0'};

int codeOf(char c) {
    for (int i = 0; i < 32; ++i) {
        if (kFig[i] == c && c != '\0') {
            return i;
        }
    }
    return -1;
}

struct Damage {
    const char* name;
    double shift = 0;  // per group: printed in letter case after a lost figure shift
    double bit = 0;    // per character: one bit of its code flipped
    double merge = 0;  // per gap: the space lost
    double split = 0;  // per group: a space inserted
};

// Damages the groups of `body` (section 0's header stays as sent).
std::string damage(const std::string& body, const Damage& d, Rng& rng) {
    std::vector<std::string> groups;
    std::istringstream ss(body);
    for (std::string g; ss >> g;) {
        groups.push_back(g);
    }
    std::string out;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        std::string g = groups[gi];
        bool letters = rng.chance(d.shift);
        std::string h;
        for (char c : g) {
            int code = codeOf(c);
            if (code >= 0 && rng.chance(d.bit)) {
                code ^= 1 << rng.below(5);
                if (code == 0x1F) {  // LTRS: the rest of the group in letter case
                    letters = true;
                    continue;
                }
                if (code == 0x1B || code == 0) {
                    continue;
                }
            }
            if (code < 0) {
                h += c;
                continue;
            }
            const char p = letters ? kLtr[code] : kFig[code];
            h += (p == '\r' || p == '\n') ? ' ' : p;
        }
        if (h.size() > 1 && rng.chance(d.split)) {
            h.insert(1 + rng.below(h.size() - 1), " ");
        }
        out += h;
        if (gi + 1 < groups.size() && !rng.chance(d.merge)) {
            out += ' ';
        }
    }
    return out;
}

struct Tally {
    long clean = 0;  // values of the undamaged decode
    long right = 0;  // of those, found again with the same value
    long wrong = 0;  // values given that differ from the undamaged decode (or were not there)
    long reports = 0;
    long ranges = 0;  // damaged coordinates narrowed to a range that holds the true value
};

TEST_F(SynopCorpus, RepairAgainstStrictOnGeneratedDamage) {
    const Damage kinds[] = {
        {"letter/figure shift loss 5%", 0.05, 0, 0, 0},
        {"one-bit errors 1%/char", 0, 0.01, 0, 0},
        {"merged groups 5%", 0, 0, 0.05, 0},
        {"split groups 5%", 0, 0, 0, 0.05},
        {"all four, heavy", 0.05, 0.01, 0.05, 0.05},
    };
    std::vector<std::pair<std::string, std::string>> clean;  // header, body
    for (const Json& rec : records_) {
        const Json* fields = rec.get("fields");
        const Json* isClean = rec.get("clean");
        const std::string type = rec.get("type")->s;
        if (!fields || fields->o.size() < 10 || !isClean || !isClean->b || (type != "AAXX" && type != "BBXX")) {
            continue;
        }
        const std::string text = toLatin1(rec.get("report")->s);
        const std::size_t cut = type == "AAXX" ? text.find(' ', 5) : 4;
        clean.emplace_back(text.substr(0, cut), text.substr(cut + 1));
    }
    ASSERT_GT(clean.size(), 300u);
    for (const Damage& kind : kinds) {
        Tally t[2];
        for (int rounds = 0; rounds < 3; ++rounds) {
            Rng rng{0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(rounds)};
            for (const auto& [header, body] : clean) {
                const std::string damaged = header + " " + damage(body, kind, rng) + "=";
                const auto ref = decodeText(header + " " + body + "=");
                ASSERT_EQ(ref.size(), 1u);
                const auto want = fieldMap(ref[0]);
                for (int mode = 0; mode < 2; ++mode) {
                    StreamOptions o;
                    o.repair = mode == 0;
                    const auto got = decodeText(damaged, o);
                    Tally& tt = t[mode];
                    ++tt.reports;
                    tt.clean += static_cast<long>(want.size());
                    for (const auto& r : got) {
                        for (const auto& [k, v] : fieldMap(r)) {
                            if (rangeHolds(want, k, v)) {
                                ++tt.ranges;
                                continue;  // a damaged coordinate narrowed to a range that holds the true value
                            }
                            auto it = want.find(k);
                            if (it != want.end() && it->second == v && &r == &got.front()) {
                                ++tt.right;
                            } else {
                                ++tt.wrong;
                            }
                        }
                    }
                }
            }
        }
        // Strict reading drops whole reports whose first groups are damaged, so it also gives fewer values
        // to be wrong; the fair comparison of false values is per value given.
        auto falseShare = [](const Tally& x) {
            return x.right + x.wrong ? double(x.wrong) / (x.right + x.wrong) : 0.0;
        };
        std::cout << "[damage] " << std::left << std::setw(30) << kind.name << std::fixed << std::setprecision(1)
                  << " repair: " << 100.0 * t[0].right / t[0].clean << "% right, " << std::setprecision(3)
                  << double(t[0].wrong) / t[0].reports << " false/report (" << std::setprecision(2)
                  << 100 * falseShare(t[0]) << "% of values given);  strict: " << std::setprecision(1)
                  << 100.0 * t[1].right / t[1].clean << "% right, " << std::setprecision(3)
                  << double(t[1].wrong) / t[1].reports << " false/report (" << std::setprecision(2)
                  << 100 * falseShare(t[1]) << "%)";
        if (t[0].ranges) {
            std::cout << "; repair narrowed " << t[0].ranges << " damaged coordinates to a range holding the value";
        }
        std::cout << "\n";
        RecordProperty(std::string("damage_repair_right_permille_") + std::to_string(&kind - kinds),
                       static_cast<int>(1000 * t[0].right / t[0].clean));
        EXPECT_GE(t[0].right, t[1].right) << kind.name;
        // One-bit errors that turn a figure into another figure cannot be seen by either reading; they make
        // both shares noisy by a few hundredths of a percent, hence the margin of 0.05 percentage points.
        EXPECT_LE(falseShare(t[0]), falseShare(t[1]) + 0.0005) << kind.name;
    }
}

// ---- text that is not a report ----

TEST_F(SynopCorpus, BulletinFramingAloneGivesNoReport) {
    // Every heading, ZCZC/NNNN and channel-number line of the bulletins, without the reports.
    std::ifstream in(kDir + "bulletins.txt");
    std::string framing;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ZCZC", 0) == 0 || line.rfind("NNNN", 0) == 0 || line.rfind("nnnn", 0) == 0 ||
            (line.size() > 11 && line[0] == 'S' && std::isdigit(static_cast<unsigned char>(line[5])) &&
             line[6] == ' ') ||
            (line.size() <= 4 && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))) {
            framing += line + "\n";
        }
    }
    ASSERT_GT(framing.size(), 200u);
    EXPECT_TRUE(decodeText(framing).empty());
    EXPECT_TRUE(decodeStrict(framing).empty());
}

}  // namespace
}  // namespace q7400::synop::test
