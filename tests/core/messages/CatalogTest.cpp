// What the Messages window and q7400-messages see: filters that never hide the vital subjects, a search that
// tolerates error marks, sorting and paging, and the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "core/messages/StoreFixture.h"

namespace q7400::messages::test {
namespace {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Harness h;
        h.open(path);
        const char* texts[] = {
            "ZCZC OA41\nNAV WARN 41 ELBE APPROACH\nNNNN",            // 0  vital
            "ZCZC OB07\nG*LE WARNING GERMAN BIGHT\nNNNN",            // 1  vital, garbled word
            "ZCZC OD12\nMAYDAY RELAY FISHING VESSEL\nNNNN",          // 2  vital
            "ZCZC OL05\nFEHMARN BELT BUOY OFF STATION\nNNNN",        // 3  vital
            "ZCZC OE03\nWEATHER FORECAST GALE EXPECTED\nNNNN",       // 4
            "ZCZC PE04\nWEATHER FORECAST FISHER\nNNNN",              // 5
            "ZCZC PC01\nICE REPORT NIL\nNNNN",                       // 6
            "ZCZC PA02\nNAV WARN 2 DREDGING\nNNNN",                  // 7  vital, another station
            "ZCZC *E05\nWEATHER FORECAST GA_E\nNNNN",                // 8  garbled header
            "ZCZC 12\nSMDL01 EDZW 131200\nAAXX 13121 10020=\nNNNN",  // 9  WMO
            "ZCZC OJ09\nGPS \"TEST\", SATELLITE OUTAGE\nNNNN",       // 10 quotes and a comma
        };
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            ids.push_back(h.commit(Msg(texts[i], kT0 + static_cast<std::int64_t>(i) * kHour)).id);
        }
    }

    // The fixture's indices of the rows the filter gives, newest first.
    std::vector<std::size_t> List(const MessageFilter& f, const MessageSort& sort = {}) {
        MessageCatalog c = Catalog(path, kT0 + 20 * kHour);
        std::vector<std::size_t> out;
        for (const MessageRow& r : c.rows(f, sort, 0, 1000)) {
            out.push_back(static_cast<std::size_t>(std::find(ids.begin(), ids.end(), r.id) - ids.begin()));
        }
        EXPECT_EQ(c.count(f), out.size());
        return out;
    }

    TempDir dir;
    std::string path = dir.file("messages.sqlite");
    std::vector<std::int64_t> ids;
};

using Rows = std::vector<std::size_t>;

TEST_F(CatalogTest, FiltersNeverHideTheVitalSubjects) {
    EXPECT_EQ(List({}), (Rows{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    MessageFilter f;
    f.subjects = "E";
    EXPECT_EQ(List(f), (Rows{8, 7, 5, 4, 3, 2, 1, 0}));  // E, the garbled header, and A B D L
    f.subjects = "ec";                                   // letters in any case
    EXPECT_EQ(List(f), (Rows{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    f.subjects = "Z";
    EXPECT_EQ(List(f), (Rows{8, 7, 3, 2, 1, 0}));
    f = {};
    f.stations = "P";
    EXPECT_EQ(List(f), (Rows{7, 6, 5, 3, 2, 1, 0}));  // station O's vital messages stay
    f.subjects = "C";
    EXPECT_EQ(List(f), (Rows{7, 6, 3, 2, 1, 0}));
    f = {};
    f.subjects = "'; DROP TABLE messages; --";  // only the letters count: D, R, O, P, T, A, B, L, E, M, S, G
    EXPECT_EQ(List(f), (Rows{8, 7, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(List({}).size(), 11u);
}

TEST_F(CatalogTest, AgeAndSearchNarrowEveryRow) {
    MessageFilter f;
    f.heardSinceMs = kT0 + 8 * kHour;
    EXPECT_EQ(List(f), (Rows{10, 9, 8}));
    f = {};
    f.search = "GALE";
    EXPECT_EQ(List(f), (Rows{8, 4, 1}));  // "GA_E" and "G*LE" are GALE with one character garbled
    f.search = "gale";
    EXPECT_EQ(List(f), (Rows{8, 4, 1}));
    f.search = "GALE WARNING";
    EXPECT_EQ(List(f), (Rows{1}));
    f.search = "  WEATHER   FORECAST ";
    EXPECT_EQ(List(f), (Rows{8, 5, 4}));
    f.search = "FORECAST GALE";
    EXPECT_EQ(List(f), (Rows{8, 4}));
    f.search = "BIGHX";  // garbling is an error mark, not any other letter
    EXPECT_EQ(List(f), Rows{});
    f.search = "GXLE";  // "G*LE" may be GXLE as well as GALE
    EXPECT_EQ(List(f), (Rows{1}));
    f.search = "G**E";  // one character only
    EXPECT_EQ(List(f), Rows{});
    f.search = "\"TEST\",";
    EXPECT_EQ(List(f), (Rows{10}));
    f.search = "BIGHT";
    f.subjects = "E";
    f.heardSinceMs = kT0;
    EXPECT_EQ(List(f), (Rows{1}));
    // Words of one or two characters are looked for without the index.
    f = {};
    f.search = "41";
    EXPECT_EQ(List(f), (Rows{0}));
    f.search = "NIL 12";
    EXPECT_EQ(List(f), Rows{});
    f.search = "OF";
    EXPECT_EQ(List(f), (Rows{3}));
    f.search = "%";  // taken literally; a single character is never taken for a garbled one
    EXPECT_EQ(List(f), Rows{});
    f.search = "_";  // the error mark itself, found where it stands
    EXPECT_EQ(List(f), (Rows{8}));
}

TEST_F(CatalogTest, SortsAndPages) {
    const MessageSort byIdentity{SortColumn::Identity, false};
    EXPECT_EQ(List({}, byIdentity), (Rows{8, 0, 1, 2, 4, 10, 3, 7, 6, 5, 9}));
    EXPECT_EQ(List({}, {SortColumn::Received, false}), (Rows{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(List({}, {SortColumn::ErrorShare, true}).front(), 8u);  // "*" and "_": the largest share

    MessageCatalog c = Catalog(path);
    for (const MessageSort sort : {MessageSort{}, byIdentity, MessageSort{SortColumn::Station, true},
                                   MessageSort{SortColumn::Repeats, false}, MessageSort{SortColumn::FirstLine, true}}) {
        std::vector<std::int64_t> paged;
        for (std::size_t offset = 0;; offset += 3) {
            const auto page = c.rows({}, sort, offset, 3);
            for (const MessageRow& r : page) {
                paged.push_back(r.id);
            }
            if (page.size() < 3) {
                break;
            }
        }
        std::vector<std::int64_t> whole;
        for (const MessageRow& r : c.rows({}, sort, 0, 100)) {
            whole.push_back(r.id);
        }
        EXPECT_EQ(paged, whole) << static_cast<int>(sort.column);
        EXPECT_EQ(std::set<std::int64_t>(paged.begin(), paged.end()).size(), 11u);
    }
}

TEST_F(CatalogTest, ExportsAsReceivedAndAsCsv) {
    MessageCatalog c = Catalog(path);
    std::ostringstream text;
    c.exportText({ids[2], ids[0]}, text);
    EXPECT_EQ(text.str(),
              "ZCZC OD12\nMAYDAY RELAY FISHING VESSEL\nNNNN\n\nZCZC OA41\nNAV WARN 41 ELBE APPROACH\nNNNN\n");

    MessageFilter f;
    f.search = "FORECAST";
    std::ostringstream filtered;
    c.exportText(f, {SortColumn::Received, false}, filtered);
    EXPECT_EQ(filtered.str(),
              "ZCZC OE03\nWEATHER FORECAST GALE EXPECTED\nNNNN\n\nZCZC PE04\nWEATHER FORECAST FISHER\nNNNN\n\n"
              "ZCZC *E05\nWEATHER FORECAST GA_E\nNNNN\n");

    std::ostringstream csv;
    c.exportCsv({ids[10]}, csv);
    EXPECT_EQ(csv.str(),
              "received,last_heard,station,subject,number,identity,error_share,repeats,complete,new,kept,first_line,"
              "text\r\n"
              "2026-12-13T22:00:00Z,2026-12-13T22:00:00Z,O,J,09,OJ09,0.0000,0,1,1,0,\"GPS \"\"TEST\"\", SATELLITE "
              "OUTAGE\",\"ZCZC OJ09\nGPS \"\"TEST\"\", SATELLITE OUTAGE\nNNNN\"\r\n");
    std::ostringstream all;
    c.exportCsv(MessageFilter{}, MessageSort{}, all);
    const std::string records = all.str();
    EXPECT_EQ(std::count(records.begin(), records.end(), '\r'), 12);

    const auto row = c.row(ids[10]);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(JsonRecord(*row, *c.text(ids[10])),
              "{\"identity\": \"OJ09\", \"station\": \"O\", \"subject\": \"J\", \"number\": \"09\", "
              "\"received\": \"2026-12-13T22:00:00Z\", \"last_heard\": \"2026-12-13T22:00:00Z\", \"repeats\": 0, "
              "\"error_share\": 0.0000, \"complete\": true, \"kept\": false, "
              "\"text\": \"ZCZC OJ09\\nGPS \\\"TEST\\\", SATELLITE OUTAGE\\nNNNN\"}");
    EXPECT_FALSE(c.row(999999).has_value());
    EXPECT_FALSE(c.text(999999).has_value());
}

TEST(Catalog, AnAgeGivesTheSameRowsWhicheverWayTheyAreFound) {
    // A short age holds few of the rows (found through the last-heard index and sorted), a long one many (the
    // received index walked); repeats heard late put old rows into a short age too.
    TempDir dir;
    const std::string path = dir.file("m.sqlite");
    Harness h;
    h.open(path);
    for (int i = 0; i < 48; ++i) {
        const std::string id = std::string("ZCZC O") + static_cast<char>('A' + i % 5) + std::to_string(10 + i);
        h.commit(Msg(id + "\nMESSAGE\nNNNN", kT0 + i * kHour));
        if (i % 16 == 0) {
            h.commit(Msg(id + "\nMESSAGE\nNNNN", kT0 + 47 * kHour + i));  // heard again at the end
        }
    }
    MessageCatalog c = Catalog(path, kT0 + 48 * kHour);
    const std::vector<MessageRow> all = c.rows({}, {}, 0, 1000);
    for (const int hours : {1, 2, 30, 100}) {  // 4 and 5 rows of 48: sorted; 33 and 48: walked
        MessageFilter f;
        f.heardSinceMs = kT0 + (48 - hours) * kHour;
        for (const MessageSort sort :
             {MessageSort{}, MessageSort{SortColumn::Received, false}, MessageSort{SortColumn::LastHeard, true},
              MessageSort{SortColumn::Identity, false}}) {
            std::vector<std::int64_t> expected;
            std::vector<MessageRow> sorted = c.rows({}, sort, 0, 1000);
            for (const MessageRow& r : sorted) {
                if (r.lastHeardMs >= *f.heardSinceMs) {
                    expected.push_back(r.id);
                }
            }
            std::vector<std::int64_t> got;
            for (const MessageRow& r : c.rows(f, sort, 0, 1000)) {
                got.push_back(r.id);
            }
            EXPECT_EQ(got, expected) << hours << " h, sort " << static_cast<int>(sort.column);
            std::vector<std::int64_t> paged;
            for (std::size_t offset = 0; offset < expected.size() + 2; offset += 2) {
                for (const MessageRow& r : c.rows(f, sort, offset, 2)) {
                    paged.push_back(r.id);
                }
            }
            EXPECT_EQ(paged, expected) << hours << " h, paged";
            EXPECT_EQ(c.count(f), expected.size());
        }
    }
    EXPECT_EQ(all.size(), 48u);
}

TEST(Catalog, JsonCarriesEveryByte) {
    MessageRow r;
    r.receivedMs = kT0;
    r.lastHeardMs = kT0 + 1500;
    EXPECT_EQ(JsonRecord(r, std::string("A\tB\x01\xe9\\", 6)),
              "{\"identity\": \"\", \"station\": \"\", \"subject\": \"\", \"number\": \"\", "
              "\"received\": \"2026-12-13T12:00:00Z\", \"last_heard\": \"2026-12-13T12:00:01Z\", \"repeats\": 0, "
              "\"error_share\": 0.0000, \"complete\": false, \"kept\": false, "
              "\"text\": \"A\\u0009B\\u0001\\u00e9\\\\\"}");
}

TEST(Catalog, SearchQueryAndTheCheckOfItsCandidates) {
    EXPECT_EQ(SearchQuery("GALE", "*"), "(\"GALE\" OR \"*ALE\" OR \"G*LE\" OR \"GA*E\" OR \"GAL*\")");
    EXPECT_EQ(SearchQuery("G*LE", "*"), "(\"G*LE\" OR \"**LE\" OR \"G**E\" OR \"G*L*\")");
    EXPECT_EQ(SearchQuery("LIGHTBUOY unlit", "*_"),
              "(\"LIGH\" OR \"TBUOY\") AND (\"unlit\" OR \"*nlit\" OR "
              "\"_nlit\" OR \"u*lit\" OR \"u_lit\" OR \"un*it\" OR \"un_it\" OR "
              "\"unl*t\" OR \"unl_t\" OR \"unli*\" OR \"unli_\")");
    EXPECT_EQ(SearchQuery("AB X", "*_"), "");
    EXPECT_EQ(SearchQuery("A\"B", ""), "(\"A\"\"B\")");

    struct Case {
        const char* text;
        const char* words;
        bool found;
    };
    const Case cases[] = {
        {"GALE WARNING", "GALE", true},
        {"G*LE WARNING", "GALE", true},
        {"GALE WARNING", "gale warning", true},
        {"g*le", "GALE", true},
        {"G*L_ WARNING", "GALE", false},  // two characters garbled
        {"GOLE", "GALE", false},          // another letter is not an error mark
        {"GAL", "GALE", false},
        {"XGAL*", "GALE", true},  // at the end of the text
        {"*ALE", "GALE", true},
        {"LIGHT_UOY 12 UNLIT", "LIGHTBUOY UNLIT", true},
        {"LIGHT_UOY 12 UNLIT", "LIGHTBUOY UNLIT 13", false},
        {"NR 12", "12", true},
        {"NR *2", "12", true},
        {"NR *", "1", false},  // one character: exactly
        {"NR 1", "1", true},
        {"ANYTHING", "", true},
        {"", "GALE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContainsWords(c.text, c.words, "*_"), c.found) << c.text << " / " << c.words;
    }
    EXPECT_FALSE(ContainsWord("G#LE", "GALE", "*_"));
    EXPECT_TRUE(ContainsWord("G#LE", "GALE", "#"));
}

}  // namespace
}  // namespace q7400::messages::test
