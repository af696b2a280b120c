// The sixteen memories' table indices (MemMode into ModeNames, MemSpeed into SpeedNames, MemShift into
// ShiftNames, MemMark into MarkNames); 17 slots, 0 to 15 used. Loaded from the store at start-up and after the
// Memories dialog; read by the memory recall.
#pragma once

#include <array>
#include <cstdint>

namespace q7400 {

struct Memories {
    std::array<std::int16_t, 17> MemMode{};
    std::array<std::int16_t, 17> MemSpeed{};
    std::array<std::int16_t, 17> MemShift{};
    std::array<std::int16_t, 17> MemMark{};
};

}  // namespace q7400
