// Decoding of single reports: values and units, missing values, sections, and the repair of radio damage.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/synop/SynopTestUtil.h"
#include "core/synop/SynopWords.h"

namespace q7400::synop::test {
namespace {

// One row of the value table: a report text, whether to repair, the expected fields written as the
// exact text fieldMap gives (strings quoted, numbers bare), and fields that must be absent. name
// becomes the test name, so it must be unique and made of identifier characters.
struct FieldCase {
    const char* name;
    const char* text;
    bool repair;
    std::map<std::string, std::string> expect;  // field -> JSON literal
    std::vector<std::string> absent;            // fields that must be missing
};

// GoogleTest calls this to show the parameter in failure output; only the report text is printed,
// because it identifies the case.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.text;
}

class SynopFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Requires exactly one report and then compares text exactly, so "1025.0" and "1025" count as
// different. A missing expected field stops the case at once, while a wrong value or an unwanted
// field is reported and checking goes on.
TEST_P(SynopFieldTest, ReadsValues) {
    const FieldCase& c = GetParam();
    StreamOptions o;
    o.repair = c.repair;
    const auto reports = decodeText(c.text, o);
    ASSERT_EQ(reports.size(), 1u) << c.text;
    const auto m = fieldMap(reports[0]);
    for (const auto& [k, v] : c.expect) {
        auto it = m.find(k);
        ASSERT_NE(it, m.end()) << k << " missing in " << toJson(reports[0]);
        EXPECT_EQ(it->second, v) << k << " in " << toJson(reports[0]);
    }
    for (const auto& k : c.absent) {
        EXPECT_EQ(m.count(k), 0u) << k << " should be missing in " << toJson(reports[0]);
    }
}

const FieldCase kFieldCases[] = {
    {"MissingValuesStayMissing",
     "AAXX 11181 08495 /1/// ///// 1//// 2//// 3//// 4//// 5//// 6//// 7//// 8////=",
     true,
     {{"station", "\"08495\""}, {"wind_unit", "\"m/s\""}, {"ix", "1"}},
     {"ir", "h_code", "VV_code", "N", "dd", "ff", "T", "Td", "P0", "PPPP", "a", "ppp", "RRR", "tR", "ww", "W1", "Nh",
      "CL"}},
    {"KnotsFromIw4AndDecimalsKept",
     "AAXX 11184 08495 12575 72512 10171 20128 30242 40250 57005 60002 83502=",
     true,
     {{"wind_unit", "\"KT\""},
      {"dd", "250"},
      {"ff", "12"},
      {"T", "17.1"},
      {"Td", "12.8"},
      {"P0", "1024.2"},
      {"PPPP", "1025.0"},
      {"a", "7"},
      {"ppp", "0.5"},
      {"RRR", "0.0"},
      {"tR", "12"},
      {"CH", "2"}},
     {}},
    {"WindUnitMissingWhenIwMissing", "AAXX 1118/ 08495 12575 72512 10171=", true, {{"ff", "12"}}, {"wind_unit"}},
    {"SpeedAbove99FromGroup00fff",
     "AAXX 01124 12345 11560 82799 00105 10123=",
     true,
     {{"dd", "270"}, {"ff", "105"}, {"T", "12.3"}},
     {}},
    {"VariableAndCalm", "AAXX 01121 12345 11560 09901 10123=", true, {{"dd", "\"variable\""}, {"ff", "1"}}, {}},
    {"CalmIsZeroOnlyWhenReported", "AAXX 01121 12345 11560 00000 10123=", true, {{"dd", "0"}, {"ff", "0"}}, {}},
    {"TracePrecipitationAndShortPeriod",
     "AAXX 01121 12345 01560 09901 69905=",
     true,
     {{"RRR", "\"trace\""}, {"tR", "1"}},
     {}},
    {"TenthsOfMillimetres", "AAXX 01121 12345 01560 09901 69933=", true, {{"RRR", "0.3"}, {"tR", "18"}}, {}},
    {"LowPressureAndNegativeTemperature",
     "AAXX 01121 12345 11560 09901 11023 21050 39885 49921=",
     true,
     {{"T", "-2.3"}, {"Td", "-5.0"}, {"P0", "988.5"}, {"PPPP", "992.1"}},
     {}},
    {"GeopotentialIsNotAPressure",
     "AAXX 01121 12345 11560 09901 10023 38512 48512=",
     true,
     {{"P0", "851.2"}},
     {"PPPP"}},
    {"HumidityInsteadOfDewPoint", "AAXX 01121 12345 11560 09901 10023 29085=", true, {{"RH", "85"}}, {"Td"}},
    {"ShipPositionQuadrants",
     "BBXX PHBT 28183 99408 50635 41798 40711 10245=",
     true,
     {{"station", "\"PHBT\""}, {"lat", "-40.8"}, {"lon", "-63.5"}, {"wind_unit", "\"KT\""}},
     {}},
    {"ShipNorthEast", "BBXX PHBT 28183 99408 10635 41798 40711 10245=", true, {{"lat", "40.8"}, {"lon", "63.5"}}, {}},
    {"SeaTemperatureSignFromSs",
     "BBXX PHBT 28183 99408 10635 41798 40711 10245 22200 01012 20302=",
     true,
     {{"SST", "-1.2"}},
     {}},
    {"SectionThreeExtremes",
     "AAXX 01181 12345 11560 09901 10023 333 10182 21073=",
     true,
     {{"Tx", "18.2"}, {"Tn", "-7.3"}},
     {}},
    {"SectionFiveNeverReadAsSectionThree",
     "AAXX 01181 12345 11560 09901 10023 555 10182 21073=",
     true,
     {},
     {"Tx", "Tn"}},
    {"TenthsNotReported", "BBXX 4XIS 28183 99423 70333 43598 81526 10225 2020/ 40200=", true, {{"Td", "20.0"}}, {}},
    {"ShipPositionWithExtraFigures",
     "BBXX V7MO3 07064 9928185 788121 41998 /0806 10280=",
     true,
     {{"lat", "28.2"}, {"lon", "-88.1"}, {"ix", "1"}, {"dd", "80"}, {"ff", "6"}, {"T", "28.0"}},
     {}},
    {"StrictKeepsLongPositionGroupsInPlace",
     "BBXX V7MO3 07064 9928185 788121 41998 /0806 10280=",
     false,
     {{"ix", "1"}, {"dd", "80"}, {"ff", "6"}, {"T", "28.0"}},
     {"lat", "lon"}},
    {"LostIndicatorAndWindGroupsShiftNothing",
     "BBXX 63057 20004 99592 100-#110)6 10084 20028 49967=",
     true,
     {{"lat", "59.2"}, {"T", "8.4"}, {"Td", "2.8"}, {"PPPP", "996.7"}},
     {"lon", "N", "dd", "ff", "ix"}},
    // Damaged ship positions: a coordinate that cannot be read is narrowed to the range its readings allow.
    {"DamagedLatitudeNarrowedToARange",
     "BBXX 26555 16123 998#6 70269 46/// ///// 40168 52008=",
     true,
     {{"lat_range", "[80.6, 86.6]"}, {"lon", "-26.9"}},
     {"lat"}},
    {"UnreadableTenthsAndTheQuadrantSignsTheLatitude",
     "BBXX ABCD 16123 99276 3021! 46/// ///// 40168=",
     true,
     {{"lat", "-27.6"}, {"lon_range", "[21.0, 21.9]"}},
     {"lon"}},
    {"SouthernLatitudeRange",
     "BBXX ABCD 16123 992#6 50216 46/// ///// 40168=",
     true,
     {{"lat_range", "[-26.6, -20.6]"}, {"lon", "-21.6"}},
     {"lat"}},
    {"TwoUnreadableFiguresGiveNoRange",
     "BBXX ABCD 16123 99!!6 70216 46/// ///// 40168=",
     true,
     {{"lon", "-21.6"}},
     {"lat", "lat_range"}},
    {"QuadrantInDoubtGivesNoLongitudeRange",
     "BBXX ABCD 16123 99276 '0216 46/// ///// 40168=",
     true,
     {{"lat", "27.6"}},
     {"lon", "lon_range"}},
    {"StrictGivesNoRange", "BBXX 26555 16123 998#6 70269 46/// ///// 40168=", false, {{"lon", "-26.9"}}, {"lat_range"}},
    {"BuoyWithoutIndicatorGroup",
     "BBXX 13660 16123 99276 70216 ///// 40222 52017=",
     true,
     {{"PPPP", "1022.2"}, {"a", "2"}, {"ppp", "1.7"}},
     {"N", "dd", "ff", "ix"}},
    // Repairs of radio damage.
    {"LettersForFiguresAfterLostShift",
     "AAXX 11184 08495 12575 72512 QPQWQ 20098=",
     true,
     {{"T", "12.1"}, {"Td", "9.8"}},
     {}},
    {"OneBitSignReadAsFigure", "AAXX 11184 08495 12575 72512 10171 20128 4#132=", true, {{"PPPP", "1013.2"}}, {}},
    {"MergedGroupsSplit",
     "AAXX 11184 08495 12575 72512 1017120128 30242=",
     true,
     {{"T", "17.1"}, {"Td", "12.8"}, {"P0", "1024.2"}},
     {}},
    {"SplitGroupJoined", "AAXX 11184 08495 12575 72512 101 71 20128=", true, {{"T", "17.1"}, {"Td", "12.8"}}, {}},
    {"AmbiguousRepairLeftUndecoded", "AAXX 11184 08495 12575 72512 1010# 20098=", true, {{"Td", "9.8"}}, {"T"}},
    {"RepairedDewPointMustNotExceedTemperature",
     "AAXX 11184 08495 12575 72512 10050 2013# 30242=",
     true,
     {{"T", "5.0"}, {"P0", "1024.2"}},
     {"Td"}},
    {"StationPressureChoosesSeaLevelReading",
     "AAXX 11184 08495 12575 72512 10050 30100 40)20 52003=",
     true,
     {{"PPPP", "1022.0"}, {"a", "2"}},
     {}},
    {"RepairedPrecipitationGroupWhereIrGivesIt",
     "AAXX 11184 08495 12575 72512 10171 YPPPW=",
     true,
     {{"RRR", "0.0"}, {"tR", "12"}},
     {}},
    {"NoRepairedPrecipitationGroupWhereIrLeavesItOut",
     "AAXX 11184 08495 32575 72512 10171 YPPPW=",
     true,
     {{"T", "17.1"}},
     {"RRR", "tR"}},
    {"StrictModeKeepsDamageRaw",
     "AAXX 11184 08495 12575 72512 QPQWQ 20098 4#132 57005=",
     false,
     {{"Td", "9.8"}, {"a", "7"}},
     {"T", "PPPP"}},
};

// The name lambda turns each row's name into the test name, so a duplicate or non-identifier name
// would break instantiation.
INSTANTIATE_TEST_SUITE_P(Cases, SynopFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Words in the window's list. Position: a narrowed coordinate shows its range. Weather: ix 1 to 4 use the
// observer's code, ix 7 the automatic station's own code, where 05 is low visibility in haze and 99 a tornado
// rather than a thunderstorm with hail.
TEST(SynopDecoder, WordsInTheListFollowTheReport) {
    // Pairs a report with the function that renders one part of it in words and the exact string
    // expected.
    struct Case {
        const char* text;
        std::string (*words)(const Fields&);
        const char* expected;
    };
    // The position rows show a narrowed latitude as "80.6-86.6N". When two figures of the latitude
    // are unreadable, no range is given, so only the longitude is printed. The last weather row
    // expects "", meaning code 06 under ix 7 gives no words.
    const Case cases[] = {
        {"BBXX ABCD 16123 99276 70216 46/// ///// 40168=", positionWords, "27.6N 21.6W"},
        {"BBXX ABCD 16123 998#6 70269 46/// ///// 40168=", positionWords, "80.6-86.6N 26.9W"},
        {"BBXX ABCD 16123 992#6 50216 46/// ///// 40168=", positionWords, "20.6-26.6S 21.6W"},
        {"BBXX ABCD 16123 99276 3021! 46/// ///// 40168=", positionWords, "27.6S 21.0-21.9E"},
        {"BBXX ABCD 16123 99!!6 70216 46/// ///// 40168=", positionWords, "21.6W"},
        {"AAXX 01121 12345 11560 09901 10023 70500=", weatherWords, "haze"},
        {"AAXX 01121 12345 14560 09901 10023 70500=", weatherWords, "haze"},
        {"AAXX 01121 12345 17560 09901 10023 70500=", weatherWords, "haze, smoke or dust, visibility under 1 km"},
        {"AAXX 01121 12345 11560 09901 10023 79900=", weatherWords, "thunderstorm with hail"},
        {"AAXX 01121 12345 17560 09901 10023 79900=", weatherWords, "tornado"},
        {"AAXX 01121 12345 17560 09901 10023 76100=", weatherWords, "slight rain"},
        {"AAXX 01121 12345 17560 09901 10023 70600=", weatherWords, ""},
    };
    // Each case uses the default options, so the repair reading applies.
    for (const Case& c : cases) {
        const auto reports = decodeText(c.text);
        ASSERT_EQ(reports.size(), 1u) << c.text;
        EXPECT_EQ(c.words(reports[0].fields), c.expected) << c.text;
    }
}

// A trace of the groups: in "2012#" the '#' has three one-bit readings, so the dew point stays
// undecodable. "EPPQP" read by figure codes is "30010", which gives P0 1001.0 and counts as
// repaired. "X#Z!&" has no reading at all. That gives a repaired count of 1 and an undecodable
// count of 2.
TEST(SynopDecoder, MarksRepairedAndUndecodableGroupsInPlace) {
    const auto r = decodeText("AAXX 11184 08495 12575 72512 10171 2012# EPPQP X#Z!& 57005=");
    ASSERT_EQ(r.size(), 1u);
    std::vector<std::string> states;
    for (const auto& g : r[0].groups) {
        states.push_back(std::string(g.received) + ":" + stateName(g.state));
    }
    const std::vector<std::string> want = {"11184:decoded",  "08495:decoded",     "12575:decoded",
                                           "72512:decoded",  "10171:decoded",     "2012#:undecodable",
                                           "EPPQP:repaired", "X#Z!&:undecodable", "57005:decoded"};
    // The list includes the header groups and keeps the received order, so adding or dropping a
    // group anywhere shifts every later entry.
    EXPECT_EQ(states, want);
    EXPECT_EQ(r[0].repaired, 1);
    EXPECT_EQ(r[0].undecodable, 2);
    const auto m = fieldMap(r[0]);
    EXPECT_EQ(m.count("Td"), 0u);
    EXPECT_EQ(m.at("P0"), "1001.0");
    EXPECT_EQ(m.at("a"), "7");
    // The ambiguous dew point lists what it may have been: 12.6, 12.0 or 12.5.
    EXPECT_EQ(r[0].groups[5].alternatives.size(), 3u) << toJson(r[0]);
}

// NIL still yields one report, marked nil and keeping its station. A station group sent twice is
// read once, so the groups after it still line up (10272 gives T 27.2).
TEST(SynopDecoder, NilReportAndRepeatedStation) {
    auto r = decodeText("AAXX 26034 04425 NIL=");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].nil);
    EXPECT_EQ(r[0].fields.station, "04425");
    r = decodeText("AAXX 31001 78370 78370 11540 70000 10272 20246=");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(fieldMap(r[0])["T"], "27.2");
    EXPECT_EQ(fieldMap(r[0])["ix"], "1");
}

// Letters map to the figure on the same teleprinter code regardless of case. A digit reads as
// itself, and a character outside the code has no readings.
TEST(SynopDecoder, FigureReadingsFollowTheTeleprinterCode) {
    EXPECT_EQ(figureReadings('Q'), "1");
    EXPECT_EQ(figureReadings('p'), "0");
    EXPECT_EQ(figureReadings('X'), "/");
    EXPECT_EQ(figureReadings('7'), "7");
    // '#' shares its code with H: one bit away are 6, 0 and 5.
    std::string hash = figureReadings('#');
    // The test does not fix the order of the readings, so it sorts them before comparing.
    std::sort(hash.begin(), hash.end());
    EXPECT_EQ(hash, "056");
    EXPECT_EQ(figureReadings('!'), "/");
    EXPECT_EQ(figureReadings('@'), "");
}

}  // namespace
}  // namespace q7400::synop::test
