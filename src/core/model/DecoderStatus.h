// The decoder's settings as its last status frame reported them: the sixteen fields of the two device status
// bars (spaces trimmed), whether a frame has been seen in this run, and the index in the mode table of the mode
// the frame named. Published by the receive side; the panels show it, the link, the banners and the Memories
// dialog read it. Before the first frame the fields hold what the panels show then.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace q7400 {

// The fields, in the order of the panels: Bar(0) DIV to MKF, Bar(1) MOD to SPF.
enum class Field { DIV, INP, AGC, REF, FLT, DEC, UOS, MKF, MOD, SPD, SHT, INV, ATC, ALP, PRN, SPF };
inline constexpr std::size_t kStatusFields = 16;

struct DecoderStatus {
    std::array<std::string, kStatusFields> fields{"Unk",     "Unk", "Unk", "Unk", "Unk", "Unk", "Unk", "MK=_____",
                                                  "Unknown", "Unk", "Unk", "Unk", "Unk", "Unk", "Unk", "SP=____"};
    bool seen = false;
    // The first mode table entry that holds the MOD text; nothing when none does (or before any frame).
    std::optional<int> mode;

    const std::string& operator[](Field f) const { return fields[static_cast<std::size_t>(f)]; }
    std::string& operator[](Field f) { return fields[static_cast<std::size_t>(f)]; }
    friend bool operator==(const DecoderStatus&, const DecoderStatus&) = default;
};

}  // namespace q7400
