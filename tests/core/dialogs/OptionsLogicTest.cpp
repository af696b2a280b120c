// The Options dialog's rules without widgets: loading from a record, the three-state cycles, the keyword
// frame, KeywordFilt's refusals, SaveKeywords' compaction, the printer choice, and the record OK gives, which
// the next opening loads again through the real settings store.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dialogs/OptionsLogic.h"
#include "core/settings/Options.h"
#include "support/TempStore.h"

namespace q7400 {
namespace {

// Turns every host callback into one text event, so a test compares the whole sequence of
// callbacks with a single vector. printerStatus hands back printerId as 0 when statusFallsBack is
// set, and otherwise as the port asked; for example, port 2 gives 2, or 0 with the fallback.
class RecordingHost final : public OptionsHost {
public:
    std::vector<std::string> events;
    std::string statusAnswer;      // what PrinterStatusText says
    bool statusFallsBack = false;  // and whether PrinterId fell back to 0
    // Value-initialised, so a test that reads keywords[0].text before any keywordsChanged call
    // sees an empty text rather than stale slots.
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
    // Only an Exclamation icon adds " !", so the icon is checked through the same string as the
    // title and the text.
    void message(const std::string& text, const std::string& title, MsgIcon icon) override {
        events.push_back("box [" + title + "] " + text + (icon == MsgIcon::Exclamation ? " !" : ""));
    }
};

class OptionsLogicTest : public ::testing::Test {
protected:
    // Builds a fresh logic from the current record each time, so a test can change options and
    // load again. The host is kept across loads, so its events pile up unless cleared. The title
    // given here is the one the refusal boxes carry.
    OptionsLogic& load() {
        logic = std::make_unique<OptionsLogic>(options, "Q7400 V7", host);
        logic->Load();
        return *logic;
    }
    const OptionsControls& c() const { return logic->controls(); }
    // rfind with position 0 tests the prefix only, so printer and LookWords events are dropped and
    // just the message boxes remain.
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
    RecordingHost host;
    std::unique_ptr<OptionsLogic> logic;
};

// Typed keywords come back upper-cased. A WaitTime of 45 ticks WaitTimO and selects the entry
// holding 45. The only event is the printer choice made for the record's PrinterId.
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
    options.Keywords[0] = {"wind", 2};
    options.Keywords[1] = {"GALE", 1};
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

    // A WaitTime of 0 clears the box and selects 30, and no entry is added, so the list equals
    // kWaitTimes exactly.
    options.WaitTime = 0;
    load();
    EXPECT_EQ(c().WaitTimO, 0);
    EXPECT_EQ(c().WaitTimV[c().WaitIndex], 30);
    EXPECT_EQ(c().WaitTimV, std::vector<std::int32_t>(kWaitTimes.begin(), kWaitTimes.end()));
}

// A hand-edited WaitTime of 15 is put into the list in order, between 10 and 20, and selected. An
// unknown port or PROM version shows as -1, yet Ok gives both back unchanged. Out-of-range blocs
// and modes show as 1.
TEST_F(OptionsLogicTest, StoredValuesOutsideTheControlsAreKeptOrShownAsTheyBehave) {
    options.WaitTime = 15;  // hand-edited, not in the list
    options.PrinterId = 7;
    options.PromVers = 9;
    options.MesgBlocs = {5, -1};
    options.Keywords[0] = {"WIND", 4};
    options.Keywords[1] = {"GALE", -2};
    load();
    EXPECT_EQ(c().WaitTimV, (std::vector<std::int32_t>{1, 5, 10, 15, 20, 25, 30, 45, 60, 120}));
    EXPECT_EQ(c().WaitTimV[c().WaitIndex], 15);
    EXPECT_EQ(c().Device, -1);
    EXPECT_EQ(c().Version, -1);
    EXPECT_EQ(c().MesgBlocs, (std::array<int, 2>{1, 1}));
    EXPECT_EQ(c().Mods[0], 1);
    EXPECT_EQ(c().Mods[1], 1);
    EXPECT_TRUE(host.events.empty());  // no printer choice ran for an unknown port
    const OptionRecord edited = logic->Ok();
    EXPECT_EQ(edited.WaitTime, 15);
    EXPECT_EQ(edited.PrinterId, 7);
    EXPECT_EQ(edited.PromVers, 9);
}

// Clicks made before Load change nothing, so both states stay 0. After Load, three clicks step the
// captions and tooltips through their three states in the order listed.
TEST_F(OptionsLogicTest, ThreeStateBoxesCycleOnlyOnceLoaded) {
    logic = std::make_unique<OptionsLogic>(options, "Q7400", host);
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
    // The log's box is loaded grey (2). Clicking it alternates 0, 1, 0 and never returns to 2.
    load();
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
        logic->ClickTriState(OptionsLogic::TriState::MesgBlocs1);
        states.push_back(c().MesgBlocs[1]);
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 0}));
}

// Each frame click flips LookWords and KeysEnabled at once and reports the flip to the host.
// Cancel has nothing to undo because Ok is never called.
TEST_F(OptionsLogicTest, KeywordsFrameTogglesLookWordsAtOnceAndCancelKeepsIt) {
    load();
    logic->ClickKeywordsFrame();
    EXPECT_FALSE(c().LookWords);
    EXPECT_FALSE(c().KeysEnabled);
    EXPECT_STREQ(KeywordsCaption(c().LookWords), "&Keywords (disabled)");
    logic->ClickKeywordsFrame();
    logic->ClickKeywordsFrame();
    EXPECT_EQ(host.events, (std::vector<std::string>{"printer 0", "LookWords off", "LookWords on", "LookWords off"}));
}

// Every leading part of ZCZC or NNNN, in either case, is refused whether the box loses focus or OK
// is pressed. Text longer than a marker, or not its prefix, is accepted.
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
            // Clearing the events and loading again for each case makes boxes() see only this
            // case's message.
            host.events.clear();
            load();
            logic->EditKeyword(4, k.typed);
            if (viaOk) {
                // OK pressed while the box still has the focus.
                logic->Ok();
            } else {
                logic->KeywordFocusLost(4);
            }
            SCOPED_TRACE(std::string(k.typed) + (viaOk ? " by OK" : " on leaving the box"));
            // A refused box is emptied and gives one message titled with the dialog's name. Slot 0
            // stays empty because nothing is passed on. Accepted text typed in box 4 lands in slot
            // 0 after compaction.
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

// The messages come ZCZC first, then NNNN, even though the NNNN text sits in box 0, so their order
// follows the marker and not the box. The clicked mode of box 0 goes back to 0, and box 2 is left
// as typed.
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

// Losing focus hands the compacted slots over at once. The stored GALE stays in slot 0, STORM from
// box 2 moves up to slot 1 with the mode of one click (1), and slot 2 is empty.
TEST_F(OptionsLogicTest, LeavingAKeywordBoxPutsTheEntriesInUseAtOnce) {
    options.Keywords[0] = {"GALE", 0};
    load();
    logic->EditKeyword(2, "storm");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->KeywordFocusLost(2);
    EXPECT_EQ(c().Keys[2], "STORM");
    EXPECT_EQ(host.keywords[0], (KeywordSlot{"GALE", 0}));
    EXPECT_EQ(host.keywords[1], (KeywordSlot{"STORM", 1}));
    EXPECT_EQ(host.keywords[2], KeywordSlot{});
}

// The expected record starts as a copy of the options, so PrinterId 2 and PromVers 1 must pass
// through unchanged. Clearing WaitTimO gives WaitTime 0 even with entry 6 chosen. Box 0 (WIND, one
// click, mode 1) and box 2 (GALE, two clicks, mode 2) compact into slots 0 and 1. The frame click
// turns the loaded false LookWords into true.
TEST_F(OptionsLogicTest, OkGivesTheControlsAsTheRecordWithTheCompactedKeywords) {
    options.PrinterId = 2;
    options.PromVers = 1;
    options.LookWords = false;
    load();
    using Check = OptionsLogic::Check;
    logic->SetCheck(Check::Timestamp0, true);
    logic->SetCheck(Check::AutoLogst, true);
    logic->SetCheck(Check::AutoCwLin, true);
    logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
    logic->ClickTriState(OptionsLogic::TriState::MesgBlocs0);
    logic->SetApplNames("Notepad");
    logic->SetCheck(Check::WaitTimO, false);
    logic->ChooseWaitEntry(6);  // 45, not taken while the box is clear
    logic->EditKeyword(0, "wind");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 0);
    logic->EditKeyword(2, "GALE");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->ClickKeywordsFrame();
    logic->SetViewLines(5000);
    const OptionRecord edited = logic->Ok();

    OptionRecord expected = options;
    expected.ViewLines = 5000;
    expected.TimeStamp = {true, false};
    expected.AutoLogst = true;
    expected.AutoCwLin = true;
    expected.MesgBlocs = {2, 0};
    expected.ApplNames = "Notepad";
    expected.WaitTime = 0;
    expected.LookWords = true;
    expected.Keywords = {};
    expected.Keywords[0] = {"WIND", 1};
    expected.Keywords[1] = {"GALE", 2};
    EXPECT_EQ(edited, expected);
    EXPECT_EQ(host.keywords[1], (KeywordSlot{"GALE", 2}));

    // With the wait box as loaded from the untouched record, choosing entry 6 is taken, giving 45.
    load();
    logic->ChooseWaitEntry(6);
    EXPECT_EQ(logic->Ok().WaitTime, 45);
    // The view's lines are held to their range.
    for (const auto& [typed, taken] : {std::pair{0, kMinViewLines}, std::pair{1000000, kMaxViewLines}}) {
        // Typed line counts are clamped, so 0 becomes kMinViewLines and 1000000 becomes
        // kMaxViewLines.
        logic->SetViewLines(typed);
        EXPECT_EQ(logic->Ok().ViewLines, taken) << typed;
    }
}

// The round trip runs through SaveOptions and LoadOptions on a real store file. WIND in box 0 and
// GALE in box 2, with mode 1, reopen compacted into boxes 0 and 1, and box 2 is empty.
TEST_F(OptionsLogicTest, OkThroughTheSettingsStoreAndTheNextOpening) {
    test::TempStore temp;
    const SettingsStore store(temp.dir() / "settings");
    load();
    logic->EditKeyword(0, "WIND");
    logic->EditKeyword(2, "GALE");
    logic->ClickTriState(OptionsLogic::TriState::Mods, 2);
    logic->SetCheck(OptionsLogic::Check::Timestamp1, true);
    SaveOptions(logic->Ok(), store);

    // The next opening, from what the store holds.
    OptionsLogic next(LoadOptions(store), "Q7400", host);
    next.Load();
    EXPECT_EQ(next.controls().Timestamp[1], 1);
    EXPECT_EQ(next.controls().Keys[0], "WIND");
    EXPECT_EQ(next.controls().Keys[1], "GALE");
    EXPECT_EQ(next.controls().Mods[1], 1);
    EXPECT_EQ(next.controls().Keys[2], "");
}

// Loading port 1 reports the choice, then asks that port's status; a non-empty answer is shown in
// an exclamation box titled after the port, and the choice stays. For port 2, the three events are
// the choice, the status and the box. The fallback sets Device to 0, and Ok stores 0. Choosing
// None reports only the choice and asks for no status.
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
    EXPECT_EQ(logic->Ok().PrinterId, 0);

    host.events.clear();
    logic->ChooseDevice(0);
    EXPECT_EQ(host.events, std::vector<std::string>{"printer 0"});  // None asks nothing
}

}  // namespace
}  // namespace q7400
