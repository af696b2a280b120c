// Loading the option record from the store, what shut-down saves, and the numbered value names.
#include "core/settings/Options.h"

#include <functional>

#include "core/settings/Registry.h"
#include "core/settings/StoreFixture.h"

namespace q7400::test {
namespace {

void ExpectFresh(const OptionRecord& r) {
    const OptionRecord fresh;
    EXPECT_EQ(r.CommandLine, fresh.CommandLine);
    EXPECT_EQ(r.PortPrefix, "COM");
    EXPECT_EQ(r.ApplNames, "");
    EXPECT_EQ(r.PrinterId, 0);
    EXPECT_EQ(r.MesgBlocs, fresh.MesgBlocs);
    EXPECT_EQ(r.TimeStamp, fresh.TimeStamp);
    EXPECT_EQ(r.MesgBeeps, false);
    EXPECT_EQ(r.BellBeeps, false);
    EXPECT_EQ(r.AutoSynop, false);
    EXPECT_EQ(r.AutoLogst, false);
    EXPECT_EQ(r.LookWords, true);
    EXPECT_EQ(r.WaitTime, 10);
    EXPECT_EQ(r.AutoCwLin, false);
    EXPECT_EQ(r.ConvertEOL, false);
    EXPECT_EQ(r.PromVers, fresh.PromVers);
}

TEST_F(StoreTest, EmptyStoreLoadsTheDefaults) {
    OptionRecord r;  // every loaded field set away from its default first
    r.ApplNames = "x";
    r.PrinterId = 2;
    r.MesgBlocs = {2, 2};
    r.TimeStamp = {true, true};
    r.MesgBeeps = r.BellBeeps = r.AutoSynop = r.AutoLogst = r.AutoCwLin = r.ConvertEOL = true;
    r.LookWords = false;
    r.WaitTime = 0;
    LoadOptions(r);
    LoadPrinterId(r);
    ExpectFresh(r);
    WindowPlace place = LoadWindowPlace();
    EXPECT_EQ(place.x, 10);
    EXPECT_EQ(place.y, 10);
}

struct StoredOption {
    const char* name;
    std::int32_t stored;
    std::function<std::int32_t(const OptionRecord&)> field;
    std::int32_t loaded;
};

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
    };
    for (const StoredOption& c : table) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.stored));
        ASSERT_TRUE(DeleteAppKey(kAppKey, "", "") || !std::filesystem::exists(folder()));
        ASSERT_TRUE(WriteRegValue(kAppKey, "", c.name, c.stored));
        OptionRecord r;
        LoadOptions(r);
        EXPECT_EQ(c.field(r), c.loaded);
    }
}

TEST_F(StoreTest, ApplNamesAndPrinterIdLoad) {
    ASSERT_TRUE(WriteRegValue(kAppKey, "", "ApplNames", "Notepad"));
    ASSERT_TRUE(WriteRegValue(kAppKey, "", "PrinterId", std::int32_t{2}));
    OptionRecord r;
    LoadOptions(r);
    LoadPrinterId(r);
    EXPECT_EQ(r.ApplNames, "Notepad");
    EXPECT_EQ(r.PrinterId, 2);

    ASSERT_TRUE(WriteRegValue(kAppKey, "", "ApplNames", ""));  // stored empty, read back as the empty default
    LoadOptions(r);
    EXPECT_EQ(r.ApplNames, "");
}

TEST_F(StoreTest, ShutDownSavesLookWordsAndTheWindowPlace) {
    OptionRecord r;
    r.LookWords = true;
    ASSERT_TRUE(SaveLookWords(r));
    EXPECT_EQ(ReadRegValue(kAppKey, "", "LookWords", std::int32_t{5}), -1);
    r.LookWords = false;
    ASSERT_TRUE(SaveLookWords(r));
    EXPECT_EQ(ReadRegValue(kAppKey, "", "LookWords", std::int32_t{5}), 0);

    ASSERT_TRUE(SaveWindowGeometry(12.5, 13.5, 9600.0, 7199.5));
    EXPECT_EQ(ReadRegValue(kAppKey, "", "X", std::int32_t{0}), 12);
    EXPECT_EQ(ReadRegValue(kAppKey, "", "Y", std::int32_t{0}), 14);
    EXPECT_EQ(ReadRegValue(kAppKey, "", "W", std::int32_t{0}), 9600);
    EXPECT_EQ(ReadRegValue(kAppKey, "", "H", std::int32_t{0}), 7200);
    WindowPlace place = LoadWindowPlace();
    EXPECT_EQ(place.x, 12);
    EXPECT_EQ(place.y, 14);
}

TEST(ValueNames, NumberedNamesAreDecimalWithoutPadding) {
    EXPECT_EQ(KeywordValueName(0), "Keyword0");
    EXPECT_EQ(KeywordValueName(9), "Keyword9");
    EXPECT_EQ(KeymodeValueName(3), "Keymode3");
    const std::pair<std::pair<int, MemoryField>, const char*> memories[] = {
        {{0, MemoryField::Mode}, "Mem0_Mod"},      {{7, MemoryField::Speed}, "Mem7_Spd"},
        {{10, MemoryField::Shift}, "Mem10_Sht"},   {{12, MemoryField::Mark}, "Mem12_Mkf"},
        {{15, MemoryField::Comment}, "Mem15_Cmt"},
    };
    for (const auto& [args, expected] : memories) {
        EXPECT_EQ(MemoryValueName(args.first, args.second), expected);
    }
}

}  // namespace
}  // namespace q7400::test
