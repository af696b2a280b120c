// The option record's stored values: loading it at start-up, saving what shut-down saves, and the names of
// the numbered values (keywords, keyword modes, memories) so they are built in one place.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/Common.h"

namespace q7400 {

// "Keyword" and n, e.g. "Keyword0" to "Keyword9".
std::string KeywordValueName(int n);
// "Keymode" and n.
std::string KeymodeValueName(int n);

// The five stored values of one memory.
enum class MemoryField { Mode, Speed, Shift, Mark, Comment };
// "Mem", n, then "_Mod", "_Spd", "_Sht", "_Mkf" or "_Cmt", e.g. "Mem0_Mod", "Mem15_Cmt".
std::string MemoryValueName(int n, MemoryField field);

// Start-up load of AutoCwLin, ConvertEOL, WaitTime, AutoLogst, AutoSynop, MesgBeeps, BellBeeps, LookWords,
// ApplNames, STimeStamp, SMesgBlocs, FTimeStamp, FMesgBlocs, in that order. A missing value gives the fresh
// record's default; flags are true for any non-zero number, MesgBlocs entries are loaded as numbers.
void LoadOptions(OptionRecord& options);
// Loads PrinterId (0 when missing).
void LoadPrinterId(OptionRecord& options);
// Saves LookWords as -1 or 0, as shut-down does. True when stored.
bool SaveLookWords(const OptionRecord& options);

// The main window's stored left and top (X and Y, 10 when missing).
struct WindowPlace {
    std::int32_t x = 10;
    std::int32_t y = 10;
};
WindowPlace LoadWindowPlace();
// Saves X, Y, W and H (the width and height are stored but never read). True when all four were stored.
bool SaveWindowGeometry(double left, double top, double width, double height);

}  // namespace q7400
