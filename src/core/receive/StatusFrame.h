// The status frame's envelope and body layout: where a frame lies in the collected text (anchored on its
// "PRN="), which prefix form it has, the sixteen fields of its 159-character body, and their decoding.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "core/model/DecoderStatus.h"
#include "core/model/ParameterTables.h"
#include "core/ports/Panels.h"

namespace q7400 {

inline constexpr std::ptrdiff_t kFrameBodyLength = 159;
inline constexpr std::ptrdiff_t kPrnBodyPosition = 116;  // "PRN=" occupies body positions 116..119

// The prefix forms, tested in this order.
enum class FrameForm {
    AutomaticStatus,  // SOH; prefix 1, trailer 2
    AnswerLong,       // CR LF CR LF CR LF; prefix 6, trailer 10
    AnswerShort,      // CR LF CR LF; prefix 4, trailer 5
    None,             // lengths from PromVers: 6/10 for V5, 1/2 for V7 and V7.5
};

struct FrameLocation {
    // 1-based position of the prefix's last character in the buffer (body position k is r + k); -1 when the
    // buffer holds no complete frame yet.
    std::ptrdiff_t r = -1;
    int prefixLength = 0;
    int trailerLength = 0;
    FrameForm form = FrameForm::None;
    // The anchor checks passed ("/" and ":" in place, body position 6 a space or "I"): the form is known even
    // while the frame is not complete.
    bool anchored = false;
    // 0-based index of the "PRN=" the search looked at, npos when the buffer holds none (from searchFrom on).
    std::size_t prnIndex = std::string_view::npos;
};

// Finds the frame anchored on the buffer's first "PRN=". A "PRN=" at position 116 or less (no room for the
// body's start) is a frame that is not complete yet. An answer whose prefix fits both forms (three CR LF pairs,
// which a V7 answer behind a line end of the text shows as well) takes the form its trailer names; while the
// trailer received so far fits both, the frame is not complete, unless settle is set (nothing more is
// awaited), which takes the V7 form once its trailer is whole. A trailer of neither form leaves the choice to
// promVers. The caller may say that no "PRN=" starts before searchFrom (what an earlier search of the same,
// since lengthened, buffer found), so that a growing collection is not searched again from its start.
FrameLocation FindStatusFrame(std::string_view buffer, int promVers, bool settle = false, std::size_t searchFrom = 0);

// The answers' trailers: V5 ends its answer with 8 blanks and CR LF, V7 and V7.5 with 5 blanks.
inline constexpr std::string_view kV5Trailer = "        \r\n";
inline constexpr std::string_view kV7Trailer = "     ";

enum class TrailerVerdict { V5, V7, Undecided, Neither };

// Which answer trailer the text after a body (as much as has arrived) shows.
TrailerVerdict AnswerTrailer(std::string_view after, bool settle);

// Whether the found form contradicts PromVers, and the version the form points to ("5" or "7").
bool FormContradictsVersion(FrameForm form, int promVers);

// The fields in the order of DecoderStatus: where each lies in the body and which panel shows it.
struct FrameField {
    int bodyPosition;
    int length;
    const char* key;
    Bar bar;
    const char* tooltip;  // empty for PRN
};

inline constexpr std::array<FrameField, 16> kFrameFields{{
    {1, 3, "DIV", Bar::Device0, "Diversity mode"},
    {6, 4, "INP", Bar::Device0, "Input"},
    {12, 3, "AGC", Bar::Device0, "Automatic Gain Control"},
    {17, 5, "REF", Bar::Device0, "Mark reference"},
    {23, 3, "FLT", Bar::Device0, "Filter size"},
    {27, 3, "DEC", Bar::Device0, "Decode on"},
    {30, 4, "UOS", Bar::Device0, "Unshift on space"},
    {59, 7, "MKF", Bar::Device0, "Mark Frequencie"},
    {81, 10, "MOD", Bar::Device1, "Mode"},
    {91, 4, "SPD", Bar::Device1, "Speed"},
    {97, 5, "SHT", Bar::Device1, "Shift"},
    {103, 3, "INV", Bar::Device1, "Erect"},
    {107, 3, "ATC", Bar::Device1, "Automatic Tracking"},
    {110, 4, "ALP", Bar::Device1, "Alphabet"},
    {116, 12, "PRN", Bar::Device1, ""},
    {139, 7, "SPF", Bar::Device1, "Space frequency"},
}};

// The frame whose prefix's last character is at 1-based position r: its sixteen fields, spaces trimmed at both
// ends, and the first entry of the mode table (0 to ModeMax) that holds the MOD text (an empty text is held by
// every entry; none when no entry holds it).
DecoderStatus DecodeStatusFrame(std::string_view frame, std::ptrdiff_t r, const ParameterTables& tables);

}  // namespace q7400
