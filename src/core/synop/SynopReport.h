// A decoded SYNOP / SHIP weather report: the values read from it and every group beside its meaning.
// Plain C++ (no Qt); shared by the stream finder, the command-line tool and the component window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace q7400::synop {

enum class ReportKind { Land, Ship, Mobile };  // AAXX, BBXX, OOXX

enum class GroupState {
    Decoded,      // read as received
    Repaired,     // read after a repair; `received` keeps what came over the air
    Undecodable,  // kept raw in place; the rest of the report is still read
    Raw,          // kept raw on purpose (national groups, section 5, plain words)
};

struct Group {
    std::string received;  // the characters as received (several tokens when merged)
    std::string text;      // the group as read (after a repair)
    GroupState state = GroupState::Decoded;
    int section = 1;      // 0 to 5
    std::string meaning;  // what it says, in words
    std::string repair;   // how it was repaired ("letters for figures", "one-bit error", "merged", "split")
    std::vector<std::string> alternatives;  // equally plausible readings when left undecoded
};

// Values with their units; a missing value is an empty optional, never zero.
struct Fields {
    std::string station;  // IIiii (leading zeros kept) or the ship's call sign
    std::optional<int> day, hour;
    std::optional<int> iw;
    std::optional<double> lat, lon;  // degrees, south and west negative
    // Where a damaged position group still pins its coordinate between two values (degrees, signed like
    // lat and lon, lower first); set only when the coordinate itself could not be read.
    std::optional<std::pair<double, double>> latRange, lonRange;
    std::optional<int> ir, ix, hCode, vvCode, n;
    std::optional<int> dd;  // degrees, 0 calm
    bool ddVariable = false;
    std::optional<int> ff;  // in the unit of iw
    std::optional<double> t, td;
    std::optional<int> rh;  // relative humidity, %, from 29UUU
    std::optional<double> p0, pppp;
    std::optional<int> isobaricSurface, geopotential;  // 4a3hhh: hPa, gpm
    std::optional<int> a;
    std::optional<double> ppp;
    std::optional<double> rrr;  // mm
    bool rrrTrace = false;
    std::optional<int> tR;  // hours
    std::optional<int> ww, w1, w2;
    std::optional<int> nh, cl, cm, ch;
    std::optional<int> obsHour, obsMinute;  // 9GGgg
    std::optional<double> tx, tn, sst;
    std::optional<int> wavePeriod, waveHeight;  // section 2, s and 0.5 m units

    std::optional<std::string> windUnit() const;  // "m/s" or "KT"
};

struct Report {
    ReportKind kind = ReportKind::Land;
    std::string received;  // the report as received: its groups joined by one space
    bool nil = false;
    Fields fields;
    std::vector<Group> groups;
    int repaired = 0;             // groups read after a repair
    int undecodable = 0;          // groups kept raw because they could not be read
    bool haveIndicators = false;  // iRixhVV was read
    bool haveWind = false;        // Nddff was read
    int sectionOneGroups = 0;     // optional section-1 groups read (1snTTT onwards)
};

const char* kindName(ReportKind kind);  // "AAXX", "BBXX", "OOXX"
const char* stateName(GroupState state);

}  // namespace q7400::synop
