// The marker and keyword table that drives highlighting and message separation: 8 fixed markers (ZCZC, NNNN,
// the Morse markers, ZZZZ, CQ, VVV) and up to 10 user keywords. One table lives in the composition root; the
// options dialog writes the user entries, the receive pipeline rebuilds and scans it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/model/Colour.h"

namespace q7400 {

// Match modes of an entry.
inline constexpr int kModePattern = 0;    // "Pattern": matches anywhere
inline constexpr int kModeWordStart = 1;  // "Word start": only a run that began after a CR or a space
inline constexpr int kModeFullWord = 2;   // "Full word": as word start, written when a CR or a space follows

struct MarkerEntry {
    int EntryPos = 1;  // 1-based position in EntryText of the next character to match
    std::string EntryText;
    bool EntryIsMessage = false;  // ZCZC or NNNN
    bool EntryOpens = false;      // ZCZC (opens) rather than NNNN (closes)
    int EntryMode = kModePattern;
    int EntryModeFilter = -1;  // the only decoder mode in which the entry is active; -1 for all
    std::optional<Colour> EntryColour;
    // The Morse markers (entries 2, 3, 4) leave EntryColour empty and keep their colour here.
    std::optional<Colour> MorseColour;
};

inline constexpr int kKeywordEntries = 18;  // indices 0..17
inline constexpr int kFirstUserEntry = 8;   // 8..17 are user keywords
inline constexpr int kUserKeywords = 10;

// One user keyword as the options hold and store it: its text (upper case, 1 to 14 characters; "" for none)
// and its match mode (0 "P", 1 "S", 2 "W").
struct KeywordSlot {
    std::string text;
    int mode = 0;
    friend bool operator==(const KeywordSlot&, const KeywordSlot&) = default;
};
using KeywordSlots = std::array<KeywordSlot, kUserKeywords>;

struct KeywordTable {
    std::array<std::optional<MarkerEntry>, kKeywordEntries> Keywords{};
};

// A user keyword entry (cyan, active in every mode) for the stored text and match mode.
inline MarkerEntry MakeUserKeyword(std::string text, int mode) {
    MarkerEntry e;
    e.EntryText = std::move(text);
    e.EntryMode = mode;
    e.EntryColour = kCyan;
    return e;
}

}  // namespace q7400
