// The decoder's fixed tables of modes, speeds, shifts and mark frequencies. A mode is named everywhere by its
// index in ModeNames, whose order is the decoder's own mode cycle; the set depends on the PROM version.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace q7400 {

struct ParameterTables {
    std::array<std::string, 26> ModeNames{};
    std::array<bool, 26> ModeHasParams{};
    int ModeMax = 0;  // highest used index: 25 (V7, V7.5) or 23 (V5)
    std::array<std::string, 6> SpeedNames{};
    std::array<std::string, 11> ShiftNames{};
    std::array<std::string, 2> MarkNames{};
};

// Fills the tables for the PROM version (0 V5, any other value V7/V7.5). Slots above ModeMax keep what they
// held.
void BuildParameterTables(ParameterTables& tables, int promVers);

// Under V7.5 the decoder still cycles through all 26 modes, but POCSAG (22) and GOLAY (23) are not offered.
inline bool IsHiddenMode(int index, int promVers) {
    return promVers == 2 && (index == 22 || index == 23);
}

// A mode as the lists offer it: its name and its index in ModeNames.
struct OfferedMode {
    std::string name;
    int index = 0;
    friend bool operator==(const OfferedMode&, const OfferedMode&) = default;
};
// The modes the mode list and the Memories dialog offer, in the table's order: 0 to ModeMax, less the two
// hidden under V7.5.
std::vector<OfferedMode> OfferedModes(const ParameterTables& tables, int promVers);

}  // namespace q7400
