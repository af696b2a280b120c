// The user's options, as the Options dialog edits them and the parts read them: one record, owned by the
// terminal's wiring, loaded from the settings store at start-up and replaced as a whole when the dialog's OK
// gives an edited one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/model/Keywords.h"

namespace q7400 {

// The lines the terminal view keeps (its scroll-back): the default, and the range a stored or edited value is held
// to. Past the limit the oldest lines leave the view (the log keeps them).
inline constexpr std::int32_t kDefaultViewLines = 20000;
inline constexpr std::int32_t kMinViewLines = 100;
inline constexpr std::int32_t kMaxViewLines = 100000;

// A number of lines held to the range above.
constexpr std::int32_t ClampViewLines(std::int32_t lines) {
    return lines < kMinViewLines ? kMinViewLines : lines > kMaxViewLines ? kMaxViewLines : lines;
}

// Flags are plain bools here (the store keeps them as -1/0 or as check-box states 0/1; any non-zero stored
// number loads as true). Defaults are those of a fresh record.
struct OptionRecord {
    std::string PortPrefix = "COM";
    std::string ApplNames;
    std::string LogFolder;                        // the automatic log's folder ("" for Data under the start folder)
    int PrinterId = 0;                            // 0 none, 1 LPT1, 2 LPT2
    std::array<int, 2> MesgBlocs{0, 0};           // [0] screen, [1] log: 0 off, 1 ZCZC starts a line, 2 anywhere
    std::array<bool, 2> TimeStamp{false, false};  // [0] screen, [1] log
    bool MesgBeeps = false;
    bool BellBeeps = false;
    bool AutoSynop = false;
    bool AutoLogst = false;
    bool LookWords = true;
    std::int32_t WaitTime = 10;  // seconds without text before "NO SIGNAL"; 0 = never
    bool AutoCwLin = false;
    bool ConvertEOL = false;
    int PromVers = 0;                            // 0 V5, 1 V7, 2 V7.5
    std::int32_t ViewLines = kDefaultViewLines;  // lines the view keeps
    // The user's keywords, packed from the first slot: text in upper case ("" for none) and match mode.
    KeywordSlots Keywords{};

    friend bool operator==(const OptionRecord&, const OptionRecord&) = default;
};

}  // namespace q7400
