// Shared records of the terminal: the option record every part reads, the colours of the view, and the
// main-window variables that several parts share. One instance of each lives in the composition root and is
// handed to the parts that need it; nothing here is a hidden global.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace q7400 {

// A colour of the terminal view, as red, green and blue.
struct Colour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kYellow{255, 255, 0};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kGreen{0, 255, 0};
inline constexpr Colour kMagenta{255, 0, 255};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kCyan{0, 255, 255};

// The application key under which every setting is stored.
inline constexpr const char* kAppKey = "Q7400";

// The user's options. Flags are plain bools here (the store keeps them as -1/0 or as check-box states 0/1;
// any non-zero stored number loads as true). Defaults are those of a fresh record.
struct OptionRecord {
    std::string CommandLine;
    std::string PortPrefix = "COM";
    std::string ApplNames;
    int PrinterId = 0;                            // 0 none, 1 LPT1, 2 LPT2
    std::array<int, 2> MesgBlocs{0, 0};           // [0] screen, [1] log: 0 off, 1 ZCZC starts a line, 2 anywhere
    std::array<bool, 2> TimeStamp{false, false};  // [0] screen, [1] log
    bool MesgBeeps = false;
    bool BellBeeps = false;
    bool AutoSynop = false;
    bool AutoLogst = false;
    bool LookWords = true;
    std::int32_t WaitTime = 10;  // seconds without data before "NO SIGNAL"; 0 = never
    bool AutoCwLin = false;
    bool ConvertEOL = false;
    int PromVers = 0;  // 0 V5, 1 V7, 2 V7.5
};

// Connection states shown in the Status panel.
inline constexpr const char* kStatusWaiting = "Waiting";
inline constexpr const char* kStatusConnected = "CONNECTED";
inline constexpr const char* kStatusDisconnected = "DISCONNECTED";

// The main window's run-time variables that several parts share. Owned by the composition root.
struct MainState {
    // receive pipeline
    bool InFrame = false;
    bool AutoStatus = false;
    int CurrentMode = 0;
    bool VersionMismatch = false;
    std::int64_t MessageCount = 0;  // counted past 32767 without overflow
    bool TrimmingView = false;
    int CrLfState = 0;
    std::string ApplicationTitle = "Q7400";  // built by UpdateCaption; also used by the log file manager
    // serial connection
    std::string StatusText;
    bool MemEnabled = false;
    std::int64_t ConnectTimeMs = 0;  // monotonic milliseconds of the last opening
    std::int32_t NoSignalSeconds = 0;
    bool NoSignal = false;
    // log files
    int LogFileNo = 0;  // non-zero while a log is open
    std::string LogFileName;
    std::string LogPath;
    // main window
    bool SkipSave = false;
    int PanelButton = 0;
    bool DoubleClicked = false;
    std::string SelectedText;
    // peripherals
    bool PrintOn = false;
    bool SynopAvailable = false;
    bool TargetFound = false;
};

// The text without its leading and trailing spaces (the decoder pads its fields and values with them).
inline std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// The sixteen memories' table indices (MemMode into ModeNames, MemSpeed into SpeedNames, MemShift into
// ShiftNames, MemMark into MarkNames); 17 slots, 0 to 15 used. Written by LoadMemories, read by RecallMemory.
struct Memories {
    std::array<std::int16_t, 17> MemMode{};
    std::array<std::int16_t, 17> MemSpeed{};
    std::array<std::int16_t, 17> MemShift{};
    std::array<std::int16_t, 17> MemMark{};
};

}  // namespace q7400
