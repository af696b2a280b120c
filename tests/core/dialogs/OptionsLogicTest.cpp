// The Options dialog's rules without widgets: loading from a record, the three-state cycles, the keyword
// frame, KeywordFilt's refusals, SaveKeywords' compaction, the printer choice, and OK's writes in order
// (recorded, and through the real settings store into its file).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dialogs/OptionsLogic.h"
#include "core/settings/Options.h"
#include "core/settings/Registry.h"
#include "support/TempStore.h"
#include "support/Files.h"

namespace q7400 {
namespace {

class RecordingHost final : public OptionsHost {
public:
    std::vector<std::string> events;
    std::string statusAnswer;      // what PrinterStatusText says
    bool statusFallsBack = false;  // and whether PrinterId fell back to 0
    KeywordSlots keywords{};

    void lookWordsChanged(bool on) override { events.push_back(on ? "LookWords on" : "LookWords off"); }
    void printerChosen(int id) override { events.push_back("printer " + std::to_string(id)); }
    std::string printerStatus(int port, int& printerId) override {
        events.push_back("status " + std::to_string(port));
        printerId = statusFallsBack ? 0 : port;
        return statusAnswer;
    }
    void keywordsChanged(const KeywordSlots& k) override {
        keywords = k;
        events.push_back("keywords");
    }
    void message(const std::string& text, const std::string& title, MsgIcon icon) override {
        events.push_back("box [" + title + "] " + text + (icon == MsgIcon::Exclamation ? " !" : ""));
    }
};

class RecordingStore final : public OptionsStore {
public:
    std::vector<std::string> writes;
    void writeNumber(const std::string& name, std::int32_t value) override {
        writes.push_back(name + "=" + std::to_string(value));
    }
    void writeText(const std::string& name, const std::string& value) override {
        writes.push_back(name + "=\"" + value + "\"");
    }
};

class OptionsLogicTest : public ::testing::Test {
protected:
    OptionsLogic& load() {
        logic = std::make_unique<OptionsLogic>(options, keywords, "Q7400 V7", host);
        logic->Load();
        return *logic;
    }
    const OptionsControls& c() const { return logic->controls(); }
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& e : host.events) {
            if (e.rfind("box", 0) == 0) {
                out.push_back(e);
            }
        }
        return out;
    }

    OptionRecord options;
    KeywordSlots keywords{};
    RecordingHost host;
    RecordingStore store;
    std::unique_ptr<OptionsLogic> logic;
};

TEST_F(OptionsLogicTest, LoadFillsTheControlsFromTheRecord) {
    options.TimeStamp = {true, false};
    options.AutoSynop = true;
    options.BellBeeps = true;
    options.WaitTime = 45;
    options.MesgBlocs = {2, 1};
    options.ApplNames = "Notepad";
    options.ConvertEOL = true;
    options.PromVers = 2;
    options.LookWords = false;
    keywords[0] = {"wind", 2};
    keywords[1] = {"GALE", 1};
    load();
    EXPECT_EQ(c().Timestamp, (std::array<int, 2>{1, 0}));
    EXPECT_EQ(c().AutoSynop, 1);
    EXPECT_EQ(c().BellBeeps, 1);
    EXPECT_EQ(c().MesgBeeps, 0);
    EXPECT_EQ(c().WaitTimO, 1);
    EXPECT_EQ(c().WaitTimV[c().WaitIndex], 45);
    EXPECT_EQ(c().MesgBlocs, (std::array<int, 2>{2, 1}));
    EXPECT_EQ(c().ApplNames, "Notepad");
    EXPECT_EQ(c().Device, 0);
    EXPECT_EQ(c().Version, 2);
    EXPECT_EQ(c().ConvertEOL, 1);
    EXPECT_EQ(c().Keys[0], "WIND");
    EXPECT_EQ(c().Mods[0], 2);
    EXPECT_EQ(c().Keys[1], "GALE");
    EXPECT_EQ(c().Mods[1], 1);
    EXPECT_EQ(c().Keys[2], "");
    EXPECT_TRUE(c().KeysEnabled);  // enabled at load whatever LookWords holds
    EXPECT_EQ(host.events, std::vector<std::string>{"printer 0"});

    options.WaitTime = 0;
    load();
    EXPECT_EQ(c().WaitTimO, 0);
    EXPECT_EQ(c().WaitTimV[c().WaitIndex], 30);
    EXPECT_EQ(c().WaitTimV, std::vector<std::int32_t>(kWaitTimes.begin(), kWaitTimes.end()));
}

TEST_F(OptionsLogicTest, StoredValuesOutsideTheControlsAreKeptOrShownAsTheyBehave) {
    options.WaitTime = 15;  // hand-edited, not in the list
    options.PrinterId = 7;
    options.PromVers = 9;
    options.MesgBlocs = {5, -1};
    keywords[0] = {"WIND", 4};
    keywords[1] = {"GALE", -2};
    load();
    EXPECT_EQ(c().WaitTimV, (std::vector<std::int32_t>{1, 5, 10, 15, 20, 25, 30, 45, 60, 120}));
    EXPECT_EQ(c().WaitTimV[c().WaitIndex], 15);
    EXPECT_EQ(c().Device, -1);
    EXPECT_EQ(c().Version, -1);
    EXPECT_EQ(c().MesgBlocs, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(c().Mods[0], 1);
    EXPECT_EQ(c().Mods[1], 1);
    EXPECT_TRUE(host.events.empty());  // no printer choice ran for an unknown port
    const OptionRecord edited = logic->Ok(store);
    EXPECT_EQ(edited.WaitTime, 15);
    EXPECT_EQ(edited.PrinterId, 7);
    EXPECT_EQ(edited.PromVers, 9);
    EXPECT_NE(std::find(store.writes.begin(), store.writes.end(), "WaitTime=15"), store.writes.end());
    EXPECT_NE(std::find(store.writes.begin(), store.writes.end(), "PrinterId=7"), store.writes.end());
}

TEST_F(OptionsLogicTest, ThreeStateBoxesCycleOnlyOnceLoaded) {
    logic = std::make_unique<OptionsLogic>(options, keywords, "Q7400", host);
    logic->ClickTriState(OptionsLogic::TriState::Mods, 0);
    logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
    EXPECT_EQ(c().Mods[0], 0);
    EXPECT_EQ(c().MesgBlocs[0], 0);
    logic->Load();

    std::vector<std::string> captions;
    for (int i = 0; i < 3; ++i) {
        logic->ClickTriState(OptionsLogic::TriState::Mods, 3);
        captions.push_back(std::string(ModCaption(c().Mods[3])) + " " + ModToolTip(c().Mods[3]));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"S Word start", "W Full word", "P Pattern"}));

    std::vector<std::string> tips;
    for (int i = 0; i < 3; ++i) {
        logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
        tips.push_back(SeparatorTip(c().MesgBlocs[0]));
    }
    EXPECT_EQ(tips, (std::vector<std::string>{"Separate ZCZC/NNNN messages, ZCZC must start a line",
                                              "Separate ZCZC/NNNN messages, ZCZC can be anywhere",
                                              "Do not separate ZCZC/NNNN messages"}));

    // The log's box only toggles, and leaves the grey state it was loaded with.
    options.MesgBlocs = {0, 2};
    load();
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
        logic->ClickTriState(OptionsLogic::TriState::MesgBlocs1);
        states.push_back(c().MesgBlocs[1]);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0}));
}

TEST_F(OptionsLogicTest, KeywordsFrameTogglesLookWordsAtOnceAndCancelKeepsIt) {
    load();
    logic->ClickKeywordsFrame();
    EXPECT_FALSE(c().LookWords);
    EXPECT_FALSE(c().KeysEnabled);
    EXPECT_STREQ(KeywordsCaption(c().LookWords), "&Keywords (disabled)");
    logic->ClickKeywordsFrame();
    logic->ClickKeywordsFrame();
    EXPECT_EQ(host.events, (std::vector<std::string>{"printer 0", "LookWords off", "LookWords on", "LookWords off"}));
    // Cancel is the dialog closing without Ok: nothing was written.
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(OptionsLogicTest, KeywordFiltRefusesLeadingPartsOfTheMessageMarkers) {
    struct Case {
        const char* typed;
        const char* marker;  // nullptr: accepted
    };
    const Case cases[] = {{"Z", "ZCZC"},      {"ZC", "ZCZC"},     {"ZCZ", "ZCZC"},  {"ZCZC", "ZCZC"},
                          {"N", "NNNN"},      {"NN", "NNNN"},     {"NNN", "NNNN"},  {"NNNN", "NNNN"},
                          {"zc", "ZCZC"},     {"nnn", "NNNN"},    {"CZC", nullptr}, {"ZCZCA", nullptr},
                          {"NNNNN", nullptr}, {"XZCZC", nullptr}, {"gale", nullptr}};
    for (const Case& k : cases) {
        for (bool viaOk : {false, true}) {
            host.events.clear();
            load();
            logic->EditKeyword(4, k.typed);
            if (viaOk) {
                // OK pressed while the box still has the focus.
                logic->Ok(store);
            } else {
                logic->KeywordFocusLost(4);
            }
            SCOPED_TRACE(std::string(k.typed) + (viaOk ? " by OK" : " on leaving the box"));
            if (k.marker != nullptr) {
                EXPECT_EQ(c().Keys[4], "");
                EXPECT_EQ(boxes(), std::vector<std::string>{"box [Q7400 V7] Part of the basic keyword \"" +
                                                            std::string(k.marker) + "\""});
                EXPECT_EQ(host.keywords[0].text, "");
            } else {
                EXPECT_EQ(c().Keys[4], UpperCase(k.typed));
                EXPECT_TRUE(boxes().empty());
                EXPECT_EQ(host.keywords[0].text, UpperCase(k.typed));
            }
        }
    }
}

TEST_F(OptionsLogicTest, EachRefusedBoxHasItsOwnMessageAndItsModeReset) {
    load();
    logic->EditKeyword(0, "N");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 0);
    logic->EditKeyword(1, "ZC");
    logic->EditKeyword(2, "WIND");
    logic->KeywordFilt();
    EXPECT_EQ(boxes(), (std::vector<std::string>{"box [Q7400 V7] Part of the basic keyword \"ZCZC\"",
                                                 "box [Q7400 V7] Part of the basic keyword \"NNNN\""}));
    EXPECT_EQ(c().Mods[0], 0);
    EXPECT_EQ(c().Keys[2], "WIND");
}

TEST_F(OptionsLogicTest, LeavingAKeywordBoxPutsTheEntriesInUseAtOnce) {
    keywords[0] = {"GALE", 0};
    load();
    logic->EditKeyword(2, "storm");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->KeywordFocusLost(2);
    EXPECT_EQ(c().Keys[2], "STORM");
    EXPECT_EQ(host.keywords[0], (KeywordSlot{"GALE", 0}));
    EXPECT_EQ(host.keywords[1], (KeywordSlot{"STORM", 1}));
    EXPECT_EQ(host.keywords[2], KeywordSlot{});
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(OptionsLogicTest, OkWritesEveryValueInOrderThenTheCompactedKeywords) {
    options.PrinterId = 2;
    options.PromVers = 1;
    load();
    using Check = OptionsLogic::Check;
    logic->SetCheck(Check::Timestamp0, true);
    logic->SetCheck(Check::AutoLogst, true);
    logic->SetCheck(Check::AutoCwLin, true);
    logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
    logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
    logic->SetApplNames("Notepad");
    logic->SetCheck(Check::WaitTimO, false);
    logic->ChooseWaitEntry(6);  // 45, not stored while the box is clear
    logic->EditKeyword(0, "wind");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 0);
    logic->EditKeyword(2, "GALE");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    const OptionRecord edited = logic->Ok(store);

    std::vector<std::string> expected{"SMesgBlocs=2", "STimeStamp=1", "FMesgBlocs=0", "FTimeStamp=0",
                                      "AutoLogst=1",  "MesgBeeps=0",  "BellBeeps=0",  "ApplNames=\"Notepad\"",
                                      "AutoSynop=0",  "ConvertEOL=0", "WaitTime=0",   "AutoCwLin=1",
                                      "PrinterId=2",  "PromVers=1"};
    for (int k = 0; k < 10; ++k) {
        expected.push_back("Keyword" + std::to_string(k) + "=\"\"");
        expected.push_back("Keymode" + std::to_string(k) + "=0");
    }
    for (const char* w : {"Keyword0=\"WIND\"", "Keymode0=1", "Keyword1=\"GALE\"", "Keymode1=2"}) {
        expected.push_back(w);
    }
    EXPECT_EQ(store.writes, expected);
    EXPECT_TRUE(edited.TimeStamp[0]);
    EXPECT_EQ(edited.WaitTime, 0);
    EXPECT_EQ(edited.MesgBlocs[0], 2);
    EXPECT_EQ(edited.ApplNames, "Notepad");
    EXPECT_EQ(host.keywords[1], (KeywordSlot{"GALE", 2}));

    store.writes.clear();
    load();
    logic->ChooseWaitEntry(6);
    logic->Ok(store);
    EXPECT_EQ(store.writes[10], "WaitTime=45");
}

TEST_F(OptionsLogicTest, OkThroughTheSettingsStoreAndTheNextOpening) {
    test::TempStore temp;
    load();
    logic->EditKeyword(0, "WIND");
    logic->EditKeyword(2, "GALE");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->SetCheck(OptionsLogic::Check::Timestamp1, true);
    RegistryOptionsStore real;
    logic->Ok(real);

    EXPECT_EQ(ReadRegValue(kAppKey, "", "FTimeStamp", std::int32_t{-5}), 1);
    EXPECT_EQ(ReadRegValue(kAppKey, "", "Keyword0", ""), "WIND");
    EXPECT_EQ(ReadRegValue(kAppKey, "", "Keyword1", ""), "GALE");
    EXPECT_EQ(ReadRegValue(kAppKey, "", "Keymode1", std::int32_t{-5}), 1);
    // The pairs after the list are stored empty (an empty string reads back as missing).
    const std::string file = test::ReadFile(temp.storeFile());
    for (const char* line : {"\"Keyword2\"=\"\"", "\"Keymode2\"=dword:00000000", "\"Keyword9\"=\"\""}) {
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    }

    // The next opening, from what the store holds.
    OptionRecord reloaded;
    LoadOptions(reloaded);
    EXPECT_TRUE(reloaded.TimeStamp[1]);
    KeywordSlots stored{};
    for (int k = 0; k < 10; ++k) {
        stored[static_cast<std::size_t>(k)] = {ReadRegValue(kAppKey, "", KeywordValueName(k), ""),
                                               ReadRegValue(kAppKey, "", KeymodeValueName(k), std::int32_t{0})};
    }
    OptionsLogic next(reloaded, stored, "Q7400", host);
    next.Load();
    EXPECT_EQ(next.controls().Keys[0], "WIND");
    EXPECT_EQ(next.controls().Keys[1], "GALE");
    EXPECT_EQ(next.controls().Mods[1], 1);
    EXPECT_EQ(next.controls().Keys[2], "");
}

TEST_F(OptionsLogicTest, PrinterChoiceChecksThePortAndShowsWhatOkStores) {
    options.PrinterId = 1;
    host.statusAnswer = "Printer is OFFLINE";
    load();
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"printer 1", "status 1", "box [LPT1 Printer Error] Printer is OFFLINE !"}));
    EXPECT_EQ(c().Device, 1);  // the choice stays

    host.events.clear();
    host.statusAnswer = "LPT2 (/dev/lp1): No such file or directory\r\nCannot get printer status";
    host.statusFallsBack = true;
    logic->ChooseDevice(2);
    EXPECT_EQ(host.events.size(), 3u);
    EXPECT_EQ(c().Device, 0);  // fell back to None, as shown
    EXPECT_EQ(logic->Ok(store).PrinterId, 0);
    EXPECT_NE(std::find(store.writes.begin(), store.writes.end(), "PrinterId=0"), store.writes.end());

    host.events.clear();
    logic->ChooseDevice(0);
    EXPECT_EQ(host.events, std::vector<std::string>{"printer 0"});  // None asks nothing
}

}  // namespace
}  // namespace q7400
