/*
 * Turns a decoded Report into export text: a one-line JSON object or a CSV row. Both go through
 * the kColumns table, which pairs each field name with a function that renders that part of Fields
 * as a JSON literal, or gives nothing when the value is missing. fieldList walks the table in
 * order and keeps only the values that are present. toJson nests that list under "fields" and adds
 * the groups with their states. toCsvRow matches the list against fieldNames, so every row has one
 * cell per column, left empty where a value is missing.
 */
#include "core/synop/SynopFormat.h"

#include <cstdio>
#include <map>
#include <optional>
#include <utility>

namespace q7400::synop {

namespace {

std::string num1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A cell is quoted only when it holds a comma, a quote or a newline, and each quote inside is
// doubled, so a"b,c becomes "a""b,c".
std::string csvCell(const std::string& v) {
    if (v.find_first_of(",\"\n") == std::string::npos) {
        return v;
    }
    std::string out = "\"";
    for (char c : v) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace

std::string jsonString(const std::string& latin1) {
    std::string out = "\"";
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0x80) {
            // Each byte from 0x80 up is the Latin-1 code point of the same value, which UTF-8
            // writes as two bytes: the top two bits go in a 110xxxxx lead byte and the low six in
            // a 10xxxxxx byte, so 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

namespace {

// The text of an optional value, or nothing when it is missing.
using Value = std::optional<std::string>;

// One instance is made per Fields member, so each table entry is a plain function pointer; whole
// writes the integer and tenths writes one decimal, so 12.0 comes out as "12.0".
template <std::optional<int> Fields::*M>
Value whole(const Fields& f) {
    return f.*M ? Value(std::to_string(*(f.*M))) : std::nullopt;
}

template <std::optional<double> Fields::*M>
Value tenths(const Fields& f) {
    return f.*M ? Value(num1(*(f.*M))) : std::nullopt;
}

// A coordinate known only between two values: a JSON array of the lower and the upper.
template <std::optional<std::pair<double, double>> Fields::*M>
Value range(const Fields& f) {
    if (!(f.*M)) {
        return std::nullopt;
    }
    // The lower value comes first, as stored: {80.6, 86.6} gives "[80.6, 86.6]". toCsvRow relies
    // on the ", " between the two.
    std::string v = "[";
    v += num1((f.*M)->first);
    v += ", ";
    v += num1((f.*M)->second);
    v += ']';
    return v;
}

// Half-metres (wave heights of 2PwPwHwHw) in metres.
Value halfMetres(const std::optional<int>& v) {
    return v ? Value(num1(*v / 2.0)) : std::nullopt;
}

// Radiation amounts keyed by j: {"0": 10, "2": 3}.
template <std::map<int, int> Fields::*M>
Value radiation(const Fields& f) {
    // std::map keeps the j keys ascending, so the members come out in j order; an empty map means
    // the field is left out.
    if ((f.*M).empty()) {
        return std::nullopt;
    }
    std::string v = "{";
    for (const auto& [j, amount] : f.*M) {
        v += (v.size() > 1 ? ", \"" : "\"") + std::to_string(j) + "\": " + std::to_string(amount);
    }
    return v + "}";
}

// Members of a JSON object from optional values, the missing ones left out.
class ObjectText {
public:
    // Only present values become members. The comma test checks whether the text has grown past
    // the opening brace, so an object with nothing added comes out as "{}".
    ObjectText& add(const char* name, const std::optional<int>& v) {
        if (v) {
            text_ += (text_.size() > 1 ? ", \"" : "\"") + std::string(name) + "\": " + std::to_string(*v);
        }
        return *this;
    }
    std::string done() { return text_ + "}"; }

private:
    std::string text_ = "{";
};

Value cloudLayers(const Fields& f) {
    if (f.clouds3.empty()) {
        return std::nullopt;
    }
    std::string v = "[";
    for (const CloudLayer& c : f.clouds3) {
        // hshs 89 to 99 give a range of heights, not one: the code figure stands instead.
        std::optional<int> metres, code;
        // Figures 0 to 50 step 30 m, 51 to 80 step 300 m, and 81 to 88 step 1500 m above 9000 m:
        // 56 gives 1800 m and 81 gives 10500 m.
        if (c.hshs && *c.hshs <= 88) {
            metres = *c.hshs <= 50 ? *c.hshs * 30 : *c.hshs <= 80 ? (*c.hshs - 50) * 300 : 9000 + (*c.hshs - 80) * 1500;
        } else {
            // This branch is also reached when hshs is missing; code then stays empty, and neither
            // height member is written.
            code = c.hshs;
        }
        v += (v.size() > 1 ? ", " : "") +
             ObjectText().add("Ns", c.ns).add("C", c.c).add("hshs_m", metres).add("hshs_code", code).done();
    }
    return v + "]";
}

Value cloudsBelow(const Fields& f) {
    if (f.clouds4.empty()) {
        return std::nullopt;
    }
    std::string v = "[";
    for (const CloudBelow& c : f.clouds4) {
        v += (v.size() > 1 ? ", " : "") + ObjectText()
                                              .add("N", c.n)
                                              .add("C", c.c)
                                              .add("HH_m", c.hh ? std::optional<int>(*c.hh * 100) : std::nullopt)
                                              .add("Ct", c.ct)
                                              .done();
    }
    return v + "]";
}

Value gusts(const Fields& f) {
    if (f.gusts.empty()) {
        return std::nullopt;
    }
    std::string v = "[";
    for (const int g : f.gusts) {
        v += (v.size() > 1 ? ", " : "") + std::to_string(g);
    }
    return v + "]";
}

// One flat field: its name and its value as a JSON literal.
struct Column {
    const char* name;
    // A lambda without captures converts to this pointer type, which lets the special cases in
    // kColumns sit next to the template instances.
    Value (*value)(const Fields&);
};

// This order sets the order of the JSON "fields" members and of the CSV columns, so inserting or
// moving an entry shifts every later CSV column.
const Column kColumns[] = {
    {"station", [](const Fields& f) { return f.station.empty() ? Value() : Value(jsonString(f.station)); }},
    {"day", whole<&Fields::day>},
    {"hour", whole<&Fields::hour>},
    {"wind_unit",
     [](const Fields& f) {
         const auto unit = f.windUnit();
         return unit ? Value(jsonString(*unit)) : Value();
     }},
    {"lat", tenths<&Fields::lat>},
    {"lon", tenths<&Fields::lon>},
    {"ir", whole<&Fields::ir>},
    {"ix", whole<&Fields::ix>},
    {"h_code", whole<&Fields::hCode>},
    {"VV_code", whole<&Fields::vvCode>},
    {"N", whole<&Fields::n>},
    {"dd", [](const Fields& f) { return f.ddVariable ? Value("\"variable\"") : whole<&Fields::dd>(f); }},
    {"ff", whole<&Fields::ff>},
    {"T", tenths<&Fields::t>},
    {"Td", tenths<&Fields::td>},
    {"P0", tenths<&Fields::p0>},
    {"PPPP", tenths<&Fields::pppp>},
    {"a", whole<&Fields::a>},
    {"ppp", tenths<&Fields::ppp>},
    {"RRR", [](const Fields& f) { return f.rrrTrace ? Value("\"trace\"") : tenths<&Fields::rrr>(f); }},
    {"tR", whole<&Fields::tR>},
    {"ww", whole<&Fields::ww>},
    {"W1", whole<&Fields::w1>},
    {"W2", whole<&Fields::w2>},
    {"Nh", whole<&Fields::nh>},
    {"CL", whole<&Fields::cl>},
    {"CM", whole<&Fields::cm>},
    {"CH", whole<&Fields::ch>},
    {"Tx", tenths<&Fields::tx>},
    {"Tn", tenths<&Fields::tn>},
    {"SST", tenths<&Fields::sst>},
    {"RH", whole<&Fields::rh>},
    {"lat_range", range<&Fields::latRange>},
    {"lon_range", range<&Fields::lonRange>},
    {"dp", tenths<&Fields::dp>},
    {"a3", whole<&Fields::isobaricSurface>},
    {"hhh", whole<&Fields::geopotential>},
    // Section 2.
    {"Ds", whole<&Fields::ds>},
    {"vs", whole<&Fields::vs>},
    {"Pwa", whole<&Fields::measuredWavePeriod>},
    {"Hwa", tenths<&Fields::measuredWaveHeight>},
    {"Pw", whole<&Fields::wavePeriod>},
    {"Hw", [](const Fields& f) { return halfMetres(f.waveHeight); }},
    {"dw1", whole<&Fields::swellDir1>},
    {"dw2", whole<&Fields::swellDir2>},
    {"Pw1", whole<&Fields::swellPeriod1>},
    {"Hw1", tenths<&Fields::swellHeight1>},
    {"Pw2", whole<&Fields::swellPeriod2>},
    {"Hw2", tenths<&Fields::swellHeight2>},
    {"Is", whole<&Fields::iceSource>},
    {"EsEs", whole<&Fields::iceThickness>},
    {"Rs", whole<&Fields::iceRate>},
    {"HwaHwaHwa", tenths<&Fields::waveHeightTenths>},
    {"Tb", tenths<&Fields::wetBulb>},
    // Section 3.
    {"EEE", tenths<&Fields::evaporation>},
    {"iE", whole<&Fields::iE>},
    {"E", whole<&Fields::e>},
    {"Tg", whole<&Fields::tg>},
    {"Es", whole<&Fields::eSnow>},
    {"sss_cm",
     [](const Fields& f) {
         if (!f.sss) {
             return Value();
         }
         // 997 (under 0.5 cm) and 998 (patchy) are written as words; any other figure is written
         // as centimetres.
         return *f.sss == 997   ? Value("\"trace\"")
                : *f.sss == 998 ? Value("\"patchy\"")
                                : Value(std::to_string(*f.sss));
     }},
    {"g0", whole<&Fields::g0>},
    {"dT", whole<&Fields::dT>},
    {"SSS", tenths<&Fields::sunshine24>},
    {"SS", tenths<&Fields::sunshine1>},
    {"rad", radiation<&Fields::rad>},
    {"rad1h", radiation<&Fields::rad1>},
    {"DL", whole<&Fields::dl>},
    {"DM", whole<&Fields::dm>},
    {"DH", whole<&Fields::dh>},
    {"CDaec",
     [](const Fields& f) {
         // The three 57CDaec values make one object, written when any one of them was read; the
         // ones that are missing are left out of it.
         if (!f.cloudGenus57 && !f.cloudDir57 && !f.cloudElev57) {
             return Value();
         }
         return Value(ObjectText().add("C", f.cloudGenus57).add("Da", f.cloudDir57).add("ec", f.cloudElev57).done());
     }},
    {"p24", tenths<&Fields::p24>},
    {"RRR3", [](const Fields& f) { return f.rrr3Trace ? Value("\"trace\"") : tenths<&Fields::rrr3>(f); }},
    {"tR3", whole<&Fields::tR3>},
    {"R24", [](const Fields& f) { return f.r24Trace ? Value("\"trace\"") : tenths<&Fields::r24>(f); }},
    {"clouds3", cloudLayers},
    {"gusts", gusts},
    {"clouds4", cloudsBelow},
};

}  // namespace

// The list is built from kColumns on the first call only; a function-local static is initialised
// once, even with threads, and the reference stays valid.
const std::vector<std::string>& fieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Column& c : kColumns) {
            out.emplace_back(c.name);
        }
        return out;
    }();
    return names;
}

// Each column function runs once. A missing value skips that name, so the list's length varies
// from report to report while its order always follows fieldNames.
std::vector<std::pair<std::string, std::string>> fieldList(const Fields& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Column& c : kColumns) {
        if (Value v = c.value(f)) {
            out.emplace_back(c.name, std::move(*v));
        }
    }
    return out;
}

std::string toJson(const Report& r) {
    std::string j = "{\"report\": " + jsonString(r.received) + ", \"kind\": \"" + kindName(r.kind) + "\"";
    if (r.nil) {
        j += ", \"nil\": true";
    }
    j += ", \"fields\": {";
    bool first = true;
    for (const auto& [name, value] : fieldList(r.fields)) {
        j += (first ? "\"" : ", \"") + name + "\": " + value;
        first = false;
    }
    j += "}";
    // This member needs both the hour and the minute from 9GGgg, padded to two figures: 6 and 5
    // give "06:05".
    if (r.fields.obsHour && r.fields.obsMinute) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", *r.fields.obsHour, *r.fields.obsMinute);
        j += ", \"observed\": \"" + std::string(buf) + "\"";
    }
    j += ", \"repaired\": " + std::to_string(r.repaired) + ", \"undecodable\": " + std::to_string(r.undecodable);
    j += ", \"groups\": [";
    first = true;
    for (const Group& g : r.groups) {
        j += first ? "{" : ", {";
        first = false;
        j += "\"section\": " + std::to_string(g.section) + ", \"received\": " + jsonString(g.received) +
             ", \"state\": \"" + stateName(g.state) + "\"";
        // "read" is written only when the reading differs from what was received, and "repair" and
        // "alternatives" only when they are non-empty, so a group read as received carries only
        // section, received, state and meaning.
        if (g.text != g.received) {
            j += ", \"read\": " + jsonString(g.text);
        }
        if (!g.repair.empty()) {
            j += ", \"repair\": " + jsonString(g.repair);
        }
        if (!g.alternatives.empty()) {
            j += ", \"alternatives\": [";
            for (std::size_t k = 0; k < g.alternatives.size(); ++k) {
                j += std::string(k ? ", " : "") + jsonString(g.alternatives[k]);
            }
            j += "]";
        }
        j += ", \"meaning\": " + jsonString(g.meaning) + "}";
    }
    return j + "]}";
}

std::string csvHeader() {
    std::string h = "kind";
    for (const auto& n : fieldNames()) {
        h += "," + n;
    }
    return h + ",repaired,undecodable,report";
}

std::string toCsvRow(const Report& r) {
    const auto list = fieldList(r.fields);
    std::string row = kindName(r.kind);
    for (const auto& n : fieldNames()) {
        std::string v;
        for (const auto& [name, value] : list) {
            if (name != n) {
                continue;
            }
            // A range arrives as "[80.6, 86.6]". Cutting its first and last characters leaves
            // "80.6, 86.6", and the separator becomes " to ". Quoted strings such as "trace" lose
            // their quotes the same way.
            const bool range = n.size() > 6 && n.compare(n.size() - 6, 6, "_range") == 0;
            if (range || (value.size() >= 2 && value.front() == '"')) {
                v = value.substr(1, value.size() - 2);
                if (const auto comma = v.find(", "); range && comma != std::string::npos) {
                    v.replace(comma, 2, " to ");  // a range: "80.6 to 86.6"
                }
            } else {
                v = value;  // a number, or a list or object written as JSON
            }
        }
        // The CSV has no nil column, so a NIL report is marked in its station cell, as in "03005
        // NIL".
        if (n == "station" && r.nil) {
            v += " NIL";
        }
        row += ',';
        // JSON lists and objects such as clouds3 contain commas and quotes, so csvCell wraps them
        // and doubles their inner quotes.
        row += csvCell(v);
    }
    return row + "," + std::to_string(r.repaired) + "," + std::to_string(r.undecodable) + "," + csvCell(r.received);
}

}  // namespace q7400::synop
