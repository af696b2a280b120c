/*
 * Builds the pieces the simulated decoder sends as received text. The built-in source asks a
 * callback for the decoder's mode once per message, has Message compose that whole message as
 * lines from the seeded Rng and the word tables, then hands the lines out one at a time with a gap
 * after the last. The text source splits its file into CR LF lines when it is constructed. The
 * replay source cuts its raw bytes at call time into pieces of at most 64 bytes that end at a LF.
 * Each Next returns false once its limit is reached or, when not looping, its data is used up.
 */
#include "Traffic.h"

#include <cstdio>
#include <utility>

namespace q7400::sim {

namespace {

constexpr std::size_t kLineWidth = 69;  // teleprinter page width

// Pads with zeros to at least width digits, so Digits(7, 2) gives "07". A value with more digits
// than width is not cut, so Digits(123, 2) gives "123". The 16-byte buffer holds any int.
std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Picks one element uniformly. The array length comes from the template, so callers never pass it,
// and Below never gets zero.
template <typename T, std::size_t N>
const T& Pick(Rng& rng, const T (&items)[N]) {
    return items[rng.Below(N)];
}

// Joins groups into lines no wider than the page, as a teleprinter would set them.
std::vector<std::string> Wrap(const std::vector<std::string>& groups) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& g : groups) {
        // A space and the group would pass the width, so the line is flushed and the group starts
        // a new one. The empty test means an oversize first group is never preceded by an empty
        // line. A group wider than the page stays whole on a line of its own.
        if (!line.empty() && line.size() + 1 + g.size() > kLineWidth) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += g;
    }
    // The remainder is kept. An empty groups vector gives no lines.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Land stations (index numbers) and ship call signs used by the weather generator.
constexpr const char* kStations[] = {"10020", "10035", "10147", "10170", "10200", "10224", "10315", "10338",
                                     "10384", "10393", "10427", "10469", "10499", "10513", "10609", "10637",
                                     "10738", "10763", "10852", "10868", "06260", "06348", "02464", "01384"};
constexpr const char* kShips[] = {"DBBH", "DGLM", "PBKZ", "LAVX5", "OXYH2", "DCAR", "SHIP", "9HXA7"};
constexpr const char* kCalls[] = {"DL2ABX", "DK4XY", "OZ1RTQ", "G3WQZ", "PA0KLM", "SM5BVF", "F6DRU", "ON4WEX"};
constexpr const char* kCoast[] = {"DDH", "DDK", "OXT", "SAB", "PCH", "GKA"};
constexpr const char* kSeaAreas[] = {"GERMAN BIGHT",       "FISHER",         "DOGGER",  "SKAGERRAK", "HUMBER",
                                     "SOUTHERN NORTH SEA", "WESTERN BALTIC", "KATTEGAT"};
constexpr const char* kDirections[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr const char* kPlaces[] = {"ELBE APPROACH",   "JADE FAIRWAY", "WESER ESTUARY",
                                   "HELGOLAND ROADS", "EMS ENTRANCE", "FEHMARN BELT"};

// A land station report (AAXX section 1 and sometimes 333), groups joined, ending with "=".
std::string LandReport(Rng& rng) {
    // Each group is built from fixed-width digit strings. At the end, the last group gets "=" and
    // all groups are joined with single spaces.
    std::vector<std::string> g;
    g.push_back(Pick(rng, kStations));
    // The precip and weather flags set the leading digits of the second group and also decide
    // whether the 6 and 7 groups follow, so both places agree. The cloud value likewise bounds the
    // first digit of the 8 group.
    bool precip = rng.Chance(0.4);
    bool weather = rng.Chance(0.6);
    int cloud = rng.Between(0, 8);
    g.push_back(std::string(precip ? "1" : "3") + (weather ? "1" : "2") + Digits(rng.Between(3, 9), 1) +
                Digits(rng.Between(45, 85), 2));
    g.push_back(Digits(cloud, 1) + Digits(rng.Between(0, 36), 2) + Digits(rng.Between(0, 24), 2));
    int temp = rng.Between(-80, 180);
    // Subtracting 0..60 keeps dew at or below temp.
    int dew = temp - rng.Between(0, 60);
    // Writes the sign digit, then the magnitude in three digits. With lead '1', t = -35 gives
    // "11035" and t = 142 gives "10142".
    auto signedTemp = [](char lead, int t) {
        return std::string(1, lead) + (t < 0 ? "1" : "0") + Digits(t < 0 ? -t : t, 3);
    };
    g.push_back(signedTemp('1', temp));
    g.push_back(signedTemp('2', dew));
    int slp = rng.Between(9850, 10350);  // sea level pressure in tenths of hPa
    // The 3 group uses a value 5..120 below slp. Its lowest value is 9850 - 120 = 9730, so it is
    // never negative. The % 10000 keeps four digits for values at or above 10000, so 10130 becomes
    // "0130".
    g.push_back("3" + Digits((slp - rng.Between(5, 120)) % 10000, 4));
    g.push_back("4" + Digits(slp % 10000, 4));
    g.push_back("5" + Digits(rng.Between(0, 8), 1) + Digits(rng.Between(0, 35), 3));
    if (precip) {
        g.push_back("6" + Digits(rng.Between(1, 40), 3) + Digits(rng.Between(1, 7), 1));
    }
    if (weather) {
        g.push_back("7" + Digits(rng.Between(0, 99), 2) + Digits(rng.Between(0, 9), 1) + Digits(rng.Between(0, 9), 1));
    }
    if (cloud > 0) {
        // The first digit is drawn from 1..cloud, so it never exceeds the cloud digit of the third
        // group.
        g.push_back("8" + Digits(rng.Between(1, cloud), 1) + Digits(rng.Between(0, 9), 1) +
                    Digits(rng.Between(0, 9), 1) + Digits(rng.Between(0, 9), 1));
    }
    // Half the reports add a 333 section whose temperature lies 5..60 above temp.
    if (rng.Chance(0.5)) {
        g.push_back("333");
        g.push_back(signedTemp('1', temp + rng.Between(5, 60)));
        g.push_back("55" + Digits(rng.Between(0, 120), 3));
    }
    // g always holds at least eight groups here, so back() is valid.
    g.back() += "=";
    std::string report;
    for (const std::string& s : g) {
        report += (report.empty() ? "" : " ") + s;
    }
    return report;
}

// A ship report (BBXX body): call sign, date and time, position, then the weather groups.
std::string ShipReport(Rng& rng, int day, int hour) {
    // Day and hour come from the caller, so the date group matches the bulletin heading made from
    // the same values. Day 5 and hour 18 give "05184".
    std::vector<std::string> g;
    g.push_back(Pick(rng, kShips));
    g.push_back(Digits(day, 2) + Digits(hour, 2) + "4");
    g.push_back("99" + Digits(rng.Between(500, 620), 3));
    g.push_back("1" + Digits(rng.Between(10, 150), 4));
    g.push_back("41" + Digits(rng.Between(5, 9), 1) + Digits(rng.Between(60, 90), 2));
    g.push_back(Digits(rng.Between(1, 8), 1) + Digits(rng.Between(1, 36), 2) + Digits(rng.Between(5, 40), 2));
    int temp = rng.Between(-20, 160);
    g.push_back(std::string("1") + (temp < 0 ? "1" : "0") + Digits(temp < 0 ? -temp : temp, 3));
    g.push_back("4" + Digits(rng.Between(9850, 10350) % 10000, 4));
    g.push_back("5" + Digits(rng.Between(0, 8), 1) + Digits(rng.Between(0, 35), 3));
    g.push_back("222" + Digits(rng.Between(1, 8), 1) + Digits(rng.Between(0, 9), 1));
    // The report is returned as one line, and Message adds it without wrapping.
    g.push_back("0" + Digits(0, 1) + Digits(rng.Between(20, 180), 3) + "=");
    std::string report;
    for (const std::string& s : g) {
        report += (report.empty() ? "" : " ") + s;
    }
    return report;
}

}  // namespace

BuiltinTraffic::BuiltinTraffic(std::uint64_t seed, std::function<std::string()> currentMode, double gapSeconds,
                               long maxMessages)
    : rng_(seed), currentMode_(std::move(currentMode)), gap_(gapSeconds), maxMessages_(maxMessages) {}

std::vector<std::string> BuiltinTraffic::Message(const std::string& mode) {
    std::vector<std::string> out;
    // Teleprinter weather text comes with CR CR LF line ends; the other kinds with CR LF.
    auto add = [&out](const std::string& line, const char* end = "\r\n") { out.push_back(line + end); };
    // Hour is one of 0, 6, 12 or 18. With day 9 and hour 12, ddhh is "0912", which is reused in
    // headings and ship reports.
    const int day = rng_.Between(1, 28);
    const int hour = rng_.Below(4) * 6;
    const std::string ddhh = Digits(day, 2) + Digits(hour, 2);

    // Each Morse phrase goes to Wrap as a single group, so a phrase is never split. In case 0 each
    // VVV phrase is 26 characters long. The first two share a 53-character line, and the third
    // starts a second line, followed by "QRU = = K".
    if (mode == "MORSE") {
        std::vector<std::string> groups;
        switch (rng_.Below(3)) {
            case 0: {
                const char* coast = Pick(rng_, kCoast);
                for (int i = 0; i < 3; ++i) {
                    groups.push_back(std::string("VVV VVV VVV DE ") + coast + " " + coast + " " + coast);
                }
                groups.push_back("QRU = = K");
                break;
            }
            case 1: {
                const char* call = Pick(rng_, kCalls);
                groups.push_back(std::string("CQ CQ CQ DE ") + call + " " + call + " " + call + " PSE K");
                break;
            }
            default: {
                const char* coast = Pick(rng_, kCoast);
                groups.push_back(std::string("CQ DE ") + coast + " QTC " + Digits(rng_.Between(1, 99), 2) + " ==");
                groups.push_back("GALE WARNING NR " + Digits(rng_.Between(1, 400), 3) + " = " + Pick(rng_, kSeaAreas) +
                                 " " + Pick(rng_, kDirections) + " " + std::to_string(rng_.Between(7, 9)) + " = =");
                groups.push_back("AR DE " + std::string(coast) + " K");
                break;
            }
        }
        for (const std::string& line : Wrap(groups)) {
            add(line);
        }
        return out;
    }

    const bool weatherMode = mode == "BAUDOT";
    // BAUDOT yields kinds 0..2 (land bulletin, ship reports, NAVTEX), SITOR-B always yields 2, and
    // any other mode yields 3..5. MORSE has already returned above.
    const unsigned kind = weatherMode ? rng_.Below(3) : (mode == "SITOR-B" ? 2u : 3u + rng_.Below(3));
    if (kind == 0) {
        // Land station bulletin with its GTS heading.
        add("\aZCZC " + Digits(rng_.Between(1, 999), 3), "\r\r\n");
        add("SMDL" + Digits(rng_.Between(1, 20), 2) + " EDZW " + ddhh + "00", "\r\r\n");
        add("AAXX " + ddhh + "1", "\r\r\n");
        const int reports = rng_.Between(3, 6);
        for (int i = 0; i < reports; ++i) {
            std::vector<std::string> groups;
            std::string report = LandReport(rng_);
            // The report is split back into groups at its spaces so Wrap can fit it to the page.
            // Each report therefore starts on a line of its own.
            std::size_t start = 0;
            while (start < report.size()) {
                std::size_t sp = report.find(' ', start);
                groups.push_back(report.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
                start = sp == std::string::npos ? report.size() : sp + 1;
            }
            for (const std::string& line : Wrap(groups)) {
                add(line, "\r\r\n");
            }
        }
        add("NNNN",
            rng_.Chance(0.5) ? "\r\r\n\x03\r\r\n" : "\r\r\n");  // a bulletin may end with ETX on a line of its own
    } else if (kind == 1) {
        // Ship reports.
        add("\aZCZC " + Digits(rng_.Between(1, 999), 3), "\r\r\n");
        add("SNVD" + Digits(rng_.Between(1, 20), 2) + " EDZW " + ddhh + "00", "\r\r\n");
        add("BBXX", "\r\r\n");
        const int reports = rng_.Between(2, 4);
        for (int i = 0; i < reports; ++i) {
            // Ship reports reuse the heading's day and hour.
            add(ShipReport(rng_, day, hour), "\r\r\n");
        }
        add("NNNN", "\r\r\n");
    } else if (kind == 2) {
        // NAVTEX message: station letter, subject, serial number.
        static constexpr char kSubjects[] = {'A', 'B', 'E'};
        const char subject = kSubjects[rng_.Below(3)];
        // Below(26) returning 10 gives 'K', so with subject 'B' and number 7 the heading reads
        // "ZCZC KB07".
        const char station = static_cast<char>('A' + rng_.Below(26));
        // Half the headings start with a bell. NAVTEX lines use the default CR LF end.
        add(std::string(rng_.Chance(0.5) ? "\a" : "") + "ZCZC " + station + subject + Digits(rng_.Between(1, 99), 2));
        add(ddhh + Digits(rng_.Between(0, 59), 2) + " UTC");
        const char* area = Pick(rng_, kSeaAreas);
        std::vector<std::string> text;
        if (subject == 'A') {
            add("NAV WARN NR " + std::to_string(rng_.Between(1, 400)));
            text = {Pick(rng_, kPlaces),
                    "LIGHTBUOY",
                    std::to_string(rng_.Between(1, 40)),
                    "UNLIT.",
                    "MARINERS",
                    "ARE",
                    "ADVISED",
                    "TO",
                    "NAVIGATE",
                    "WITH",
                    "CAUTION."};
        } else if (subject == 'B') {
            add("GALE WARNING " + std::to_string(rng_.Between(1, 99)));
            text = {area,
                    Pick(rng_, kDirections),
                    std::to_string(rng_.Between(7, 9)) + ",",
                    "OCCASIONALLY",
                    std::to_string(rng_.Between(8, 10)) + ",",
                    "LATER",
                    "DECREASING",
                    std::to_string(rng_.Between(5, 6)) + "."};
        } else {
            add("WEATHER FORECAST FOR " + std::string(area) + ", VALID 12 HOURS");
            text = {"WIND",
                    Pick(rng_, kDirections),
                    std::to_string(rng_.Between(3, 5)),
                    "TO",
                    std::to_string(rng_.Between(5, 7)) + ",",
                    "SEA",
                    std::to_string(rng_.Between(2, 4)) + ".",
                    "VISIBILITY",
                    "GOOD,",
                    "IN",
                    "SHOWERS",
                    "MODERATE."};
        }
        // Only the body is wrapped; the heading lines above were added whole.
        for (const std::string& line : Wrap(text)) {
            add(line);
        }
        add("NNNN");
    } else if (kind == 3) {
        const char* call = Pick(rng_, kCalls);
        add("RYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRYRY");
        add(std::string("CQ CQ CQ DE ") + call + " " + call + " " + call);
        add(std::string("CQ CQ CQ DE ") + call + " " + call + " " + call + " PSE K");
    } else if (kind == 4) {
        add("\x05" + std::string(Pick(rng_, kCoast)) + " " + Pick(rng_, kCoast) + " QSL");
        add("TO ALL SHIPS IN " + std::string(Pick(rng_, kSeaAreas)) + " BT");
        add("TRAFFIC LIST " + ddhh + " UTC: NIL BT");
    } else {
        add("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789");
        // The test line names the mode it was generated for.
        add("TEST DE " + std::string(Pick(rng_, kCoast)) + " " + mode);
    }
    return out;
}

// lines_ starts empty with next_ at 0, so the first call composes a message. The limit is checked
// only when a message is used up, so the last message is sent whole. With maxMessages 2, the third
// refill returns false.
bool BuiltinTraffic::Next(TrafficPiece& piece) {
    if (next_ >= lines_.size()) {
        if (maxMessages_ > 0 && messages_ >= maxMessages_) {
            return false;
        }
        // The mode is read once per message, so a mode change takes effect with the next message.
        // Every branch of Message adds at least one line, so lines_[next_] below is in range.
        lines_ = Message(currentMode_());
        next_ = 0;
        ++messages_;
    }
    piece.bytes = lines_[next_++];
    // Only a message's last line carries the gap.
    piece.pauseAfter = next_ == lines_.size() ? gap_ : 0;
    return true;
}

TextTraffic::TextTraffic(std::string contents, bool loop, double gapSeconds, long maxLines)
    : loop_(loop), gap_(gapSeconds), maxLines_(maxLines) {
    // "A\r\nB" gives "A\r\n" and "B\r\n". A final LF adds no empty line, because start reaches the
    // size. An empty line inside, as in "A\n\nB", is kept as "\r\n".
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t lf = contents.find('\n', start);
        std::string line = contents.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        // One trailing CR is stripped, so CR LF files do not end up with CR CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines_.push_back(line + "\r\n");
        start = lf == std::string::npos ? contents.size() : lf + 1;
    }
}

bool TextTraffic::Next(TrafficPiece& piece) {
    if (lines_.empty() || (maxLines_ > 0 && sent_ >= maxLines_)) {
        return false;
    }
    if (next_ >= lines_.size()) {
        if (!loop_) {
            return false;
        }
        next_ = 0;
    }
    piece.bytes = lines_[next_++];
    // The gap follows the file's last line on each pass.
    piece.pauseAfter = next_ == lines_.size() ? gap_ : 0;
    ++sent_;
    return true;
}

ReplayTraffic::ReplayTraffic(std::string contents, bool loop, double gapSeconds, long maxBytes)
    : data_(std::move(contents)), loop_(loop), gap_(gapSeconds), maxBytes_(maxBytes) {}

bool ReplayTraffic::Next(TrafficPiece& piece) {
    // Because of this check, maxBytes_ - sent_ below is always positive.
    if (data_.empty() || (maxBytes_ > 0 && sent_ >= maxBytes_)) {
        return false;
    }
    if (pos_ >= data_.size()) {
        if (!loop_) {
            return false;
        }
        pos_ = 0;
    }
    // A piece is up to 64 bytes, shortened to end just after the first LF inside that span. A LF
    // at pos_ + 10 gives 11 bytes, while a LF 100 bytes on gives 64.
    std::size_t n = std::min<std::size_t>(64, data_.size() - pos_);
    std::size_t lf = data_.find('\n', pos_);
    if (lf != std::string::npos && lf - pos_ + 1 < n) {
        n = lf - pos_ + 1;
    }
    // The piece is trimmed so the total never passes maxBytes. With 990 sent and a limit of 1000,
    // at most 10 bytes go out.
    if (maxBytes_ > 0) {
        n = std::min<std::size_t>(n, static_cast<std::size_t>(maxBytes_ - sent_));
    }
    piece.bytes = data_.substr(pos_, n);
    pos_ += n;
    sent_ += static_cast<long>(n);
    // The gap comes only at the capture's end, so a looped capture pauses between passes.
    piece.pauseAfter = pos_ >= data_.size() ? gap_ : 0;
    return true;
}

}  // namespace q7400::sim
