// The option record's stored values: loading the whole record at start-up, storing it as the Options dialog's
// OK does, what shut-down saves, and the main window's stored place.
#pragma once

#include <cstdint>

#include "core/model/OptionRecord.h"
#include "core/settings/Settings.h"

namespace q7400 {

// Every field of the record that the store keeps, keywords included. A missing value gives the fresh
// record's default; flags are true for any non-zero number, MesgBlocs entries are loaded as numbers, ViewLines is
// held to its range.
OptionRecord LoadOptions(const SettingsStore& store);

// What the Options dialog's OK stores, in its order: SMesgBlocs, STimeStamp, FMesgBlocs, FTimeStamp,
// AutoLogst, MesgBeeps, BellBeeps, ApplNames, AutoSynop, ConvertEOL, WaitTime, AutoCwLin, PrinterId, PromVers,
// ViewLines (the check boxes as their states, 0 or 1); then the ten keyword pairs written empty and the keywords
// written again from the first pair. Failed writes do not stop the others.
void SaveOptions(const OptionRecord& options, const SettingsStore& store);

// Saves LookWords as -1 or 0, as shut-down does. True when stored.
bool SaveLookWords(const OptionRecord& options, const SettingsStore& store);

// The main window's stored left and top (X and Y, 10 when missing).
struct WindowPlace {
    std::int32_t x = 10;
    std::int32_t y = 10;
};
WindowPlace LoadWindowPlace(const SettingsStore& store);
// Saves X, Y, W and H (the width and height are stored but never read). True when all four were stored.
bool SaveWindowGeometry(const SettingsStore& store, double left, double top, double width, double height);

}  // namespace q7400
