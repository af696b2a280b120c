#include "core/synop/SynopFormat.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace q7400::synop {

namespace {

std::string num1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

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
    std::string v = "[";
    v += num1((f.*M)->first);
    v += ", ";
    v += num1((f.*M)->second);
    v += ']';
    return v;
}

// One flat field: its name and its value as a JSON literal.
struct Column {
    const char* name;
    Value (*value)(const Fields&);
};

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
};

}  // namespace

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
            if (name == n) {
                const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '[');
                v = quoted ? value.substr(1, value.size() - 2) : value;
                if (const auto comma = v.find(", "); value.front() == '[' && comma != std::string::npos) {
                    v.replace(comma, 2, " to ");  // a range: "80.6 to 86.6"
                }
            }
        }
        if (n == "station" && r.nil) {
            v += " NIL";
        }
        row += ',';
        row += csvCell(v);
    }
    return row + "," + std::to_string(r.repaired) + "," + std::to_string(r.undecodable) + "," + csvCell(r.received);
}

}  // namespace q7400::synop
