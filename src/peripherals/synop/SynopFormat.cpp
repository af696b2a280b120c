/*
 * Turns a decoded SYNOP Report into a JSON object or a CSV row. fieldList is the shared step: it
 * emits each present field in a fixed order with its value already in JSON form, numbers bare and
 * text quoted. toJson adds report-level data and one object for each group. toCsvRow walks
 * fieldNames, so every row has the columns that csvHeader names; it strips the JSON quotes and
 * applies CSV quoting.
 */
#include "peripherals/synop/SynopFormat.h"

#include <cstdio>

namespace q7400::synop {

namespace {

std::string num1(double v) {
    char buf[32];
    // Prints one decimal, so 12.34 becomes 12.3.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string csvCell(const std::string& v) {
    // Only cells holding a comma, a double quote or a newline are quoted. Inner quotes are
    // doubled, so a"b becomes "a""b".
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

// Sets the column order for csvHeader and toCsvRow. toCsvRow looks values up by name, so a name
// here that fieldList does not emit for a report leaves an empty cell.
const std::vector<std::string>& fieldNames() {
    static const std::vector<std::string> names = {
        "station", "day", "hour", "wind_unit", "lat", "lon",  "ir", "ix",  "h_code", "VV_code", "N",
        "dd",      "ff",  "T",    "Td",        "P0",  "PPPP", "a",  "ppp", "RRR",    "tR",      "ww",
        "W1",      "W2",  "Nh",   "CL",        "CM",  "CH",   "Tx", "Tn",  "SST",    "RH"};
    return names;
}

std::vector<std::pair<std::string, std::string>> fieldList(const Fields& f) {
    std::vector<std::pair<std::string, std::string>> out;
    // An absent optional adds nothing, so the JSON carries only the fields that are present.
    auto i = [&](const char* n, const std::optional<int>& v) {
        if (v) {
            out.emplace_back(n, std::to_string(*v));
        }
    };
    auto d = [&](const char* n, const std::optional<double>& v) {
        if (v) {
            out.emplace_back(n, num1(*v));
        }
    };
    if (!f.station.empty()) {
        out.emplace_back("station", jsonString(f.station));
    }
    i("day", f.day);
    i("hour", f.hour);
    if (auto u = f.windUnit()) {
        out.emplace_back("wind_unit", jsonString(*u));
    }
    d("lat", f.lat);
    d("lon", f.lon);
    i("ir", f.ir);
    i("ix", f.ix);
    i("h_code", f.hCode);
    i("VV_code", f.vvCode);
    i("N", f.n);
    // A variable wind direction replaces any numeric dd with a quoted word. Trace precipitation
    // does the same for RRR.
    if (f.ddVariable) {
        out.emplace_back("dd", "\"variable\"");
    } else {
        i("dd", f.dd);
    }
    i("ff", f.ff);
    d("T", f.t);
    d("Td", f.td);
    d("P0", f.p0);
    d("PPPP", f.pppp);
    i("a", f.a);
    d("ppp", f.ppp);
    if (f.rrrTrace) {
        out.emplace_back("RRR", "\"trace\"");
    } else {
        d("RRR", f.rrr);
    }
    i("tR", f.tR);
    i("ww", f.ww);
    i("W1", f.w1);
    i("W2", f.w2);
    i("Nh", f.nh);
    i("CL", f.cl);
    i("CM", f.cm);
    i("CH", f.ch);
    d("Tx", f.tx);
    d("Tn", f.tn);
    d("SST", f.sst);
    i("RH", f.rh);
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
    // observed is written only when both hour and minute are present, zero-padded, so 6 and 5 give
    // 06:05.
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
        // read is added only when the text read differs from what was received. repair and
        // alternatives are added only when they are not empty.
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
                // Values that jsonString quoted lose only their outer quotes here; any escapes
                // inside them stay.
                v = value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
            }
        }
        // A nil report marks the station cell, even an empty one, which then holds " NIL".
        if (n == "station" && r.nil) {
            v += " NIL";
        }
        row += ',';
        row += csvCell(v);
    }
    return row + "," + std::to_string(r.repaired) + "," + std::to_string(r.undecodable) + "," + csvCell(r.received);
}

}  // namespace q7400::synop
