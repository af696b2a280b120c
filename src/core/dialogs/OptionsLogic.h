// The "Options" dialog's rules, without widgets: the state of every control, how it is filled
// from the options and the keyword list, how the three-state boxes cycle, the keyword checks (KeywordFilt),
// the keyword list's compaction (SaveKeywords) and OK's steps, which give the edited option record (the caller
// stores and applies it). The widget shows the controls' states and reports the user's actions here; what takes
// effect at once (keyword highlighting on or off, the printer port, the keyword entries) goes to the host as it
// happens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/Keywords.h"
#include "core/model/OptionRecord.h"
#include "core/ports/Shell.h"

namespace q7400 {

inline constexpr std::size_t kApplNamesMax = 28;
inline constexpr std::size_t kKeywordMax = 14;
// The entries of the no-signal time list WaitTimV.
inline constexpr std::array<std::int32_t, 9> kWaitTimes{1, 5, 10, 20, 25, 30, 45, 60, 120};

// Captions and tooltips that follow a state.
const char* ModCaption(int state);     // "P", "S", "W"
const char* ModToolTip(int state);     // "Pattern", "Word start", "Full word"
const char* SeparatorTip(int state);   // the three "... ZCZC/NNNN messages ..." texts
const char* KeywordsCaption(bool on);  // "&Keywords (enabled)" / "&Keywords (disabled)"
// Upper case of an 8-bit (ISO 8859-1) text.
std::string UpperCase(std::string_view text);

// What takes effect while the dialog is open.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    virtual void lookWordsChanged(bool on) = 0;
    // The printer port chosen (0 none, 1 LPT1, 2 LPT2); PrinterId takes it at once.
    virtual void printerChosen(int id) = 0;
    // PrinterStatusText for port 1 or 2; printerId is PrinterId after the call (0 when it fell back).
    virtual std::string printerStatus(int port, int& printerId) = 0;
    // The keyword entries in use now (compacted).
    virtual void keywordsChanged(const KeywordSlots& keywords) = 0;
    virtual void message(const std::string& text, const std::string& title, MsgIcon icon) = 0;
    // Where LPT1 or LPT2 leads now (its link in the ports folder, or its default device); "" when unknown.
    virtual std::string printerTarget(int /*port*/) { return {}; }
};

// The controls' states. Check boxes hold 0 clear, 1 ticked, 2 grey.
struct OptionsControls {
    std::array<int, 2> Timestamp{};  // [0] Screen, [1] Log
    int AutoSynop = 0;
    int MesgBeeps = 0;
    int BellBeeps = 0;
    int AutoLogst = 0;
    int WaitTimO = 0;
    std::vector<std::int32_t> WaitTimV;  // the list's entries
    std::size_t WaitIndex = 0;           // the entry shown
    std::array<int, 2> MesgBlocs{};
    std::string ApplNames;
    std::string LogFolder;
    int Device = -1;                            // selected printer button (0 None, 1 LPT1, 2 LPT2); -1 none selected
    std::array<std::string, 2> PrinterTargets;  // where LPT1 and LPT2 lead now
    std::array<std::string, 2> PrinterMapTo;    // where they are to lead once OK is pressed (the edits)
    std::array<bool, 2> PrinterMissing{};       // their device is not there
    int Version = -1;                           // selected version button (0 V5, 1 V7, 2 V7.5); -1 none selected
    int ConvertEOL = 0;
    int AutoCwLin = 0;
    std::array<std::string, 10> Keys;
    std::array<int, 10> Mods{};
    bool KeysEnabled = true;
    bool LookWords = true;                       // the keyword frame's caption follows it
    std::int32_t ViewLines = kDefaultViewLines;  // the lines the view keeps
};

class OptionsLogic {
public:
    // The boxes a click cycles.
    enum class TriState { MesgBlocs0, MesgBlocs1, Mods };
    // The two-state boxes.
    enum class Check {
        Timestamp0,
        Timestamp1,
        AutoSynop,
        MesgBeeps,
        BellBeeps,
        AutoLogst,
        WaitTimO,
        ConvertEOL,
        AutoCwLin
    };

    OptionsLogic(const OptionRecord& options, std::string title, OptionsHost& host);

    // Dialog load: fills the controls (the printer choice runs as a click does), then marks the dialog loaded.
    void Load();
    bool loaded() const { return loaded_; }
    const OptionsControls& controls() const { return c_; }

    // A click on a three-state box (index: the Mods box; ignored for the others). Before loading, nothing.
    void ClickTriState(TriState box, int index = 0);
    void SetCheck(Check box, bool ticked);
    // The keyword frame was clicked: LookWords flips at once, the keyword boxes follow.
    void ClickKeywordsFrame();
    // The user stepped the no-signal list to entry index.
    void ChooseWaitEntry(std::size_t index);
    void SetApplNames(std::string_view text);
    void SetLogFolder(std::string_view text);
    // Text typed into "Map LPTn to:" (port 1 or 2); it takes effect on OK.
    void SetPrinterMapping(int port, std::string_view path);
    // The edited mappings (port, path), for the caller to write once OK is pressed.
    std::vector<std::pair<int, std::string>> PrinterMappings() const;
    // The printer-port choice (click on Device(i), and at load).
    void ChooseDevice(int i);
    void ChooseVersion(int i);
    // The lines the view keeps, held to their range.
    void SetViewLines(std::int32_t lines);
    // Text typed into keyword box i (at most 14 characters are kept).
    void EditKeyword(int i, std::string_view text);
    // Keyword box i lost the focus: upper case, KeywordFilt, SaveKeywords(false).
    void KeywordFocusLost(int i);

    // Clears every keyword box that is a leading part of "ZCZC" or "NNNN" and says so.
    void KeywordFilt();
    // The compacted keyword list of the boxes: the non-empty ones in upper case from the first slot on.
    KeywordSlots SaveKeywords() const;

    // OK: the checks, then the options and the keywords from the controls. Returns the edited record.
    OptionRecord Ok();

private:
    static int TriStateOf(int value);

    OptionRecord opt_;
    std::string title_;
    OptionsHost& host_;
    OptionsControls c_;
    bool loaded_ = false;
};

}  // namespace q7400
