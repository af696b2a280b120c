/*
 * Produces a stream of NAVTEX-style teleprinter text for the simulator, endless or limited by
 * maxMessages. Message decides what the next broadcast is: a held-back correction or resend, a
 * repeat of a recent new message, a "no message on hand" notice, a bulletin, or a new message. It
 * then garbles a copy at garbleRate. Next hands the lines out one per call and adds the gap after
 * the last line of each message. Between calls the object keeps the per-station and per-subject
 * serial numbers, the live broadcasts, the held-back correction and the lines still to send.
 */
#include "NavtexTraffic.h"

#include <cstdio>

namespace q7400::sim {

namespace {

// The %100 keeps two digits: 7 gives "07" and 123 gives "23".
std::string Two(int value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", value % 100);
    return buf;
}

// Uniform choice through Below(N); an entry listed more than once is picked more often.
template <typename T, std::size_t N>
const T& Pick(Rng& rng, const T (&items)[N]) {
    return items[rng.Below(N)];
}

// The stations (B1) of the simulated coast.
constexpr char kStations[] = {'L', 'O', 'P', 'S'};
// Subjects of new messages, the common ones more often; D (search and rescue) comes on its own, rarely.
constexpr char kSubjects[] = {'A', 'A', 'A', 'B', 'B', 'E', 'E', 'E', 'C', 'J', 'L', 'K'};
constexpr const char* kAreas[] = {"GERMAN BIGHT", "FISHER", "DOGGER", "SKAGERRAK", "HUMBER", "WESTERN BALTIC"};
constexpr const char* kPlaces[] = {"ELBE APPROACH",   "JADE FAIRWAY", "WESER ESTUARY",
                                   "HELGOLAND ROADS", "FEHMARN BELT", "KIEL LIGHT"};
constexpr const char* kDirections[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
constexpr const char* kVessels[] = {"FV ALBATROS", "MV NORDSTERN", "SY KAROLA", "FV HOFFNUNG"};
constexpr const char* kHeadings[] = {"FQNT50 EGRR", "WONT54 EGRR", "FPDL40 EDZW", "WWDL41 EDZW"};

constexpr char kMarks[] = {'*', '_'};

}  // namespace

NavtexTraffic::NavtexTraffic(std::uint64_t seed, double gapSeconds, long maxMessages, double garbleRate)
    : rng_(seed), gap_(gapSeconds), maxMessages_(maxMessages), garbleRate_(garbleRate) {}

std::vector<std::string> NavtexTraffic::NewNavtex(char subject) {
    const char station = Pick(rng_, kStations);
    // Station and subject are capital letters, so both indices start at 0 for 'A'. Serial numbers
    // are counted separately for each station and subject pair.
    int& number = numbers_[station - 'A'][subject - 'A'];
    // A counter at 0 gives 1, and 99 wraps back to 1.
    number = number % 99 + 1;  // 01..99; 00 is for "no message on hand"
    const std::string dtg = Two(rng_.Between(1, 28)) + Two(rng_.Between(0, 23)) + Two(rng_.Between(0, 59)) + " UTC";
    // The first line joins station, subject and number after "ZCZC ", as in "ZCZC OA07".
    std::vector<std::string> l = {std::string("ZCZC ") + station + subject + Two(number), dtg};
    const std::string area = Pick(rng_, kAreas);
    // Subjects without a case of their own, such as E, get the weather forecast text.
    switch (subject) {
        case 'A':
        case 'L':
            l.push_back("NAV WARN NR " + std::to_string(rng_.Between(100, 499)));
            l.push_back(std::string(Pick(rng_, kPlaces)) + " LIGHTBUOY " + std::to_string(rng_.Between(1, 40)) +
                        " UNLIT.");
            l.push_back("MARINERS ARE ADVISED TO NAVIGATE WITH CAUTION.");
            break;
        case 'B':
            l.push_back("GALE WARNING NR " + std::to_string(rng_.Between(1, 99)));
            l.push_back(area + " " + Pick(rng_, kDirections) + " " + std::to_string(rng_.Between(7, 9)) +
                        ", OCCASIONALLY " + std::to_string(rng_.Between(8, 10)) + ".");
            break;
        case 'D':
            l.push_back(rng_.Chance(0.5) ? "MAYDAY RELAY" : "PAN PAN");
            l.push_back(std::string(Pick(rng_, kVessels)) + " IN POSITION 54-" + Two(rng_.Between(0, 59)) + "N 007-" +
                        Two(rng_.Between(0, 59)) + "E TAKING WATER.");
            l.push_back("VESSELS IN VICINITY KEEP SHARP LOOKOUT AND REPORT TO MRCC BREMEN.");
            break;
        case 'C':
            l.push_back("ICE REPORT " + area + ": NO ICE.");
            break;
        case 'J':
            l.push_back("GPS SATELLITE PRN " + std::to_string(rng_.Between(1, 32)) + " UNUSABLE UNTIL FURTHER NOTICE.");
            break;
        case 'K':
            l.push_back("DGPS STATION " + std::string(Pick(rng_, kPlaces)) + " OFF AIR.");
            break;
        default:
            l.push_back("WEATHER FORECAST FOR " + area + ", VALID 12 HOURS");
            l.push_back("WIND " + std::string(Pick(rng_, kDirections)) + " " + std::to_string(rng_.Between(3, 5)) +
                        " TO " + std::to_string(rng_.Between(5, 7)) + ", SEA " + std::to_string(rng_.Between(2, 4)) +
                        ". VISIBILITY GOOD.");
            break;
    }
    l.push_back("NNNN");
    return l;
}

std::vector<std::string> NavtexTraffic::Bulletin() {
    const std::string heading =
        std::string(Pick(rng_, kHeadings)) + " " + Two(rng_.Between(1, 28)) + Two(rng_.Below(4) * 6) + "00";
    const std::string area = Pick(rng_, kAreas);
    const int force = rng_.Between(4, 8);
    auto body = [&](int f) {
        return std::vector<std::string>{
            "SEA AREA FORECAST",
            area + ": " + Pick(rng_, kDirections) + " " + std::to_string(f) + ", MODERATE OR GOOD.", "NNNN"};
    };
    std::vector<std::string> l = {"ZCZC " + std::to_string(rng_.Between(100, 999)), heading};
    for (const std::string& s : body(force)) {
        l.push_back(s);
    }
    // 40% of bulletins get a "CCA" correction with a force one higher. Of the rest, 30% (18%
    // overall) get an "RRA" resend of the same lines. Either one replaces any correction still
    // held.
    if (rng_.Chance(0.4)) {
        // The correction comes after the next message or so, with the wind it should have had.
        pendingCorrection_ = {"ZCZC " + std::to_string(rng_.Between(100, 999)), heading + " CCA"};
        for (const std::string& s : body(force + 1)) {
            pendingCorrection_.push_back(s);
        }
    } else if (rng_.Chance(0.3)) {
        pendingCorrection_ = l;
        pendingCorrection_[1] = heading + " RRA";
    }
    return l;
}

std::vector<std::string> NavtexTraffic::Copy(const std::vector<std::string>& lines, double rate) {
    std::vector<std::string> out = lines;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::string& line = out[i];
        // The ZCZC and NNNN stay readable (a receiver that lost them would not have the message at all).
        const std::size_t from = (i == 0 || line == "NNNN") ? 4 : 0;
        for (std::size_t k = from; k < line.size(); ++k) {
            // Spaces are never marked, so the word breaks survive; any other character becomes '*'
            // or '_' with probability rate.
            if (line[k] != ' ' && rng_.Chance(rate)) {
                line[k] = kMarks[rng_.Below(2)];
            }
        }
    }
    return out;
}

std::vector<std::string> NavtexTraffic::Message() {
    std::vector<std::string> clean;
    bool repeat = false;
    // The checks run in order, each only when the ones before did not apply. With nothing live and
    // nothing held, 8% become notices, 0.92×0.15 ≈ 13.8% become bulletins, and the rest are new
    // messages, 6% of them with subject D.
    if (!pendingCorrection_.empty() && rng_.Chance(0.5)) {
        clean = std::move(pendingCorrection_);
        pendingCorrection_.clear();
    } else if (!live_.empty() && rng_.Chance(0.4)) {
        // Picks one live broadcast uniformly and resends its clean lines.
        Broadcast& b = live_[rng_.Below(static_cast<std::uint32_t>(live_.size()))];
        ++b.sent;
        clean = b.lines;
        repeat = true;
    } else if (rng_.Chance(0.08)) {
        clean = {std::string("ZCZC ") + Pick(rng_, kStations) + (rng_.Chance(0.5) ? "A" : "E") + "00",
                 "NO MESSAGE ON HAND", "NNNN"};
    } else if (rng_.Chance(0.15)) {
        clean = Bulletin();
    } else {
        clean = NewNavtex(rng_.Chance(0.06) ? 'D' : Pick(rng_, kSubjects));
        live_.push_back({clean, 1});
        // Only new messages enter live_; after twelve, the oldest one is dropped.
        if (live_.size() > 12) {
            live_.erase(live_.begin());  // cancelled or expired: no longer repeated
        }
    }
    // A repeat may come through cleaner or worse than the first copy; a first copy is of average quality.
    static constexpr double kQuality[] = {0, 0.5, 1, 2};
    // For repeats the rate is scaled by 0, 0.5, 1 or 2 at random, so with garbleRate 0.02 a repeat
    // comes clean or at 0.01, 0.02 or 0.04.
    const double rate = garbleRate_ * (repeat ? kQuality[rng_.Below(4)] : 1.0);
    std::vector<std::string> out;
    const std::vector<std::string> copy = Copy(clean, rate);
    for (std::size_t i = 0; i < copy.size(); ++i) {
        // Every line ends in CR LF, and half the time the first line is preceded by a bell.
        out.push_back((i == 0 && rng_.Chance(0.5) ? "\a" : "") + copy[i] + "\r\n");
    }
    return out;
}

bool NavtexTraffic::Next(TrafficPiece& piece) {
    // A new message is built only when the current one is used up and the count is below
    // maxMessages (0 means no limit); after that Next returns false.
    if (next_ >= lines_.size()) {
        if (maxMessages_ > 0 && messages_ >= maxMessages_) {
            return false;
        }
        lines_ = Message();
        next_ = 0;
        ++messages_;
    }
    piece.bytes = lines_[next_++];
    // Only the last line of a message gets the gap.
    piece.pauseAfter = next_ == lines_.size() ? gap_ : 0;
    return true;
}

}  // namespace q7400::sim
