// The Memories dialog's rules against a real store file: the lists with their attached indices under each PROM
// version, load and OK round trips, indices the lists do not offer, the comment limit, and the Num button's
// filling of a row from the last status frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialogs/MemoriesDialogLogic.h"
#include "core/receive/StatusFrame.h"
#include "core/window/MemoryTips.h"
#include "support/FrameBuilder.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

struct Layout {
    int promVers;
    ParameterTables tables;
    MemoryLists lists;
    explicit Layout(int v) : promVers(v) {
        BuildParameterTables(tables, v);
        lists = BuildMemoryLists(tables, v);
    }
    int modePosition(const std::string& name) const {
        for (std::size_t i = 0; i < lists.mode.size(); ++i) {
            if (lists.mode[i].text == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// A settings store of the test's own, and its raw values.
struct Store {
    test::TempStore temp;
    SettingsStore settings{temp.dir() / "settings"};
    RegistryKey key{settings.key()};
    std::int32_t number(const std::string& name) const { return key.read(name, std::int32_t{-999}); }
    std::string text(const std::string& name) const { return key.read(name, std::string()); }
};

TEST(MemoriesDialog, ModeListsLeaveOutTheHiddenModesUnderV75Only) {
    struct Case {
        int promVers;
        std::size_t entries;
        int faxPosition;
        int faxIndex;
    };
    for (const Case& c : {Case{0, 24, 23, 23}, Case{1, 26, 25, 25}, Case{2, 24, 23, 25}}) {
        const Layout l(c.promVers);
        ASSERT_EQ(l.lists.mode.size(), c.entries) << c.promVers;
        EXPECT_EQ(l.modePosition("FAX"), c.faxPosition) << c.promVers;
        EXPECT_EQ(l.lists.mode[static_cast<std::size_t>(c.faxPosition)].data, c.faxIndex) << c.promVers;
        EXPECT_EQ(l.modePosition("POCSAG") < 0, c.promVers == 2) << c.promVers;
        EXPECT_EQ(l.lists.speed.size(), 6U);
        EXPECT_EQ(l.lists.shift.size(), 11U);
        EXPECT_EQ(l.lists.mark.size(), 2U);
        EXPECT_EQ(l.lists.shift[10].data, 10);
    }
}

TEST(MemoriesDialog, RoundTripThroughTheStoreUnderEachVersion) {
    // Memory F holds FAX, memory 7 a tunable mode with the last speed, shift and mark; OK stores the modes'
    // table indices, and the next opening shows the same entries.
    struct Case {
        int promVers;
        const char* mode;
        std::int32_t faxStored;
        std::int32_t modeStored;
    };
    for (const Case& c : {Case{0, "ARQ-M2", 23, 10}, Case{1, "GDMSS", 25, 10}, Case{2, "SYNC", 25, 20}}) {
        Store store;
        const Layout l(c.promVers);
        MemoriesForm form = LoadMemoriesForm(l.lists, store.settings);
        form[15].mode = l.modePosition("FAX");
        form[15].comment = "Weather fax";
        form[7] = MemoryRow{l.modePosition(c.mode), 5, 10, 0, "Net 7"};
        StoreMemories(form, l.lists, store.settings);
        EXPECT_EQ(store.number("Mem15_Mod"), c.faxStored) << c.promVers;
        EXPECT_EQ(store.number("Mem7_Mod"), c.modeStored) << c.promVers;
        EXPECT_EQ(store.number("Mem7_Spd"), 5);
        EXPECT_EQ(store.number("Mem7_Sht"), 10);
        EXPECT_EQ(store.number("Mem7_Mkf"), 0);
        EXPECT_EQ(store.text("Mem15_Cmt"), "Weather fax");
        EXPECT_EQ(LoadMemoriesForm(l.lists, store.settings), form) << c.promVers;

        Memories m;
        const auto tips = LoadMemories(m, l.tables, store.settings);
        EXPECT_EQ(tips[15], "Weather fax (FAX)");
        EXPECT_EQ(tips[7], std::string("Net 7 (") + c.mode + "/192/1200)");
        EXPECT_EQ(m.MemMode[15], c.faxStored);
    }
}

TEST(MemoriesDialog, EmptyStoreShowsTheDefaultsAndOkStoresThemBack) {
    Store store;
    const Layout l(1);
    const MemoriesForm form = LoadMemoriesForm(l.lists, store.settings);
    for (const MemoryRow& row : form) {
        EXPECT_EQ(l.lists.mode[static_cast<std::size_t>(row.mode)].text, "BAUDOT");
        EXPECT_EQ(l.lists.speed[static_cast<std::size_t>(row.speed)].text, "50");
        EXPECT_EQ(l.lists.shift[static_cast<std::size_t>(row.shift)].text, "100");
        EXPECT_EQ(l.lists.mark[static_cast<std::size_t>(row.mark)].text, "2125");
        EXPECT_EQ(row.comment, "UNDEF");
    }
    for (const StoredMemory& m : MemoriesOf(form, l.lists)) {
        EXPECT_EQ(m, StoredMemory{});
    }
    StoreMemories(form, l.lists, store.settings);
    EXPECT_EQ(store.number("Mem9_Mod"), 1);
    EXPECT_EQ(store.number("Mem9_Mkf"), 1);
    EXPECT_EQ(store.text("Mem9_Cmt"), "UNDEF");
}

TEST(MemoriesDialog, CommentsClearedOrLongComeBackAsTheStoreCanKeepThem) {
    Store store;
    const Layout l(1);
    MemoriesForm form = LoadMemoriesForm(l.lists, store.settings);
    form[2].comment = "";
    form[3].comment = std::string(1500, 'x');
    form[4].comment = std::string(1024, 'y');
    StoreMemories(form, l.lists, store.settings);
    const MemoriesForm again = LoadMemoriesForm(l.lists, store.settings);
    EXPECT_EQ(again[2].comment, "UNDEF");                 // a cleared comment reads back as the default
    EXPECT_EQ(again[3].comment, std::string(1024, 'x'));  // cut to what the store reads back, not lost
    EXPECT_EQ(again[4].comment, std::string(1024, 'y'));
}

TEST(MemoriesDialog, IndicesTheListsDoNotOfferShowTheFirstEntryEverywhereTheSame) {
    Store store;
    const Layout l(2);
    store.key.write("Mem0_Mod", std::int32_t{22});  // POCSAG, not offered under V7.5
    store.key.write("Mem1_Mod", std::int32_t{26});
    store.key.write("Mem2_Spd", std::int32_t{6});
    store.key.write("Mem2_Sht", std::int32_t{-1});
    store.key.write("Mem2_Mkf", std::int32_t{2});
    store.key.write("Mem3_Mod", std::int32_t{65537});  // 1 once cut to 16 bits
    store.key.write("Mem4_Mod", std::int32_t{0});
    store.key.write("Mem4_Cmt", "CW net");
    const MemoriesForm form = LoadMemoriesForm(l.lists, store.settings);
    EXPECT_EQ(form[0].mode, 0);
    EXPECT_EQ(form[1].mode, 0);
    EXPECT_EQ(form[2].speed, 0);
    EXPECT_EQ(form[2].shift, 0);
    EXPECT_EQ(form[2].mark, 0);
    EXPECT_EQ(form[3].mode, 0);

    // The tooltips and the recall arrays read the same stored numbers: 65537 names no mode there either.
    Memories m;
    const auto tips = LoadMemories(m, l.tables, store.settings);
    EXPECT_EQ(tips[3], "UNDEF (?65537)");
    EXPECT_EQ(m.MemMode[3], -1);
    EXPECT_EQ(tips[2], "UNDEF (BAUDOT/?6/?-1)");
    EXPECT_EQ(tips[4], "CW net (MORSE)");

    StoreMemories(form, l.lists, store.settings);
    for (const char* name : {"Mem0_Mod", "Mem1_Mod", "Mem2_Spd", "Mem2_Sht", "Mem2_Mkf", "Mem3_Mod"}) {
        EXPECT_EQ(store.number(name), 0) << name;
    }
}

// What the decoder reports in a status frame with these fields.
DecoderStatus Reported(const ParameterTables& tables, const char* mode, const char* speed, const char* shift,
                       const char* mark) {
    test::FrameFields f;
    f.MOD = mode;
    f.SPD = speed;
    f.SHT = shift;
    f.MKF = mark;
    return DecodeStatusFrame("\x01" + test::FrameBody(f), 1, tables);
}

TEST(MemoriesDialog, NumButtonFillsTheRowFromTheLastStatusFrame) {
    const Layout v75(2);
    MemoryRow row{0, 0, 0, 0, "keep"};
    FillRowFromDecoder(row, v75.lists, Reported(v75.tables, "FAX", "", "", "MK=1750"));
    EXPECT_EQ(row, (MemoryRow{23, 0, 0, 0, "keep"}));
    FillRowFromDecoder(row, v75.lists, Reported(v75.tables, "SITOR-B", "100", "170", "MK=2125"));
    EXPECT_EQ(row, (MemoryRow{v75.modePosition("SITOR-B"), 3, 3, 1, "keep"}));
    // A mode the list does not offer and values outside the tables leave those lists as they were; the
    // mode text is found as the status frame decoder finds it ("ASCII" in "ASCII ", "SYNC" first in "ASYNC").
    FillRowFromDecoder(row, v75.lists, Reported(v75.tables, "POCSAG", "300", "", "MK=1234"));
    EXPECT_EQ(row, (MemoryRow{v75.modePosition("SITOR-B"), 3, 3, 1, "keep"}));
    FillRowFromDecoder(row, v75.lists, Reported(v75.tables, "SYNC", "", "", ""));
    EXPECT_EQ(v75.lists.mode[static_cast<std::size_t>(row.mode)].text, "ASYNC");
    FillRowFromDecoder(row, v75.lists, Reported(v75.tables, "ASCII", "", "", ""));
    EXPECT_EQ(v75.lists.mode[static_cast<std::size_t>(row.mode)].text, "ASCII ");
}

}  // namespace
}  // namespace q7400
