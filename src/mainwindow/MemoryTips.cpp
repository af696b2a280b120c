/*
 * Reads the sixteen stored memories from the application key into Memories. For each one it builds
 * a tooltip from the mode, speed and shift names in ParameterTables plus the stored comment. Every
 * name lookup goes through Entry, so an out-of-range value shows as a marker and does not read
 * past a table.
 */
#include "mainwindow/MemoryTips.h"

#include "settings/Options.h"
#include "settings/Registry.h"

namespace q7400 {

namespace {

template <std::size_t N>
std::string Entry(const std::array<std::string, N>& table, int index, int highest) {
    // Valid indices run from 0 up to both highest and N - 1. Anything else, such as 9 with highest
    // 3, yields "?9".
    if (index < 0 || index > highest || static_cast<std::size_t>(index) >= N) {
        return "?" + std::to_string(index);
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

std::string MemoryToolTip(const ParameterTables& tables, int mode, int speed, int shift, const std::string& comment) {
    std::string settings = Entry(tables.ModeNames, mode, tables.ModeMax);
    const bool known = mode >= 0 && mode <= tables.ModeMax;
    // Speed and shift are shown only for a known mode whose ModeHasParams entry is set. This
    // indexing needs ModeHasParams to cover every mode from 0 to ModeMax.
    if (known && tables.ModeHasParams[static_cast<std::size_t>(mode)]) {
        settings += "/" + Entry(tables.SpeedNames, speed, static_cast<int>(tables.SpeedNames.size()) - 1) + "/" +
                    Entry(tables.ShiftNames, shift, static_cast<int>(tables.ShiftNames.size()) - 1);
    }
    return comment.empty() ? settings : comment + " (" + settings + ")";
}

std::array<std::string, 16> LoadMemories(Memories& memories, const ParameterTables& tables) {
    std::array<std::string, 16> tips;
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        auto read = [n](MemoryField field) {
            // Each numeric field defaults to 1 when nothing is stored and is narrowed to 16 bits.
            return static_cast<std::int16_t>(ReadRegValue(kAppKey, "", MemoryValueName(n, field), std::int32_t{1}));
        };
        memories.MemMode[i] = read(MemoryField::Mode);
        memories.MemSpeed[i] = read(MemoryField::Speed);
        memories.MemShift[i] = read(MemoryField::Shift);
        memories.MemMark[i] = read(MemoryField::Mark);
        const std::string comment =
            ReadRegValue(kAppKey, "", MemoryValueName(n, MemoryField::Comment), std::string("UNDEF"));
        tips[i] = MemoryToolTip(tables, memories.MemMode[i], memories.MemSpeed[i], memories.MemShift[i], comment);
    }
    return tips;
}

}  // namespace q7400
