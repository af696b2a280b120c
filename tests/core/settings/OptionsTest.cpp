// The option record in the settings store: loading it, what the Options dialog's OK stores and in which order,
// what shut-down saves, and the numbered value names.
#include "core/settings/Options.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

#include "core/settings/StoreFixture.h"

namespace q7400::test {
namespace {

// With nothing stored, or with a file holding only an unrelated value, LoadOptions gives a
// default-built record, and the window place falls back to 10, 10.
TEST_F(StoreTest, EmptyStoreLoadsTheDefaults) {
    EXPECT_EQ(LoadOptions(store()), OptionRecord{}) << "no vendor folder";
    ASSERT_TRUE(key().write("Other", "x"));
    EXPECT_EQ(LoadOptions(store()), OptionRecord{}) << "a file without the values";
    const WindowPlace place = LoadWindowPlace(store());
    EXPECT_EQ(place.x, 10);
    EXPECT_EQ(place.y, 10);
}

// One row of the load table: the value name, the integer written under it, a getter that pulls the
// matching field from the loaded record as an int32 (so bools compare as 0 or 1), and the value
// that field must hold.
struct StoredOption {
    const char* name;
    std::int32_t stored;
    std::function<std::int32_t(const OptionRecord&)> field;
    std::int32_t loaded;
};

// LookWords and ConvertEOL load true from -1 as well as from 1. ViewLines outside its range is
// clamped: 10, 0 and -1 load as kMinViewLines, and 1 << 30 loads as kMaxViewLines.
TEST_F(StoreTest, StoredValuesLoadIntoTheRecord) {
    using R = const OptionRecord&;
    const StoredOption table[] = {
        {"LookWords", -1, [](R r) { return r.LookWords; }, true},
        {"LookWords", 1, [](R r) { return r.LookWords; }, true},
        {"LookWords", 0, [](R r) { return r.LookWords; }, false},
        {"SMesgBlocs", 2, [](R r) { return r.MesgBlocs[0]; }, 2},
        {"FMesgBlocs", 1, [](R r) { return r.MesgBlocs[1]; }, 1},
        {"STimeStamp", 1, [](R r) { return r.TimeStamp[0]; }, true},
        {"FTimeStamp", 2, [](R r) { return r.TimeStamp[1]; }, true},
        {"WaitTime", 0, [](R r) { return r.WaitTime; }, 0},
        {"WaitTime", 120, [](R r) { return r.WaitTime; }, 120},
        {"AutoCwLin", 1, [](R r) { return r.AutoCwLin; }, true},
        {"ConvertEOL", -1, [](R r) { return r.ConvertEOL; }, true},
        {"AutoLogst", 1, [](R r) { return r.AutoLogst; }, true},
        {"AutoSynop", 1, [](R r) { return r.AutoSynop; }, true},
        {"MesgBeeps", 1, [](R r) { return r.MesgBeeps; }, true},
        {"BellBeeps", 2, [](R r) { return r.BellBeeps; }, true},
        {"PrinterId", 2, [](R r) { return r.PrinterId; }, 2},
        {"PromVers", 1, [](R r) { return r.PromVers; }, 1},
        {"ViewLines", 5000, [](R r) { return r.ViewLines; }, 5000},
        {"ViewLines", 10, [](R r) { return r.ViewLines; }, kMinViewLines},  // held to the range
        {"ViewLines", 0, [](R r) { return r.ViewLines; }, kMinViewLines},
        {"ViewLines", -1, [](R r) { return r.ViewLines; }, kMinViewLines},
        {"ViewLines", 1 << 30, [](R r) { return r.ViewLines; }, kMaxViewLines},
    };
    // Each row is tried alone, so the row's value is the only one in the store when it loads.
    for (const StoredOption& c : table) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        // clear() may fail on the first row, before any value has made the folder; in that case
        // the folder must not exist.
        ASSERT_TRUE(store().clear() || !std::filesystem::exists(folder()));
        ASSERT_TRUE(key().write(c.name, c.stored));
        EXPECT_EQ(c.field(LoadOptions(store())), c.loaded);
    }
}

// Keyword1 GALE with Keymode1 2 lands in slot 0. Keymode2 has no Keyword2, so it is dropped.
// Keyword9 STORM has no mode, so it fills slot 1 with mode 0.
TEST_F(StoreTest, ApplNamesAndKeywordsLoad) {
    ASSERT_TRUE(key().write("ApplNames", "Notepad"));
    // Keywords close their gaps; a mode without its keyword is not one.
    ASSERT_TRUE(key().write("Keyword1", "GALE"));
    ASSERT_TRUE(key().write("Keymode1", std::int32_t{2}));
    ASSERT_TRUE(key().write("Keymode2", std::int32_t{1}));
    ASSERT_TRUE(key().write("Keyword9", "STORM"));
    const OptionRecord r = LoadOptions(store());
    EXPECT_EQ(r.ApplNames, "Notepad");
    KeywordSlots expected{};
    expected[0] = {"GALE", 2};
    expected[1] = {"STORM", 0};
    EXPECT_EQ(r.Keywords, expected);

    // A stored empty string loads as the empty default rather than as something else.
    ASSERT_TRUE(key().write("ApplNames", ""));  // stored empty, read back as the empty default
    EXPECT_EQ(LoadOptions(store()).ApplNames, "");
}

// Keeps only the lines of the stored file that begin with a quote (the value lines), dropping
// headers and blank lines, so the test can compare order and contents.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '"') {
            lines.push_back(line);
        }
    }
    return lines;
}

// The Keyword4 pair is written after the clear, so it is the file's first value; SaveOptions then
// overwrites it with the record's empty slot 4, and the pair keeps its place.
TEST_F(StoreTest, SaveOptionsStoresWhatOkGaveInItsOrderAndLoadsBack) {
    OptionRecord r;
    r.MesgBlocs = {2, 0};
    r.TimeStamp = {true, false};
    r.AutoLogst = true;
    r.ApplNames = "Notepad";
    r.WaitTime = 45;
    r.AutoCwLin = true;
    r.PrinterId = 2;
    r.PromVers = 1;
    r.ViewLines = 50000;
    r.Keywords[0] = {"WIND", 1};
    r.Keywords[1] = {"GALE", 2};
    // Keywords stored before by an earlier OK are replaced.
    ASSERT_TRUE(store().setKeyword(4, {"OLD", 1}));
    ASSERT_TRUE(store().clear());
    ASSERT_TRUE(store().setKeyword(4, {"OLD", 1}));
    SaveOptions(r, store());

    // The file keeps values in the order they were first written. The check boxes are stored as their states.
    std::vector<std::string> expected{"\"Keyword4\"=\"\"",
                                      "\"Keymode4\"=dword:00000000",
                                      "\"SMesgBlocs\"=dword:00000002",
                                      "\"STimeStamp\"=dword:00000001",
                                      "\"FMesgBlocs\"=dword:00000000",
                                      "\"FTimeStamp\"=dword:00000000",
                                      "\"AutoLogst\"=dword:00000001",
                                      "\"MesgBeeps\"=dword:00000000",
                                      "\"BellBeeps\"=dword:00000000",
                                      "\"ApplNames\"=\"Notepad\"",
                                      "\"AutoSynop\"=dword:00000000",
                                      "\"ConvertEOL\"=dword:00000000",
                                      "\"WaitTime\"=dword:0000002d",
                                      "\"AutoCwLin\"=dword:00000001",
                                      "\"PrinterId\"=dword:00000002",
                                      "\"PromVers\"=dword:00000001",
                                      "\"ViewLines\"=dword:0000c350",
                                      "\"Keyword0\"=\"WIND\"",
                                      "\"Keymode0\"=dword:00000001",
                                      "\"Keyword1\"=\"GALE\"",
                                      "\"Keymode1\"=dword:00000002"};
    // The ten pairs are first written empty, which puts them in the file in that order.
    for (int k : {2, 3, 5, 6, 7, 8, 9}) {
        // Inserts each empty pair before the four lines for slots 0 and 1, so the list runs
        // ViewLines, then pairs 2, 3 and 5 to 9, then slots 0 and 1.
        expected.insert(expected.end() - 4, {"\"Keyword" + std::to_string(k) + "\"=\"\"",
                                             "\"Keymode" + std::to_string(k) + "\"=dword:00000000"});
    }
    // The last 18 lines are the 14 empty-pair lines plus the 4 lines for slots 0 and 1. Rotating
    // those 4 to the front of that range gives slot order 0, 1, 2, 3, 5 … 9 after ViewLines,
    // matching the ten empty first writes.
    std::rotate(expected.end() - 18, expected.end() - 4, expected.end());
    EXPECT_EQ(Lines(readFile()), expected) << readFile();
    // The saved record must load back equal to itself, keywords included.
    EXPECT_EQ(LoadOptions(store()), r);
}

// LookWords true is stored as -1 and false as 0. Reading with a default of 5 shows that a value
// was really written.
TEST_F(StoreTest, ShutDownSavesLookWordsAndTheWindowPlace) {
    OptionRecord r;
    r.LookWords = true;
    ASSERT_TRUE(SaveLookWords(r, store()));
    EXPECT_EQ(key().read("LookWords", std::int32_t{5}), -1);
    r.LookWords = false;
    ASSERT_TRUE(SaveLookWords(r, store()));
    EXPECT_EQ(key().read("LookWords", std::int32_t{5}), 0);

    // The doubles are rounded with halves going to the even neighbour: 12.5 gives 12, 13.5 gives
    // 14 and 7199.5 gives 7200, and the loaded place matches.
    ASSERT_TRUE(SaveWindowGeometry(store(), 12.5, 13.5, 9600.0, 7199.5));
    EXPECT_EQ(key().read("X", std::int32_t{0}), 12);
    EXPECT_EQ(key().read("Y", std::int32_t{0}), 14);
    EXPECT_EQ(key().read("W", std::int32_t{0}), 9600);
    EXPECT_EQ(key().read("H", std::int32_t{0}), 7200);
    const WindowPlace place = LoadWindowPlace(store());
    EXPECT_EQ(place.x, 12);
    EXPECT_EQ(place.y, 14);
}

// Keyword n and Keymode n name slot n. Memory n is stored as five Memn_ values in the order Mod,
// Spd, Sht, Mkf, Cmt.
TEST_F(StoreTest, KeywordsAndMemoriesHaveTheirNumberedNames) {
    ASSERT_TRUE(store().setKeyword(9, {"GALE", 2}));
    StoredMemory m{3, 4, 5, 6, "RTTY 50"};
    ASSERT_TRUE(store().setMemory(15, m));
    // A default StoredMemory is written as 1, 1, 1, 1 and "UNDEF", as the expected lines for Mem0
    // show.
    ASSERT_TRUE(store().setMemory(0, StoredMemory{}));
    EXPECT_EQ(Lines(readFile()),
              (std::vector<std::string>{
                  "\"Keyword9\"=\"GALE\"", "\"Keymode9\"=dword:00000002", "\"Mem15_Mod\"=dword:00000003",
                  "\"Mem15_Spd\"=dword:00000004", "\"Mem15_Sht\"=dword:00000005", "\"Mem15_Mkf\"=dword:00000006",
                  "\"Mem15_Cmt\"=\"RTTY 50\"", "\"Mem0_Mod\"=dword:00000001", "\"Mem0_Spd\"=dword:00000001",
                  "\"Mem0_Sht\"=dword:00000001", "\"Mem0_Mkf\"=dword:00000001", "\"Mem0_Cmt\"=\"UNDEF\""}));
    EXPECT_EQ(store().memory(15), m);
    // Reading a memory number never written gives the same default StoredMemory.
    EXPECT_EQ(store().memory(7), StoredMemory{}) << "a memory never stored";
    EXPECT_EQ(store().keyword(9), (KeywordSlot{"GALE", 2}));
}

}  // namespace
}  // namespace q7400::test
