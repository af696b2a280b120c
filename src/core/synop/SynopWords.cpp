/*
 * Turns SYNOP code figures and decoded report fields into short English phrases for display. Most
 * code figures map to a fixed table indexed by the figure, and a value outside a table's range
 * gives an empty string rather than an error. The field-level functions (wind, pressure,
 * temperature, cloud, position) read optional members of Fields and join whatever parts are
 * present. The code tables for present weather are split by who observed: the observer's code is
 * decoded by ranges, and an automatic station's code is decoded by one table of 100 entries.
 * Degree signs are written as the single Latin-1 byte 0xB0, not as UTF-8.
 */
#include "core/synop/SynopWords.h"

#include <cstdio>
#include <iterator>

namespace q7400::synop {

namespace {

// Formats one double with a printf-style pattern into a 48-byte buffer; snprintf cuts longer
// output to fit and always ends it with a terminating zero, so the returned string is at most 47
// characters.
std::string fmt(const char* f, double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// The trailing space lets callers append the noun directly, as in "moderate drizzle".
const char* intensity(int ww) {
    // Pairs of code figures in the precipitation decades: slight, moderate, heavy.
    switch ((ww % 10) / 2) {
        case 0:
            return "slight ";
        case 1:
            return "moderate ";
        default:
            return "heavy ";
    }
}

// Decodes an observer's present-weather figure by decades and sub-ranges, so each branch depends
// on ww being below the earlier bounds. The caller must pass 0 to 99, because negative values
// would index kNoPrecip out of range.
std::string manned(int ww) {
    static const char* const kNoPrecip[20] = {"no significant weather",
                                              "clouds dissolving",
                                              "sky unchanged",
                                              "clouds developing",
                                              "smoke",
                                              "haze",
                                              "dust in suspension",
                                              "blowing dust or sand",
                                              "dust whirls",
                                              "duststorm in sight",
                                              "mist",
                                              "shallow fog patches",
                                              "shallow fog",
                                              "lightning",
                                              "precipitation in sight, not reaching ground",
                                              "precipitation in sight, distant",
                                              "precipitation in sight, near",
                                              "thunder without precipitation",
                                              "squalls",
                                              "funnel cloud"};
    // Indexed by ww - 20, so 25 gives "recent rain showers" with the "recent " prefix added.
    static const char* const kRecent[10] = {
        "drizzle",      "rain",         "snow",         "rain and snow", "freezing precipitation",
        "rain showers", "snow showers", "hail showers", "fog",           "thunderstorm"};
    if (ww < 20) {
        return kNoPrecip[ww];
    }
    if (ww < 30) {
        return std::string("recent ") + kRecent[ww - 20];
    }
    if (ww < 36) {
        return ww < 33 ? "duststorm or sandstorm" : "severe duststorm or sandstorm";
    }
    if (ww < 40) {
        return ww < 38 ? "drifting snow" : "blowing snow";
    }
    if (ww < 50) {
        return ww == 40 ? "fog at a distance" : ww == 41 ? "fog patches" : ww >= 48 ? "fog depositing rime" : "fog";
    }
    if (ww < 56) {
        return std::string(intensity(ww)) + "drizzle";
    }
    if (ww < 58) {
        return ww == 56 ? "slight freezing drizzle" : "freezing drizzle";
    }
    if (ww < 60) {
        return "drizzle and rain";
    }
    if (ww < 66) {
        return std::string(intensity(ww)) + "rain";
    }
    if (ww < 68) {
        return ww == 66 ? "slight freezing rain" : "freezing rain";
    }
    if (ww < 70) {
        return "rain and snow";
    }
    if (ww < 76) {
        return std::string(intensity(ww)) + "snow";
    }
    // Indexed by ww - 76 for 76 to 79. It is declared here because only that branch uses it.
    static const char* const k76[4] = {"diamond dust", "snow grains", "snow crystals", "ice pellets"};
    if (ww < 80) {
        return k76[ww - 76];
    }
    if (ww < 83) {
        return ww == 80 ? "slight rain showers" : ww == 81 ? "rain showers" : "violent rain showers";
    }
    if (ww < 85) {
        return "showers of rain and snow";
    }
    if (ww < 87) {
        return "snow showers";
    }
    if (ww < 91) {
        return ww < 89 ? "showers of snow pellets or small hail" : "hail showers";
    }
    if (ww < 95) {
        return "precipitation after a recent thunderstorm";
    }
    // Any value from 95 to 99 reaches this line. Only 96 and 99 add hail, so 95, 97 and 98 give
    // plain "thunderstorm".
    return ww == 96 || ww == 99 ? "thunderstorm with hail" : "thunderstorm";
}

// These three cloud tables are shared by lowCloudWords, middleCloudWords, highCloudWords and
// cloudWords. Entry 0 is the "no ... cloud" text, which cloudWords skips.
const char* const kLow[10] = {
    "no low cloud",  "cumulus", "towering cumulus", "cumulonimbus calvus",       "stratocumulus from cumulus",
    "stratocumulus", "stratus", "fractus",          "cumulus and stratocumulus", "cumulonimbus capillatus"};
const char* const kMiddle[10] = {"no middle cloud",          "thin altostratus",    "thick altostratus or nimbostratus",
                                 "thin altocumulus",         "altocumulus patches", "altocumulus spreading",
                                 "altocumulus from cumulus", "double altocumulus",  "altocumulus castellanus",
                                 "chaotic altocumulus"};
const char* const kHigh[10] = {"no high cloud",    "cirrus fibratus",  "dense cirrus",      "cirrus from cumulonimbus",
                               "cirrus spreading", "cirrostratus low", "cirrostratus high", "cirrostratus overcast",
                               "cirrostratus",     "cirrocumulus"};

}  // namespace

// Present weather reported by an automatic station in its own code (ix 7); figures the code leaves unused
// are empty.
std::string automatic(int wawa) {
    // Each decade holds exactly ten entries, and empty strings fill figures with no meaning.
    // Indexing by wawa therefore gives the figure's own text, and an unused figure comes out as an
    // empty string.
    static const char* const kWords[] = {
        // 00-19: no precipitation at the station
        "no significant weather", "clouds dissolving", "sky unchanged", "clouds developing",
        "haze, smoke or dust, visibility 1 km or more", "haze, smoke or dust, visibility under 1 km", "", "", "", "",
        "mist", "diamond dust", "distant lightning", "", "", "", "", "", "squalls", "",
        // 20-29: in the past hour, not now
        "recent fog", "recent precipitation", "recent drizzle or snow grains", "recent rain", "recent snow",
        "recent freezing drizzle or rain", "recent thunderstorm", "blowing or drifting snow or sand",
        "blowing or drifting snow or sand, visibility 1 km or more",
        "blowing or drifting snow or sand, visibility under 1 km",
        // 30-39: fog
        "fog", "fog in patches", "fog, thinner", "fog, unchanged", "fog, thicker", "fog depositing rime", "", "", "",
        "",
        // 40-49: precipitation of unknown kind
        "precipitation", "slight or moderate precipitation", "heavy precipitation",
        "slight or moderate liquid precipitation", "heavy liquid precipitation",
        "slight or moderate solid precipitation", "heavy solid precipitation",
        "slight or moderate freezing precipitation", "heavy freezing precipitation", "",
        // 50-59: drizzle
        "drizzle", "slight drizzle", "moderate drizzle", "heavy drizzle", "slight freezing drizzle",
        "moderate freezing drizzle", "heavy freezing drizzle", "slight drizzle and rain",
        "moderate or heavy drizzle and rain", "",
        // 60-69: rain
        "rain", "slight rain", "moderate rain", "heavy rain", "slight freezing rain", "moderate freezing rain",
        "heavy freezing rain", "slight rain and snow", "moderate or heavy rain and snow", "",
        // 70-79: snow and ice
        "snow", "slight snow", "moderate snow", "heavy snow", "slight ice pellets", "moderate ice pellets",
        "heavy ice pellets", "snow grains", "ice crystals", "",
        // 80-89: showers
        "showers", "slight rain showers", "moderate rain showers", "heavy rain showers", "violent rain showers",
        "slight snow showers", "moderate snow showers", "heavy snow showers", "", "hail",
        // 90-99: thunderstorm
        "thunderstorm", "slight or moderate thunderstorm", "slight or moderate thunderstorm with showers",
        "slight or moderate thunderstorm with hail", "heavy thunderstorm", "heavy thunderstorm with showers",
        "heavy thunderstorm with hail", "", "", "tornado"};
    // Guards the one-entry-per-figure layout at compile time: a missing or extra string in any
    // decade would shift every later meaning.
    static_assert(std::size(kWords) == 100);
    // There is no range check here; presentWeatherWords checks 0 to 99 before calling.
    return kWords[wawa];
}

// Returns empty when ww is absent. Any ix other than 7, including an absent ix, is treated as the
// observer's code.
std::string weatherWords(const Fields& f) {
    if (!f.ww) {
        return {};
    }
    // ix 7: the automatic station's own code; otherwise (ix 1 to 4) the observer's code.
    return presentWeatherWords(*f.ww, f.ix == 7);
}

// The single range check for both present-weather codes, so that neither table is indexed outside
// 0 to 99.
std::string presentWeatherWords(int ww, bool automaticCode) {
    if (ww < 0 || ww > 99) {
        return {};
    }
    return automaticCode ? automatic(ww) : manned(ww);
}

// Both tables have ten entries, and w is checked to 0 to 9 before indexing.
std::string pastWeatherWords(int w, bool automaticCode) {
    static const char* const kManned[10] = {"cloud covering half of the sky or less",
                                            "cloud covering more than half of the sky part of the time",
                                            "cloud covering more than half of the sky",
                                            "sandstorm, duststorm or blowing snow",
                                            "fog, ice fog or thick haze",
                                            "drizzle",
                                            "rain",
                                            "snow, or rain and snow",
                                            "showers",
                                            "thunderstorm"};
    static const char* const kAutomatic[10] = {"no significant weather",
                                               "visibility reduced",
                                               "blowing phenomena, visibility reduced",
                                               "fog",
                                               "precipitation",
                                               "drizzle",
                                               "rain",
                                               "snow or ice pellets",
                                               "showers or intermittent precipitation",
                                               "thunderstorm"};
    if (w < 0 || w > 9) {
        return {};
    }
    return automaticCode ? kAutomatic[w] : kManned[w];
}

std::string cloudBaseWords(int h) {
    static const char* const kBase[10] = {
        "0-50 m",     "50-100 m",    "100-200 m",   "200-300 m",   "300-600 m",
        "600-1000 m", "1000-1500 m", "1500-2000 m", "2000-2500 m", "2500 m or more, or no cloud"};
    // The const char* from the table converts to std::string, and out-of-range figures give an
    // empty string.
    return h >= 0 && h <= 9 ? kBase[h] : std::string();
}

std::string lowCloudWords(int cl) {
    return cl >= 0 && cl <= 9 ? kLow[cl] : std::string();
}

std::string middleCloudWords(int cm) {
    return cm >= 0 && cm <= 9 ? kMiddle[cm] : std::string();
}

std::string highCloudWords(int ch) {
    return ch >= 0 && ch <= 9 ? kHigh[ch] : std::string();
}

std::string genusWords(int c) {
    static const char* const kGenus[10] = {"cirrus",      "cirrocumulus", "cirrostratus",  "altocumulus",
                                           "altostratus", "nimbostratus", "stratocumulus", "stratus",
                                           "cumulus",     "cumulonimbus"};
    return c >= 0 && c <= 9 ? kGenus[c] : std::string();
}

std::string directionWords(int d) {
    static const char* const kDirection[10] = {"stationary", "NE", "E",  "SE", "S",
                                               "SW",         "W",  "NW", "N",  "all directions or unknown"};
    return d >= 0 && d <= 9 ? kDirection[d] : std::string();
}

std::string tendencyWords(int a) {
    // This table has only nine entries, so the check stops at 8; a = 9 gives an empty string.
    static const char* const kTendency[9] = {"increasing, then decreasing",
                                             "increasing, then steady or increasing more slowly",
                                             "increasing",
                                             "decreasing or steady, then increasing, or increasing more rapidly",
                                             "steady",
                                             "decreasing, then increasing",
                                             "decreasing, then steady or decreasing more slowly",
                                             "decreasing",
                                             "steady or increasing, then decreasing, or decreasing more rapidly"};
    return a >= 0 && a <= 8 ? kTendency[a] : std::string();
}

std::string groundWords(int e) {
    static const char* const kGround[10] = {"dry",
                                            "moist",
                                            "wet",
                                            "flooded",
                                            "frozen",
                                            "glaze on the ground",
                                            "loose dry dust or sand not covering the ground completely",
                                            "thin cover of loose dry dust or sand",
                                            "moderate or thick cover of loose dry dust or sand",
                                            "extremely dry with cracks"};
    return e >= 0 && e <= 9 ? kGround[e] : std::string();
}

std::string snowGroundWords(int e) {
    static const char* const kSnow[10] = {"ground mostly covered by ice",
                                          "compact or wet snow on less than half of the ground",
                                          "compact or wet snow on half of the ground or more",
                                          "even layer of compact or wet snow",
                                          "uneven layer of compact or wet snow",
                                          "loose dry snow on less than half of the ground",
                                          "loose dry snow on half of the ground or more",
                                          "even layer of loose dry snow",
                                          "uneven layer of loose dry snow",
                                          "snow covering the ground completely, deep drifts"};
    return e >= 0 && e <= 9 ? kSnow[e] : std::string();
}

std::string cloudTopWords(int ct) {
    static const char* const kTop[10] = {"isolated cloud or fragments",
                                         "continuous cloud, flat tops",
                                         "broken cloud with small breaks, flat tops",
                                         "broken cloud with large breaks, flat tops",
                                         "continuous cloud, undulating tops",
                                         "broken cloud with small breaks, undulating tops",
                                         "broken cloud with large breaks, undulating tops",
                                         "continuous or almost continuous waves with towering clouds",
                                         "groups of waves with towering clouds",
                                         "two or more layers at different levels"};
    return ct >= 0 && ct <= 9 ? kTop[ct] : std::string();
}

// Codes 1 to 60 count in steps of six minutes, codes 61 to 66 are one-hour bands, and 67 to 69 are
// fixed texts.
std::string periodWords(int tt) {
    if (tt == 0) {
        return "at the time of observation";
    }
    if (tt > 0 && tt <= 60) {
        // Example: tt 6 gives 36, which prints as "36 min". tt 15 gives 90, which prints as "1 h
        // 30 min". tt 10 gives 60, which prints as "1 h" with no minute part.
        const int minutes = tt * 6;
        if (minutes < 60) {
            return std::to_string(minutes) + " min";
        }
        return std::to_string(minutes / 60) + " h" + (minutes % 60 ? " " + std::to_string(minutes % 60) + " min" : "");
    }
    if (tt >= 61 && tt <= 66) {
        // tt 61 gives "6-7 h", and tt 66 gives "11-12 h".
        return std::to_string(tt - 55) + "-" + std::to_string(tt - 54) + " h";
    }
    if (tt == 67) {
        return "12-18 h";
    }
    if (tt == 68) {
        return "more than 18 h";
    }
    if (tt == 69) {
        return "unknown time";
    }
    return {};
}

// Example: n 6, cl 5, cm 0 and ch 1 give "6/8, stratocumulus, cirrus fibratus". The middle cloud
// is left out because figure 0 means none.
std::string cloudWords(const Fields& f) {
    std::string s;
    if (f.n) {
        // Figure 9 stands for an obscured sky, not nine eighths, so it is spelled out.
        s = *f.n == 9 ? "sky obscured" : std::to_string(*f.n) + "/8";
    }
    auto add = [&s](const std::optional<int>& v, const char* const* table) {
        // Zero is skipped so that "no ... cloud" entries never appear. Values above 9 are skipped
        // so the tables are not indexed out of range.
        if (v && *v > 0 && *v <= 9) {
            // A comma separator goes in only after something is already written, so the text never
            // starts with ", ".
            s += std::string(s.empty() ? "" : ", ") + std::string(table[*v]);
        }
    };
    add(f.cl, kLow);
    add(f.cm, kMiddle);
    add(f.ch, kHigh);
    return s;
}

std::string visibilityWords(const Fields& f) {
    return f.vvCode ? visibilityCodeWords(*f.vvCode) : std::string();
}

// Example: v 5 gives "500 m", v 15 gives "1.5 km", v 60 gives "10 km" and v 83 gives "45 km".
// Figures 51 to 55 fall through every branch and give an empty string.
std::string visibilityCodeWords(int v) {
    if (v == 0) {
        return "< 100 m";
    }
    if (v > 0 && v <= 50) {
        return v < 10 ? std::to_string(v * 100) + " m" : fmt("%.1f km", v / 10.0);
    }
    if (v >= 56 && v <= 80) {
        return std::to_string(v - 50) + " km";
    }
    if (v >= 81 && v <= 88) {
        return std::to_string(30 + (v - 80) * 5) + " km";
    }
    // Indexed by v - 89: 89 is "> 70 km", and 90 to 99 run from "< 50 m" to "50 km or more".
    static const char* const k89[11] = {"> 70 km", "< 50 m", "50 m",  "200 m", "500 m",        "1 km",
                                        "2 km",    "4 km",   "10 km", "20 km", "50 km or more"};
    return v >= 89 && v <= 99 ? k89[v - 89] : std::string();
}

// Example: dd 250, ff 12 and a "KT" unit give "250\xB0 12 KT". ddVariable with ff 3 and "m/s"
// gives "variable 3 m/s".
std::string windWords(const Fields& f) {
    const std::string unit = f.windUnit().value_or("");
    // Direction 0 with no speed, or with speed 0, counts as calm. Direction 0 with a speed falls
    // through and prints "0\xB0".
    if (f.dd && *f.dd == 0 && (!f.ff || *f.ff == 0)) {
        return "calm";
    }
    // "Variable" takes precedence over a numeric direction. With neither, the string starts empty,
    // and the speed is written with no leading blank.
    std::string s = f.ddVariable ? "variable" : f.dd ? std::to_string(*f.dd) + "\xB0" : "";
    if (f.ff) {
        s += std::string(s.empty() ? "" : " ") + std::to_string(*f.ff) + (unit.empty() ? "" : " " + unit);
    }
    return s;
}

// Sea-level pressure wins when both are present. Station pressure is marked "(station)" so the two
// are not confused.
std::string pressureWords(const Fields& f) {
    if (f.pppp) {
        return fmt("%.1f hPa", *f.pppp);
    }
    if (f.p0) {
        return fmt("%.1f hPa (station)", *f.p0);
    }
    return {};
}

std::string temperatureWords(const Fields& f) {
    if (!f.t && !f.td) {
        return {};
    }
    // Either missing value is shown as "-" so the two positions stay fixed. For example, t only
    // gives "17.1 / - \xB0C".
    return (f.t ? fmt("%.1f", *f.t) : std::string("-")) + " / " + (f.td ? fmt("%.1f", *f.td) : std::string("-")) +
           " \xB0"
           "C";
}

std::string coordinateWords(double degrees, bool longitude) {
    // The sign picks the hemisphere letter and the magnitude is printed, so -5.1 for a longitude
    // gives "5.1W". Zero counts as N or E.
    const char* side = longitude ? (degrees < 0 ? "W" : "E") : (degrees < 0 ? "S" : "N");
    return fmt("%.1f", degrees < 0 ? -degrees : degrees) + side;
}

namespace {

// "58.5N", or "58.2-58.6N" for a coordinate known only between two values.
std::string coordinateOrRange(const std::optional<double>& v, const std::optional<std::pair<double, double>>& range,
                              bool longitude) {
    if (v) {
        return coordinateWords(*v, longitude);
    }
    if (range) {
        // For a range whose upper end is negative, the ends are swapped so magnitudes read upward.
        // For example, (-58.6, -58.2) as a latitude gives "58.2-58.6S".
        const bool negative = range->second < 0;
        const double a = negative ? range->second : range->first;
        const double b = negative ? range->first : range->second;
        // Only the second value carries the hemisphere letter, taken from b's sign.
        return fmt("%.1f-", a < 0 ? -a : a) + coordinateWords(b, longitude);
    }
    return {};
}

}  // namespace

std::string positionWords(const Fields& f) {
    const std::string lat = coordinateOrRange(f.lat, f.latRange, false);
    const std::string lon = coordinateOrRange(f.lon, f.lonRange, true);
    // A blank goes in only when both parts exist, so a lone coordinate has no stray space.
    return lat + (lat.empty() || lon.empty() ? "" : " ") + lon;
}

}  // namespace q7400::synop
