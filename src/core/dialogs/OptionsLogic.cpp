/*
 * Holds the Options dialog's state without widgets: a working copy of the option record and a set
 * of control values. Load fills the controls from the copy, the Click, Set, Choose and Edit calls
 * change the controls, and Ok copies them back into the record and returns it. Choosing a printer
 * device and toggling the keywords frame write the copy and call the host at once, and losing a
 * keyword box's focus sends the host the current keywords, so the host sees these before OK.
 * Upper-casing and the ZCZC/NNNN filter run at focus loss and again at Ok.
 */
#include "core/dialogs/OptionsLogic.h"

#include <sys/stat.h>

#include <algorithm>

namespace q7400 {

const char* ModCaption(int state) {
    // Only 1 and 2 have captions of their own; every other state, 0 included, reads as the pattern
    // mode.
    return state == 1 ? "S" : state == 2 ? "W" : "P";
}

const char* ModToolTip(int state) {
    return state == 1 ? "Word start" : state == 2 ? "Full word" : "Pattern";
}

const char* SeparatorTip(int state) {
    return state == 1   ? "Separate ZCZC/NNNN messages, ZCZC must start a line"
           : state == 2 ? "Separate ZCZC/NNNN messages, ZCZC can be anywhere"
                        : "Do not separate ZCZC/NNNN messages";
}

const char* KeywordsCaption(bool on) {
    return on ? "&Keywords (enabled)" : "&Keywords (disabled)";
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // ASCII a-z, and the ISO 8859-1 small letters but for the division sign and y with diaeresis.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            ch = static_cast<char>(c - 0x20);
        }
    }
    return out;
}

OptionsLogic::OptionsLogic(const OptionRecord& options, std::string title, OptionsHost& host)
    : opt_(options), title_(std::move(title)), host_(host) {}

// A stored separator or keyword mode as a box state. Values the boxes cannot show count as the state that
// behaves the same: only 0 and 2 are told apart from every other value.
int OptionsLogic::TriStateOf(int value) {
    return value == 0 ? 0 : value == 2 ? 2 : 1;
}

void OptionsLogic::Load() {
    // loaded_ stays false until the end, so ClickTriState calls made while the controls are filled
    // are ignored.
    loaded_ = false;
    c_ = OptionsControls{};
    c_.Timestamp = {opt_.TimeStamp[0] ? 1 : 0, opt_.TimeStamp[1] ? 1 : 0};
    c_.AutoSynop = opt_.AutoSynop ? 1 : 0;
    c_.MesgBeeps = opt_.MesgBeeps ? 1 : 0;
    c_.BellBeeps = opt_.BellBeeps ? 1 : 0;
    c_.AutoLogst = opt_.AutoLogst ? 1 : 0;
    // A stored time that is not one of the list's is kept: it joins the list in its place.
    c_.WaitTimV.assign(kWaitTimes.begin(), kWaitTimes.end());
    // upper_bound keeps the list ascending: a stored 45 between list values 30 and 60 lands
    // between them. 0 is what Ok stores with the box unticked, so it is never inserted.
    if (opt_.WaitTime != 0 && std::find(c_.WaitTimV.begin(), c_.WaitTimV.end(), opt_.WaitTime) == c_.WaitTimV.end()) {
        c_.WaitTimV.insert(std::upper_bound(c_.WaitTimV.begin(), c_.WaitTimV.end(), opt_.WaitTime), opt_.WaitTime);
    }
    const std::int32_t shown = opt_.WaitTime != 0 ? opt_.WaitTime : 30;
    c_.WaitTimO = opt_.WaitTime != 0 ? 1 : 0;
    // If the shown time is missing from the list, WaitIndex is the list size, and Ok stores 0
    // whatever WaitTimO holds.
    c_.WaitIndex =
        static_cast<std::size_t>(std::find(c_.WaitTimV.begin(), c_.WaitTimV.end(), shown) - c_.WaitTimV.begin());
    c_.MesgBlocs = {TriStateOf(opt_.MesgBlocs[0]), TriStateOf(opt_.MesgBlocs[1])};
    c_.ApplNames = opt_.ApplNames.substr(0, kApplNamesMax);
    c_.LogFolder = opt_.LogFolder;
    for (int n = 1; n <= 2; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        c_.PrinterTargets[i] = host_.printerTarget(n);
        c_.PrinterMapTo[i] = c_.PrinterTargets[i];
        // A device under /dev that is not there; a print file that does not exist yet is made when printing.
        struct stat st {};
        c_.PrinterMissing[i] =
            c_.PrinterTargets[i].rfind("/dev/", 0) == 0 && ::stat(c_.PrinterTargets[i].c_str(), &st) != 0;
    }
    if (opt_.PrinterId >= 0 && opt_.PrinterId <= 2) {
        // ChooseDevice here already calls the host and may show a printer error while the dialog
        // loads.
        ChooseDevice(opt_.PrinterId);
    }
    c_.ConvertEOL = opt_.ConvertEOL ? 1 : 0;
    c_.AutoCwLin = opt_.AutoCwLin ? 1 : 0;
    // -1 leaves no version selected, and Ok then keeps PromVers as stored.
    c_.Version = opt_.PromVers >= 0 && opt_.PromVers <= 2 ? opt_.PromVers : -1;
    for (std::size_t i = 0; i < c_.Keys.size(); ++i) {
        // Stored keywords are shown in upper case and cut to kKeywordMax.
        c_.Keys[i] = UpperCase(opt_.Keywords[i].text).substr(0, kKeywordMax);
        c_.Mods[i] = TriStateOf(opt_.Keywords[i].mode);
    }
    c_.LookWords = opt_.LookWords;
    c_.KeysEnabled = true;  // enabled at load whatever LookWords holds
    c_.ViewLines = ClampViewLines(opt_.ViewLines);
    loaded_ = true;
}

void OptionsLogic::ClickTriState(TriState box, int index) {
    if (!loaded_) {
        return;
    }
    switch (box) {
        case TriState::MesgBlocs0:
            // The first separator box cycles 0, 1, 2, 0; the second only toggles, so a 2 there
            // becomes 0.
            c_.MesgBlocs[0] = (c_.MesgBlocs[0] + 1) % 3;
            break;
        case TriState::MesgBlocs1:
            c_.MesgBlocs[1] = c_.MesgBlocs[1] == 0 ? 1 : 0;
            break;
        case TriState::Mods:
            if (index >= 0 && index < static_cast<int>(c_.Mods.size())) {
                int& m = c_.Mods[static_cast<std::size_t>(index)];
                // Keyword modes cycle like the first separator box; an index outside the boxes is
                // ignored.
                m = (m + 1) % 3;
            }
            break;
    }
}

void OptionsLogic::SetCheck(Check box, bool ticked) {
    // A ticked box is kept as 1 and an unticked one as 0; Ok turns every nonzero value into true.
    const int v = ticked ? 1 : 0;
    switch (box) {
        case Check::Timestamp0:
            c_.Timestamp[0] = v;
            break;
        case Check::Timestamp1:
            c_.Timestamp[1] = v;
            break;
        case Check::AutoSynop:
            c_.AutoSynop = v;
            break;
        case Check::MesgBeeps:
            c_.MesgBeeps = v;
            break;
        case Check::BellBeeps:
            c_.BellBeeps = v;
            break;
        case Check::AutoLogst:
            c_.AutoLogst = v;
            break;
        case Check::WaitTimO:
            c_.WaitTimO = v;
            break;
        case Check::ConvertEOL:
            c_.ConvertEOL = v;
            break;
        case Check::AutoCwLin:
            c_.AutoCwLin = v;
            break;
    }
}

void OptionsLogic::ClickKeywordsFrame() {
    // Unlike the boxes, this writes the working record and tells the host at once, without waiting
    // for OK; KeysEnabled follows the new state.
    opt_.LookWords = !opt_.LookWords;
    c_.LookWords = opt_.LookWords;
    c_.KeysEnabled = opt_.LookWords;
    host_.lookWordsChanged(opt_.LookWords);
}

void OptionsLogic::ChooseWaitEntry(std::size_t index) {
    if (index < c_.WaitTimV.size()) {
        c_.WaitIndex = index;
    }
}

void OptionsLogic::SetPrinterMapping(int port, std::string_view path) {
    if (port == 1 || port == 2) {
        c_.PrinterMapTo[static_cast<std::size_t>(port - 1)] = std::string(path);
    }
}

std::vector<std::pair<int, std::string>> OptionsLogic::PrinterMappings() const {
    std::vector<std::pair<int, std::string>> out;
    for (int n = 1; n <= 2; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // Only ports whose mapping differs from the target read at Load are returned: editing port
        // 2 alone gives the one pair (2, path).
        if (c_.PrinterMapTo[i] != c_.PrinterTargets[i]) {
            out.emplace_back(n, c_.PrinterMapTo[i]);
        }
    }
    return out;
}

void OptionsLogic::SetLogFolder(std::string_view text) {
    c_.LogFolder = std::string(text);
}

void OptionsLogic::SetApplNames(std::string_view text) {
    // Cut to kApplNamesMax as at Load; the log folder is taken as typed.
    c_.ApplNames = std::string(text.substr(0, kApplNamesMax));
}

void OptionsLogic::ChooseDevice(int i) {
    if (i < 0 || i > 2) {
        return;
    }
    c_.Device = i;
    // The choice goes into the working record and to the host before any status check.
    opt_.PrinterId = i;
    host_.printerChosen(i);
    // A port whose mapping is being changed is checked once OK has written its link, not against the old one.
    if ((i == 1 || i == 2) &&
        c_.PrinterMapTo[static_cast<std::size_t>(i - 1)] == c_.PrinterTargets[static_cast<std::size_t>(i - 1)]) {
        // after starts as the chosen port; printerStatus may rewrite it, and only 0 is acted on.
        int after = i;
        const std::string text = host_.printerStatus(i, after);
        if (!text.empty()) {
            host_.message(text, "LPT" + std::to_string(i) + " Printer Error", MsgIcon::Exclamation);
        }
        if (after == 0) {
            // The status could not be read and PrinterId fell back to none: show what OK will store.
            c_.Device = 0;
            opt_.PrinterId = 0;
        }
    }
}

void OptionsLogic::ChooseVersion(int i) {
    if (i >= 0 && i <= 2) {
        c_.Version = i;
    }
}

void OptionsLogic::SetViewLines(std::int32_t lines) {
    c_.ViewLines = ClampViewLines(lines);
}

void OptionsLogic::EditKeyword(int i, std::string_view text) {
    if (i >= 0 && i < static_cast<int>(c_.Keys.size())) {
        // Typed text is only cut here; upper case and the ZCZC/NNNN filter wait for focus loss or
        // Ok.
        c_.Keys[static_cast<std::size_t>(i)] = std::string(text.substr(0, kKeywordMax));
    }
}

void OptionsLogic::KeywordFocusLost(int i) {
    if (i < 0 || i >= static_cast<int>(c_.Keys.size())) {
        return;
    }
    std::string& key = c_.Keys[static_cast<std::size_t>(i)];
    key = UpperCase(key);
    KeywordFilt();
    // The host gets the compacted keywords after each focus loss, before OK.
    host_.keywordsChanged(SaveKeywords());
}

void OptionsLogic::KeywordFilt() {
    for (const char* marker : {"ZCZC", "NNNN"}) {
        const std::string_view m(marker);
        for (std::size_t i = 0; i < c_.Keys.size(); ++i) {
            std::string& key = c_.Keys[i];
            // A key is cleared when it is a leading part of a marker or the whole of it: "ZC" and
            // "ZCZC" go, while "ZCZCX" stays because m.substr(0, 5) is just "ZCZC". A key cleared
            // in the ZCZC pass is empty and skipped in the NNNN pass, so each cleared key brings
            // one message.
            if (!key.empty() && m.substr(0, key.size()) == key) {
                key.clear();
                c_.Mods[i] = 0;
                host_.message("Part of the basic keyword \"" + std::string(m) + "\"", title_, MsgIcon::None);
            }
        }
    }
}

KeywordSlots OptionsLogic::SaveKeywords() const {
    KeywordSlots slots{};
    int n = 0;
    for (std::size_t j = 0; j < c_.Keys.size(); ++j) {
        std::string text = UpperCase(c_.Keys[j]);
        // Empty boxes are skipped and the rest move to the front: keys "", "AB", "", "CD" fill
        // slots 0 and 1 with AB and CD, and the remaining slots keep their defaults.
        if (text.empty()) {
            continue;
        }
        slots[static_cast<std::size_t>(n)] = KeywordSlot{std::move(text), c_.Mods[j]};
        ++n;
    }
    return slots;
}

OptionRecord OptionsLogic::Ok() {
    // Every box is taken in upper case before the check, also the one that still has the focus.
    for (std::string& key : c_.Keys) {
        // c_.Keys is changed in place, so the controls keep the upper-cased and filtered keys.
        key = UpperCase(key);
    }
    KeywordFilt();

    opt_.TimeStamp = {c_.Timestamp[0] != 0, c_.Timestamp[1] != 0};
    opt_.AutoLogst = c_.AutoLogst != 0;
    opt_.AutoSynop = c_.AutoSynop != 0;
    opt_.MesgBeeps = c_.MesgBeeps != 0;
    opt_.BellBeeps = c_.BellBeeps != 0;
    opt_.WaitTime = c_.WaitTimO != 0 && c_.WaitIndex < c_.WaitTimV.size() ? c_.WaitTimV[c_.WaitIndex] : 0;
    opt_.MesgBlocs = c_.MesgBlocs;
    opt_.ApplNames = c_.ApplNames;
    opt_.LogFolder = c_.LogFolder;
    opt_.ConvertEOL = c_.ConvertEOL != 0;
    opt_.AutoCwLin = c_.AutoCwLin != 0;
    if (c_.Version >= 0) {
        opt_.PromVers = c_.Version;
    }
    opt_.ViewLines = c_.ViewLines;
    // The keywords go to the host again, so it ends with what the returned record holds.
    opt_.Keywords = SaveKeywords();
    host_.keywordsChanged(opt_.Keywords);
    return opt_;
}

}  // namespace q7400
