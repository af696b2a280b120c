// A decoded SYNOP / SHIP weather report: the values read from it and every group beside its meaning.
// Plain C++ (no Qt); shared by the stream finder, the command-line tool and the component window.
#pragma once

#include <map>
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

// A cloud layer of section 3 (8NsChshs).
struct CloudLayer {
    std::optional<int> ns;    // oktas, 9 sky obscured
    std::optional<int> c;     // genus, code table 0500 (0 cirrus ... 9 cumulonimbus)
    std::optional<int> hshs;  // height of the base, code table 1677
};

// A cloud layer below the station's level, section 4 (N'C'H'H'Ct).
struct CloudBelow {
    std::optional<int> n;   // oktas
    std::optional<int> c;   // genus, code table 0500
    std::optional<int> hh;  // altitude of the top, hundreds of metres
    std::optional<int> ct;  // description of the top, code table 0552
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
    std::optional<double> dp;   // the 3-hour change signed by a (0-3 higher, 4 the same, 5-8 lower), hPa
    std::optional<double> rrr;  // mm
    bool rrrTrace = false;
    std::optional<int> tR;  // hours
    std::optional<int> ww, w1, w2;
    std::optional<int> nh, cl, cm, ch;
    std::optional<int> obsHour, obsMinute;  // 9GGgg
    std::optional<double> tx, tn, sst;
    std::optional<int> wavePeriod, waveHeight;  // section 2, s and 0.5 m units

    // Section 2 (ships, coastal stations).
    std::optional<int> ds, vs;                            // 222Dsvs: course (code table 0700), speed (code table 4451)
    std::optional<int> measuredWavePeriod;                // 1PwaPwaHwaHwa, s
    std::optional<double> measuredWaveHeight;             // m
    std::optional<int> swellDir1, swellDir2;              // 3dw1dw1dw2dw2, degrees
    std::optional<int> swellPeriod1, swellPeriod2;        // 4 and 5 groups, s
    std::optional<double> swellHeight1, swellHeight2;     // m
    std::optional<int> iceSource, iceThickness, iceRate;  // 6IsEsEsRs: code 1751, cm, code 3551
    std::optional<double> waveHeightTenths;               // 70HwaHwaHwa, m
    std::optional<double> wetBulb;                        // 8swTbTbTb, degrees C

    // Section 3.
    std::optional<double> evaporation;  // 5EEEiE, mm
    std::optional<int> iE;              // instrument or crop, code table 1806
    std::optional<int> e;               // 3Ejjj: state of the ground without snow, code table 0901
    std::optional<int> tg;              // 3EsnTgTg: ground minimum temperature, whole degrees C
    std::optional<int> eSnow;           // 4E'sss: state of the ground with snow or ice, code table 0975
    std::optional<int> sss;             // snow depth, code table 3889 (1-996 cm, 997 under 0.5 cm, 998 patchy)
    std::optional<int> g0, dT;          // 54g0sndT: hours since a sudden temperature change began, its amount
    std::optional<double> sunshine24;   // 55SSS, hours over 24 h
    std::optional<double> sunshine1;    // 553SS, hours over the past hour
    std::map<int, int> rad;             // radiation over 24 h after 55SSS, by j: J/cm2
    std::map<int, int> rad1;            // radiation over the past hour after 553SS, by j: kJ/m2
    std::optional<int> dl, dm, dh;      // 56DLDMDH: cloud drift, code table 0700
    std::optional<int> cloudGenus57, cloudDir57, cloudElev57;  // 57CDaec: genus, direction, elevation code
    std::optional<double> p24;                                 // 58/59: 24-hour pressure change, hPa, signed
    std::optional<double> rrr3;                                // section-3 6RRRtR, mm
    bool rrr3Trace = false;
    std::optional<int> tR3;     // hours
    std::optional<double> r24;  // 7R24R24R24R24, mm
    bool r24Trace = false;
    std::vector<CloudLayer> clouds3;  // 8NsChshs
    std::vector<int> gusts;           // 910ff / 911ff, in the unit of iw
    std::vector<CloudBelow> clouds4;  // section 4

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
