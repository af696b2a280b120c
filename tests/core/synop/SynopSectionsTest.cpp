// Sections 1 to 4 decoded to values: the one full report of the WMO's SYNOP-to-BUFR converter held against
// the values its test suite expects, and reports of our own for the section-3 rules (radiation groups after
// 55SSS / 553SS, the 6-group that follows them, cloud layers, special phenomena), each fed as received, cut
// anywhere and with radio damage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/synop/MiniJson.h"
#include "core/synop/SynopTestUtil.h"

namespace q7400::synop::test {
namespace {

// The report as the reference converter's test suite gives it (its section 2 line left out), with its
// line breaks.
const char* const kReferenceReport =
    "AAXX 21121\n"
    "15001 05515 32931 10103 21090 39765 42250 57020 60071 72006 82110 91155\n"
    " 333 10178 21073 34101 55055 00010 20003 30002 50001 60004\n"
    " 60035 70500 83145 81533 91008 91111\n"
    " 444 18031 22053=\n";

// Reports fed in two parts cut at `cut` (the whole text when 0).
std::vector<Report> decodeCut(const std::string& text, std::size_t cut, bool repair = true) {
    std::vector<Report> out;
    StreamOptions o;
    o.repair = repair;
    SynopStream stream([&out](Report&& r) { out.push_back(std::move(r)); }, o);
    stream.feed(std::string_view(text).substr(0, cut));
    stream.feed(std::string_view(text).substr(cut));
    stream.forceDecode();
    return out;
}

// A value in the report's JSON fields by path: "T", "rad.5", "clouds3.1.hshs_m".
const Json* at(const Json& fields, const std::string& path) {
    const Json* j = &fields;
    std::size_t from = 0;
    while (j && from <= path.size()) {
        const std::size_t dot = std::min(path.find('.', from), path.size());
        const std::string key = path.substr(from, dot - from);
        if (j->type == Json::Type::Array) {
            const std::size_t i = std::stoul(key);
            j = i < j->a.size() ? &j->a[i] : nullptr;
        } else {
            j = j->get(key);
        }
        from = dot + 1;
    }
    return j;
}

Json fieldsOf(const Report& r) {
    return *parseJson(toJson(r)).get("fields");
}

// One value the reference converter expects, in its units (K, Pa, J/m2, minutes, BUFR code figures), and
// the field of ours it must agree with once ours is put in those units.
struct ReferenceValue {
    const char* name;
    double value;
    const char* field;
    std::function<double(double)> toReference;
};

double same(double v) {
    return v;
}
double kelvin(double celsius) {
    return celsius + 273.15;
}
double pascal(double hpa) {
    return hpa * 100;
}
double joulesPerSquareMetre(double perSquareCentimetre) {
    return perSquareCentimetre * 10000;
}
double hoursBefore(double hours) {
    return -hours;
}

// wmo-im/synop2bufr tests/test_synop2bufr.py (Apache-2.0), the expected values of its one full report.
const std::vector<ReferenceValue>& referenceValues() {
    static const std::vector<ReferenceValue> values = {
        {"day", 21, "day", same},
        {"cloud_cover", 38, "N", [](double oktas) { return std::round(oktas * 12.5); }},
        {"visibility", 1500, "VV_code", [](double vv) { return vv * 100; }},
        {"wind_direction", 290, "dd", same},
        {"wind_speed", 31, "ff", same},
        {"air_temperature", 283.45, "T", kelvin},
        {"dewpoint_temperature", 264.15, "Td", kelvin},
        {"station_pressure", 97650, "P0", pascal},
        {"isobaric_surface", 92500, "a3", pascal},
        {"pressure_tendency_characteristic", 7, "a", same},
        {"3hr_pressure_change", -200, "dp", pascal},
        {"precipitation_s1", 7, "RRR", same},
        {"ps1_time_period", -6, "tR", hoursBefore},
        {"present_weather", 20, "ww", same},
        {"past_weather_1", 0, "W1", same},
        {"past_weather_2", 6, "W2", same},
        {"cloud_amount_s1", 2, "Nh", same},
        // BUFR numbers the cloud types on from 30 (low), 20 (middle) and 10 (high).
        {"low_cloud_type", 31, "CL", [](double cl) { return 30 + cl; }},
        {"middle_cloud_type", 21, "CM", [](double cm) { return 20 + cm; }},
        {"high_cloud_type", 10, "CH", [](double ch) { return 10 + ch; }},
        {"maximum_temperature", 290.95, "Tx", kelvin},
        {"minimum_temperature", 265.85, "Tn", kelvin},
        {"ground_state", 4, "E", same},
        {"ground_temperature", 272.15, "Tg", kelvin},
        {"sunshine_amount_24hr", 330, "SSS", [](double hours) { return hours * 60; }},
        {"net_radiation_24hr", 100000, "rad.0", joulesPerSquareMetre},
        {"global_solar_radiation_24hr", 30000, "rad.2", joulesPerSquareMetre},
        {"diffuse_solar_radiation_24hr", 20000, "rad.3", joulesPerSquareMetre},
        // BUFR signs long-wave radiation: upward (j 5) is negative.
        {"long_wave_radiation_24hr", -10000, "rad.5", [](double v) { return -joulesPerSquareMetre(v); }},
        {"short_wave_radiation_24hr", 40000, "rad.6", joulesPerSquareMetre},
        {"precipitation_s3", 3, "RRR3", same},
        {"ps3_time_period", -1, "tR3", hoursBefore},
        {"precipitation_24h", 50, "R24", same},
        {"cloud_amount_s3_1", 3, "clouds3.0.Ns", same},
        {"cloud_genus_s3_1", 1, "clouds3.0.C", same},
        {"cloud_height_s3_1", 1350, "clouds3.0.hshs_m", same},
        {"cloud_amount_s3_2", 1, "clouds3.1.Ns", same},
        {"cloud_genus_s3_2", 5, "clouds3.1.C", same},
        {"cloud_height_s3_2", 990, "clouds3.1.hshs_m", same},
        {"highest_gust_1", 8, "gusts.0", same},
        {"highest_gust_2", 11, "gusts.1", same},
        {"cloud_amount_s4_1", 1, "clouds4.0.N", same},
        {"cloud_genus_s4_1", 8, "clouds4.0.C", same},
        {"cloud_height_s4_1", 300, "clouds4.0.HH_m", same},
        {"cloud_top_s4_1", 1, "clouds4.0.Ct", same},
        {"cloud_amount_s4_2", 2, "clouds4.1.N", same},
        {"cloud_genus_s4_2", 2, "clouds4.1.C", same},
        {"cloud_height_s4_2", 500, "clouds4.1.HH_m", same},
        {"cloud_top_s4_2", 3, "clouds4.1.Ct", same},
    };
    return values;
}

// Every reference value agrees; `how` names the way the report was fed.
void expectReferenceValues(const Report& r, const std::string& how) {
    const Json fields = fieldsOf(r);
    EXPECT_EQ(r.fields.station, "15001") << how;
    EXPECT_EQ(r.fields.obsHour, 11) << how;  // the reference's hour and minute come from 9GGgg
    EXPECT_EQ(r.fields.obsMinute, 55) << how;
    for (const ReferenceValue& v : referenceValues()) {
        const Json* got = at(fields, v.field);
        ASSERT_TRUE(got && got->type == Json::Type::Number) << how << ": " << v.field << " missing for " << v.name;
        EXPECT_NEAR(v.toReference(got->n), v.value, 1e-6) << how << ": " << v.name << " from " << v.field;
    }
    // Where we part from the reference: 42250 is the 925 hPa surface at 250 gpm; the reference adds the left
    // out thousands and gives 1250 gpm, which that surface reaches only under a sea-level pressure above
    // 1060 hPa. The reference also reads 5515 (ix 5) as an automatic station and the two extremes as
    // 12-hour values, which no field here gives.
    const Json* hhh = at(fields, "hhh");
    ASSERT_TRUE(hhh) << how;
    EXPECT_EQ(hhh->n, 250) << how;
    // No more values than the reference's in the lists.
    EXPECT_EQ(at(fields, "clouds3")->a.size(), 2u) << how;
    EXPECT_EQ(at(fields, "gusts")->a.size(), 2u) << how;
    EXPECT_EQ(at(fields, "clouds4")->a.size(), 2u) << how;
    EXPECT_EQ(at(fields, "rad")->o.size(), 5u) << how;
}

TEST(SynopSections, ReferenceReportAsReceived) {
    for (bool repair : {true, false}) {
        const auto reports = decodeCut(kReferenceReport, 0, repair);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].undecodable, 0) << toJson(reports[0]);
        EXPECT_EQ(reports[0].repaired, 0);
        expectReferenceValues(reports[0], repair ? "repair" : "strict");
    }
}

TEST(SynopSections, ReferenceReportCutAnywhere) {
    const std::string text = kReferenceReport;
    const std::string whole = toJson(decodeCut(text, 0).at(0));
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        const auto reports = decodeCut(text, cut);
        ASSERT_EQ(reports.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(toJson(reports[0]), whole) << "cut at " << cut;
    }
}

// Radio damage in sections 3 and 4 that repair reads back: letters for figures after a lost figure shift
// (QWERTYUIOP = 1234567890), two groups run together, a group split in two. Strict reading keeps them raw.
TEST(SynopSections, ReferenceReportWithRadioDamage) {
    struct Damage {
        const char* what;
        const char* from;
        const char* to;
        int repaired;
    };
    const Damage damages[] = {
        {"sunshine group in letters", "55055", "TTPTT", 1},
        {"radiation group in letters", "50001", "TPPPQ", 1},
        {"the 6-group of radiation in letters", "60004", "YPPPR", 1},
        {"the precipitation group in letters", "60035", "YPPET", 1},
        {"the later 6-group split", "60035", "60 035", 1},
        {"radiation groups run together", "00010 20003", "0001020003", 1},
        {"cloud layer split", "83145", "83 145", 1},
        {"gust groups run together", "91008 91111", "9100891111", 1},
        {"section-4 group in letters", "18031", "QIPEQ", 1},
        {"all of them", "34101 55055 00010 20003 30002 50001 60004\n 60035 70500 83145 81533 91008 91111\n 444 18031",
         "34101 TTPTT 0001020003 30002 TPPPQ YPPPR\n 60 035 70500 83 145 81533 9100891111\n 444 QIPEQ", 8},
    };
    for (const Damage& d : damages) {
        std::string text = kReferenceReport;
        const auto pos = text.find(d.from);
        ASSERT_NE(pos, std::string::npos) << d.what;
        text.replace(pos, std::string(d.from).size(), d.to);
        const auto reports = decodeCut(text, 0);
        ASSERT_EQ(reports.size(), 1u) << d.what;
        EXPECT_EQ(reports[0].undecodable, 0) << d.what << ": " << toJson(reports[0]);
        EXPECT_EQ(reports[0].repaired, d.repaired) << d.what;
        expectReferenceValues(reports[0], d.what);
        const auto strict = decodeCut(text, 0, false);
        ASSERT_EQ(strict.size(), 1u) << d.what;
        EXPECT_GT(strict[0].undecodable, 0) << d.what;
    }
}

// Reports of our own: the fields given (JSON literals) and the fields that must be missing. `damaged` is
// the report with radio damage that repair must read to the same fields. Several reports are those of
// pymetdecoder's unit tests (Open Government Licence v3.0) or of the Romanian bulletins of the reference
// converter's data, and where those tests state a value (the 6-group after radiation, 900 m for 81630,
// the section-2 values of its ship, 1010 gpm for 42010) it is the one expected here.
struct SectionCase {
    const char* name;
    const char* text;
    std::map<std::string, std::string> expect;
    std::vector<std::string> absent;
    const char* damaged = nullptr;
};

void PrintTo(const SectionCase& c, std::ostream* os) {
    *os << c.text;
}

class SynopSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SynopSectionTest, ReadsValues) {
    const SectionCase& c = GetParam();
    const std::string text = c.text;
    const auto reports = decodeCut(text, 0);
    ASSERT_EQ(reports.size(), 1u) << text;
    EXPECT_EQ(reports[0].undecodable, 0) << toJson(reports[0]);
    const auto m = fieldMap(reports[0]);
    for (const auto& [k, v] : c.expect) {
        auto it = m.find(k);
        ASSERT_NE(it, m.end()) << k << " missing in " << toJson(reports[0]);
        EXPECT_EQ(it->second, v) << k << " in " << toJson(reports[0]);
    }
    for (const auto& k : c.absent) {
        EXPECT_EQ(m.count(k), 0u) << k << " should be missing in " << toJson(reports[0]);
    }
    const std::string whole = toJson(reports[0]);
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        const auto parts = decodeCut(text, cut);
        ASSERT_EQ(parts.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(toJson(parts[0]), whole) << "cut at " << cut;
    }
    if (c.damaged) {
        const auto damaged = decodeCut(c.damaged, 0);
        ASSERT_EQ(damaged.size(), 1u) << c.damaged;
        EXPECT_GT(damaged[0].repaired, 0) << toJson(damaged[0]);
        EXPECT_EQ(fieldMap(damaged[0]), m) << toJson(damaged[0]);
    }
}

const SectionCase kSectionCases[] = {
    // The 6-group after the radiation groups: precipitation where iR (0 or 2) puts one in section 3 and no
    // other 6-group follows; radiation otherwise.
    {"SixGroupIsPrecipitationWhereIrSaysSo",
     "AAXX 01004 89022 22782 61506 30111 333 55032 01234 60123=",
     {{"SSS", "3.2"}, {"rad", "{\"0\": 1234}"}, {"RRR3", "12.0"}, {"tR3", "18"}},
     {},
     "AAXX 01004 89022 22782 61506 30111 333 55032 PQWER YPQWE="},
    {"SixGroupIsRadiationWithoutSectionThreePrecipitation",
     "AAXX 01004 89022 12782 61506 30111 333 55055 01234 60329=",
     {{"rad", "{\"0\": 1234, \"6\": 329}"}},
     {"RRR3", "tR3"}},
    {"FirstOfTwoSixGroupsIsRadiation",
     "AAXX 01004 89022 22782 61506 30111 333 55055 01234 60329 60123=",
     {{"rad", "{\"0\": 1234, \"6\": 329}"}, {"RRR3", "12.0"}, {"tR3", "18"}},
     {},
     "AAXX 01004 89022 22782 61506 30111 333 55055 01234 60329 YPQWE="},
    {"DayAndHourRadiationApart",
     "AAXX 01004 89022 22782 61506 30111 333 55055 01234 60300 55301 00331 60001 60123=",
     {{"SSS", "5.5"},
      {"SS", "0.1"},
      {"rad", "{\"0\": 1234, \"6\": 300}"},
      {"rad1h", "{\"0\": 331, \"6\": 1}"},
      {"RRR3", "12.0"},
      {"tR3", "18"}},
     {}},
    {"SunshineMissingStillOpensRadiation",
     "AAXX 01004 89022 22782 61506 30111 333 55/// 20884 60192=",
     {{"rad", "{\"2\": 884}"}, {"RRR3", "19.0"}, {"tR3", "12"}},
     {"SSS"}},
    {"HourlyLongWaveRadiation",
     "AAXX 17121 15108 01/92 92514 11028 21028 37901 48315 50001 69941 77174 333 55304 20454 30310 41284 69947=",
     {{"SS", "0.4"}, {"rad1h", "{\"2\": 454, \"3\": 310, \"4\": 1284}"}, {"RRR3", "0.4"}, {"tR3", "3"}},
     {"rad", "Es", "sss_cm"}},
    // 56990 after the sunshine group is the drift of clouds, not radiation; 60007 is then the precipitation.
    {"CloudDriftEndsTheRadiationGroups",
     "AAXX 24121 80110 01565 79901 10173 20173 38512 60004 7052/ 81550 333 20167 30/// 55066 56990 59006 60007 "
     "81630=",
     {{"SSS", "6.6"},
      {"DL", "9"},
      {"DM", "9"},
      {"DH", "0"},
      {"p24", "-0.6"},
      {"E", "0"},
      {"RRR3", "0.0"},
      {"tR3", "3"},
      {"clouds3", "[{\"Ns\": 1, \"C\": 6, \"hshs_m\": 900}]"}},
     {"rad", "Tg"}},
    {"SupplementaryFiveGroups",
     "AAXX 31001 78310 01470 70303 10250 333 50054 54116 55087 56099 57833 58012=",
     {{"EEE", "0.5"},
      {"iE", "4"},
      {"g0", "1"},
      {"dT", "-6"},
      {"SSS", "8.7"},
      {"DL", "0"},
      {"CDaec", "{\"C\": 8, \"Da\": 3, \"ec\": 3}"},
      {"p24", "1.2"}},
     {"rad"}},
    {"GroundSnowAndTwentyFourHourPrecipitation",
     "AAXX 31061 12345 21470 70303 10250 333 21073 30010 42021 79999=",
     {{"Tn", "-7.3"}, {"E", "0"}, {"Tg", "10"}, {"Es", "2"}, {"sss_cm", "21"}, {"R24", "\"trace\""}},
     {"RRR3"},
     "AAXX 31061 12345 21470 70303 10250 333 21073 30010 42021 UOOOO="},
    {"SnowDepthUnderHalfACentimetreAndMissingValues",
     "AAXX 31061 12345 21470 70303 10250 333 3//// 4/997 55/// 6//// 7//// 8//// 9////=",
     {{"sss_cm", "\"trace\""}},
     {"E", "Tg", "Es", "SSS", "rad", "RRR3", "tR3", "R24", "clouds3", "gusts"}},
    {"CloudLayersWithHeightRangesAndBelowTheStation",
     "AAXX 01004 89022 32782 61506 30111 333 10178 83693 88856 444 21053 86154=",
     {{"clouds3", "[{\"Ns\": 3, \"C\": 6, \"hshs_code\": 93}, {\"Ns\": 8, \"C\": 8, \"hshs_m\": 1800}]"},
      {"clouds4", "[{\"N\": 2, \"C\": 1, \"HH_m\": 500, \"Ct\": 3}, {\"N\": 8, \"C\": 6, \"HH_m\": 1500, \"Ct\": 4}]"}},
     {},
     "AAXX 01004 89022 32782 61506 30111 333 10178 8369388856 444 21053 IYQTR="},
    // Gusts in the report's unit (iw 4: knots); 99 units and more come in a 00fff group.
    {"GustsAfterAPeriodAndAboveNinetyNine",
     "AAXX 10034 89004 46/// /1312 11202 21292 38818 49879 51005 333 90710 91015 91199 00105 91523=",
     {{"gusts", "[15, 105]"}, {"wind_unit", "\"KT\""}},
     {}},
    {"ShipSectionTwo",
     "BBXX 51002 19001 99170 71577 46/// /0709 10267 20232 30132 40135 22251 00268 10804 20604 310// 40802 "
     "61234 70021 80092=",
     {{"Ds", "5"},
      {"vs", "1"},
      {"SST", "26.8"},
      {"Pwa", "8"},
      {"Hwa", "2.0"},
      {"Pw", "6"},
      {"Hw", "2.0"},
      {"dw1", "100"},
      {"Pw1", "8"},
      {"Hw1", "1.0"},
      {"Is", "1"},
      {"EsEs", "23"},
      {"Rs", "4"},
      {"HwaHwaHwa", "2.1"},
      {"Tb", "9.2"}},
     {"dw2", "Pw2", "Hw2"}},
    // The 3-hour change takes its sign from the tendency; "steady" with a change gives no signed value.
    {"PressureRose", "AAXX 11184 08495 12575 72512 10171 52015=", {{"a", "2"}, {"ppp", "1.5"}, {"dp", "1.5"}}, {}},
    {"PressureSame", "AAXX 11184 08495 12575 72512 10171 54000=", {{"dp", "0.0"}}, {}},
    {"SteadyWithAChangeGivesNoSign", "AAXX 11184 08495 12575 72512 10171 54003=", {{"ppp", "0.3"}}, {"dp"}},
    {"TendencyMissingGivesNoSign", "AAXX 11184 08495 12575 72512 10171 5/020=", {{"ppp", "2.0"}}, {"a", "dp"}},
    // The thousands of 4a3hhh: 850 hPa at 1315 m and 700 hPa at 2872 m from mountain stations, 925 hPa at
    // 1010 m where the station pressure is 771 hPa.
    {"GeopotentialOf850",
     "AAXX 17121 15108 01/92 92514 11028 21028 37901 48315 50001=",
     {{"a3", "850"}, {"hhh", "1315"}},
     {"PPPP"}},
    {"GeopotentialOf700",
     "AAXX 17121 15280 01/90 92518 11047 21054 37334 47872=",
     {{"a3", "700"}, {"hhh", "2872"}},
     {}},
    {"GeopotentialOf700AboveThreeThousand",
     "AAXX 21121 15280 01/90 90509 11114 21161 37578 47110=",
     {{"hhh", "3110"}},
     {}},
    {"GeopotentialOf925AboveAThousand",
     "AAXX 20104 89646 46/// /2299 00113 29079 37708 42010=",
     {{"a3", "925"}, {"hhh", "1010"}},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SynopSectionTest, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the window's Meaning column says for groups whose reading matters most: the sign of the pressure
// change, the group after the radiation groups, heights from their code tables, gust periods.
TEST(SynopSections, MeaningsInWords) {
    struct Case {
        const char* text;
        const char* group;
        const char* meaning;
    };
    const Case cases[] = {
        {kReferenceReport, "57020", "pressure 2.0 hPa lower than 3 h ago (decreasing)"},
        {kReferenceReport, "05515",
         "precipitation in sections 1 and 3; automatic station, no significant weather; lowest cloud 600-1000 m; "
         "visibility 1.5 km"},
        {kReferenceReport, "34101",
         "state of the ground frozen (4), ground minimum -1 \xB0"
         "C"},
        {kReferenceReport, "55055", "sunshine in 24 h 5.5 h"},
        {kReferenceReport, "50001", "upward long-wave radiation 1 J/cm\xB2 in 24 h"},
        {kReferenceReport, "60004", "short-wave radiation 4 J/cm\xB2 in 24 h"},
        {kReferenceReport, "60035", "precipitation 3.0 mm in 1 h"},
        {kReferenceReport, "70500", "precipitation in 24 h 50.0 mm"},
        {kReferenceReport, "83145", "cloud layer 3/8 cirrocumulus, base 1350 m"},
        {kReferenceReport, "91008", "highest gust in the 10 min before the observation 8 m/s"},
        {kReferenceReport, "91111", "highest gust in the last 6 h 11 m/s"},
        {kReferenceReport, "22053",
         "cloud below the station 2/8 cirrostratus, top at 500 m, broken cloud with large breaks, flat tops"},
        {"AAXX 10034 89004 46/// /1312 11202 333 90710 91115=", "91115", "highest gust in the last 1 h 15 KT"},
        {"AAXX 10094 89004 46/// /1312 11202 333 91115=", "91115", "highest gust in the last 3 h 15 KT"},
        {"AAXX 01004 89022 32782 61506 30111 333 83693=", "83693", "cloud layer 3/8 stratocumulus, base 200-300 m"},
        {"AAXX 01004 89022 11782 61506 30111 72582 333 96081=", "96081",
         "present weather in addition: rain showers (81)"},
        {"AAXX 01004 89022 17782 61506 30111 72582 333 96081=", "96081",
         "present weather in addition: slight rain showers (81)"},
    };
    for (const Case& c : cases) {
        const auto reports = decodeCut(c.text, 0);
        ASSERT_EQ(reports.size(), 1u) << c.text;
        const auto& groups = reports[0].groups;
        const auto g =
            std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.received == c.group; });
        ASSERT_NE(g, groups.end()) << c.group;
        EXPECT_EQ(g->meaning, c.meaning) << c.text;
    }
}

// The CSV export writes a list or object field as its JSON text, and a range as "lower to upper".
TEST(SynopSections, CsvCellsOfListsAndRanges) {
    const auto r = decodeCut(kReferenceReport, 0).at(0);
    const std::string row = toCsvRow(r);
    EXPECT_NE(row.find(",\"[8, 11]\","), std::string::npos) << row;
    EXPECT_NE(row.find("\"{\"\"0\"\": 10, \"\"2\"\": 3, \"\"3\"\": 2, \"\"5\"\": 1, \"\"6\"\": 4}\""),
              std::string::npos)
        << row;
    const auto ship = decodeCut("BBXX 26555 16123 998#6 70269 46/// ///// 40168 52008=", 0).at(0);
    EXPECT_NE(toCsvRow(ship).find(",80.6 to 86.6,"), std::string::npos) << toCsvRow(ship);
}

}  // namespace
}  // namespace q7400::synop::test
