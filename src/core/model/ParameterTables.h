// The decoder's fixed tables of modes, speeds, shifts and mark frequencies. A mode is named everywhere by its
// index in ModeNames, whose order is the decoder's own mode cycle; the set depends on the PROM version.
#pragma once

#include <array>
#include <string>

namespace q7400 {

struct ParameterTables {
    std::array<std::string, 26> ModeNames{};
    std::array<bool, 26> ModeHasParams{};
    int ModeMax = 0;  // highest used index: 25 (V7, V7.5) or 23 (V5)
    std::array<std::string, 6> SpeedNames{};
    std::array<std::string, 11> ShiftNames{};
    std::array<std::string, 2> MarkNames{};
    int DeviceMode = 0;  // mode the decoder is taken to be in
};

// Fills the tables for the PROM version (0 V5, any other value V7/V7.5). Slots above ModeMax keep what they
// held; DeviceMode is not touched.
void BuildParameterTables(ParameterTables& tables, int promVers);

// Under V7.5 the decoder still cycles through all 26 modes, but POCSAG (22) and GOLAY (23) are not offered.
inline bool IsHiddenMode(int index, int promVers) {
    return promVers == 2 && (index == 22 || index == 23);
}

}  // namespace q7400
