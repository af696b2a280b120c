#include "core/window/MemoryTips.h"

#include <climits>
#include <cstdint>

namespace q7400 {

namespace {

template <std::size_t N>
std::string Entry(const std::array<std::string, N>& table, int index, int highest) {
    if (index < 0 || index > highest || static_cast<std::size_t>(index) >= N) {
        return "?" + std::to_string(index);
    }
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

std::string MemoryToolTip(const ParameterTables& tables, int mode, int speed, int shift, const std::string& comment) {
    std::string settings = Entry(tables.ModeNames, mode, tables.ModeMax);
    const bool known = mode >= 0 && mode <= tables.ModeMax;
    if (known && tables.ModeHasParams[static_cast<std::size_t>(mode)]) {
        settings += "/" + Entry(tables.SpeedNames, speed, static_cast<int>(tables.SpeedNames.size()) - 1) + "/" +
                    Entry(tables.ShiftNames, shift, static_cast<int>(tables.ShiftNames.size()) - 1);
    }
    return comment.empty() ? settings : comment + " (" + settings + ")";
}

std::array<std::string, 16> LoadMemories(Memories& memories, const ParameterTables& tables,
                                         const SettingsStore& store) {
    // Read as the Memories dialog reads them (32-bit): a stored number that no 16-bit slot holds names no
    // table entry, and is kept as -1 (recalling it beeps) rather than cut down to some other index.
    auto narrow = [](std::int32_t v) {
        return v < INT16_MIN || v > INT16_MAX ? std::int16_t{-1} : static_cast<std::int16_t>(v);
    };
    std::array<std::string, 16> tips;
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const StoredMemory m = store.memory(n);
        memories.MemMode[i] = narrow(m.mode);
        memories.MemSpeed[i] = narrow(m.speed);
        memories.MemShift[i] = narrow(m.shift);
        memories.MemMark[i] = narrow(m.mark);
        tips[i] = MemoryToolTip(tables, m.mode, m.speed, m.shift, m.comment);
    }
    return tips;
}

}  // namespace q7400
