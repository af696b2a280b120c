#include "core/settings/Options.h"

#include "core/settings/Registry.h"

namespace q7400 {

namespace {

bool ReadFlag(const char* name, bool defaultValue) {
    return ReadRegValue(kAppKey, "", name, defaultValue ? std::int32_t{-1} : std::int32_t{0}) != 0;
}

std::int32_t ReadNumber(const char* name, std::int32_t defaultValue) {
    return ReadRegValue(kAppKey, "", name, defaultValue);
}

}  // namespace

std::string KeywordValueName(int n) {
    return "Keyword" + std::to_string(n);
}

std::string KeymodeValueName(int n) {
    return "Keymode" + std::to_string(n);
}

std::string MemoryValueName(int n, MemoryField field) {
    const char* suffix = "_Cmt";
    switch (field) {
        case MemoryField::Mode:
            suffix = "_Mod";
            break;
        case MemoryField::Speed:
            suffix = "_Spd";
            break;
        case MemoryField::Shift:
            suffix = "_Sht";
            break;
        case MemoryField::Mark:
            suffix = "_Mkf";
            break;
        case MemoryField::Comment:
            break;
    }
    return "Mem" + std::to_string(n) + suffix;
}

void LoadOptions(OptionRecord& options) {
    const OptionRecord fresh;
    options.AutoCwLin = ReadFlag("AutoCwLin", fresh.AutoCwLin);
    options.ConvertEOL = ReadFlag("ConvertEOL", fresh.ConvertEOL);
    options.WaitTime = ReadNumber("WaitTime", fresh.WaitTime);
    options.AutoLogst = ReadFlag("AutoLogst", fresh.AutoLogst);
    options.AutoSynop = ReadFlag("AutoSynop", fresh.AutoSynop);
    options.MesgBeeps = ReadFlag("MesgBeeps", fresh.MesgBeeps);
    options.BellBeeps = ReadFlag("BellBeeps", fresh.BellBeeps);
    options.LookWords = ReadFlag("LookWords", fresh.LookWords);
    options.ApplNames = ReadRegValue(kAppKey, "", "ApplNames", fresh.ApplNames);
    options.TimeStamp[0] = ReadFlag("STimeStamp", fresh.TimeStamp[0]);
    options.MesgBlocs[0] = ReadNumber("SMesgBlocs", fresh.MesgBlocs[0]);
    options.TimeStamp[1] = ReadFlag("FTimeStamp", fresh.TimeStamp[1]);
    options.MesgBlocs[1] = ReadNumber("FMesgBlocs", fresh.MesgBlocs[1]);
}

void LoadPrinterId(OptionRecord& options) {
    options.PrinterId = ReadNumber("PrinterId", 0);
}

bool SaveLookWords(const OptionRecord& options) {
    return WriteRegValue(kAppKey, "", "LookWords", options.LookWords);
}

WindowPlace LoadWindowPlace() {
    WindowPlace place;
    place.x = ReadNumber("X", place.x);
    place.y = ReadNumber("Y", place.y);
    return place;
}

bool SaveWindowGeometry(double left, double top, double width, double height) {
    bool ok = WriteRegValue(kAppKey, "", "X", left);
    ok = WriteRegValue(kAppKey, "", "Y", top) && ok;
    ok = WriteRegValue(kAppKey, "", "W", width) && ok;
    return WriteRegValue(kAppKey, "", "H", height) && ok;
}

}  // namespace q7400
