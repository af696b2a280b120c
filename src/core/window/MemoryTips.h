// LoadMemories: reads the sixteen stored memories into the Memories record and builds each Mem button's
// tooltip ("comment (MODE/speed/shift)", the mode alone for a mode without parameters).
#pragma once

#include <array>
#include <string>

#include "core/model/Memories.h"
#include "core/model/ParameterTables.h"
#include "core/settings/Settings.h"

namespace q7400 {

// The tooltip of one memory: the settings text (mode name, and for a mode with parameters "/" speed "/"
// shift), after the comment and between " (" and ")" when the comment is not empty. An index outside its
// table shows as "?" followed by the index.
std::string MemoryToolTip(const ParameterTables& tables, int mode, int speed, int shift, const std::string& comment);

// Reads Mem<n>_Mod, _Spd, _Sht, _Mkf (default 1) and _Cmt (default "UNDEF") for n = 0..15 into memories and
// returns the sixteen tooltips.
std::array<std::string, 16> LoadMemories(Memories& memories, const ParameterTables& tables, const SettingsStore& store);

}  // namespace q7400
