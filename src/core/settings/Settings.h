// Every value the terminal keeps in its settings store, listed once: its name in the file, its stored type and
// the value that stands when the store has none; and the store the parts are handed to read and write them.
// Nothing else in the program names a stored value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/Keywords.h"
#include "core/model/OptionRecord.h"
#include "core/settings/Registry.h"

namespace q7400 {

// The application key under which every setting is stored.
inline constexpr const char* kAppKey = "Q7400";

enum class Key {
    X,   // main window left, twips
    Y,   // main window top
    W,   // main window width (stored, never read)
    H,   // main window height (stored, never read)
    Xa,  // SYNOP window left
    Ya,  // SYNOP window top (missing: the main window's top)
    Wa,  // SYNOP window width (missing: the main window's width)
    Ha,  // SYNOP window height (missing: the main window's height)
    LookWords,
    AutoCwLin,
    ConvertEOL,
    WaitTime,
    AutoLogst,
    AutoSynop,
    MesgBeeps,
    BellBeeps,
    ApplNames,
    STimeStamp,
    SMesgBlocs,
    FTimeStamp,
    FMesgBlocs,
    Settings,     // the line parameters "speed,parity,data,stop"; empty: none stored
    CommPort,     // the serial port's number
    Handshaking,  // flow control 0..3
    PrinterId,
    PromVers,
    LogFolder,  // the automatic log's folder; empty: "Data" under the folder the terminal started in
    ViewLines,  // lines the terminal view keeps
};

struct KeyInfo {
    Key key;
    const char* name;
    bool text;                // a string value; otherwise a 32-bit integer
    std::int32_t number;      // the integer when missing
    const char* textDefault;  // the string when missing
};

inline constexpr std::array<KeyInfo, 28> kKeys{{
    {Key::X, "X", false, 10, ""},
    {Key::Y, "Y", false, 10, ""},
    {Key::W, "W", false, 0, ""},
    {Key::H, "H", false, 0, ""},
    {Key::Xa, "Xa", false, 100, ""},
    {Key::Ya, "Ya", false, 0, ""},
    {Key::Wa, "Wa", false, 0, ""},
    {Key::Ha, "Ha", false, 0, ""},
    {Key::LookWords, "LookWords", false, 1, ""},
    {Key::AutoCwLin, "AutoCwLin", false, 0, ""},
    {Key::ConvertEOL, "ConvertEOL", false, 0, ""},
    {Key::WaitTime, "WaitTime", false, 10, ""},
    {Key::AutoLogst, "AutoLogst", false, 0, ""},
    {Key::AutoSynop, "AutoSynop", false, 0, ""},
    {Key::MesgBeeps, "MesgBeeps", false, 0, ""},
    {Key::BellBeeps, "BellBeeps", false, 0, ""},
    {Key::ApplNames, "ApplNames", true, 0, ""},
    {Key::STimeStamp, "STimeStamp", false, 0, ""},
    {Key::SMesgBlocs, "SMesgBlocs", false, 0, ""},
    {Key::FTimeStamp, "FTimeStamp", false, 0, ""},
    {Key::FMesgBlocs, "FMesgBlocs", false, 0, ""},
    {Key::Settings, "Settings", true, 0, ""},
    {Key::CommPort, "CommPort", false, 1, ""},
    {Key::Handshaking, "Handshaking", false, 0, ""},
    {Key::PrinterId, "PrinterId", false, 0, ""},
    {Key::PromVers, "PromVers", false, 0, ""},
    {Key::LogFolder, "LogFolder", true, 0, ""},
    {Key::ViewLines, "ViewLines", false, kDefaultViewLines, ""},
}};

const KeyInfo& InfoOf(Key key);

// The numbered values: keyword n and its match mode ("Keyword0", "Keymode0"), n from 0 to 9 (text "" and
// mode 0 when missing); memory n, n from 0 to 15, with its mode, speed, shift and mark indexes and its comment
// ("Mem0_Mod", "Mem0_Spd", "Mem0_Sht", "Mem0_Mkf", "Mem0_Cmt"; 1, 1, 1, 1 and "UNDEF" when missing).
inline constexpr int kStoredKeywords = 10;
inline constexpr int kStoredMemories = 16;

// One memory as stored: the four indexes (32-bit, as the store gives them) and the comment.
struct StoredMemory {
    std::int32_t mode = 1;
    std::int32_t speed = 1;
    std::int32_t shift = 1;
    std::int32_t mark = 1;
    std::string comment = "UNDEF";
    friend bool operator==(const StoredMemory&, const StoredMemory&) = default;
};

// The settings of the terminal, in the vendor folder it is given ("$XDG_CONFIG_HOME/Tolvane Software" for the
// program; a folder of their own for tests). Each call reads or rewrites the file; nothing is cached.
class SettingsStore {
public:
    explicit SettingsStore(std::string folder = VendorFolder());

    // The stored integer, or the key's value when missing.
    std::int32_t number(Key key) const;
    // The stored integer, or nothing when missing.
    std::optional<std::int32_t> storedNumber(Key key) const;
    bool flag(Key key) const { return number(key) != 0; }
    std::string text(Key key) const;
    // Integers are rounded, halves to the even neighbour (window places come as fractions of a pixel).
    bool set(Key key, double value) const;
    bool set(Key key, std::int32_t value) const { return set(key, static_cast<double>(value)); }
    // A flag stored as -1 or 0 (LookWords); the dialogs store their check boxes' states (0, 1) as numbers.
    bool setFlag(Key key, bool value) const;
    bool set(Key key, std::string_view value) const;
    bool set(Key key, const char* value) const { return set(key, std::string_view(value)); }
    bool set(Key key, const std::string& value) const { return set(key, std::string_view(value)); }

    KeywordSlot keyword(int n) const;
    bool setKeyword(int n, const KeywordSlot& keyword) const;
    StoredMemory memory(int n) const;
    bool setMemory(int n, const StoredMemory& memory) const;

    // Deletes every stored value ("-clean"). True whenever the vendor folder exists.
    bool clear() const;

    const std::string& folder() const { return key_.folder(); }
    const RegistryKey& key() const { return key_; }

private:
    RegistryKey key_;
};

}  // namespace q7400
