// The receive state record: the received chunk, the screen, print and frame buffers, the serial error and
// signal texts, the status poll counter and the renderer's flags. One record lives for the whole run.
#pragma once

#include <array>
#include <string>

namespace q7400 {

struct RxState {
    int StatusPollSeconds = 0;
    std::string InputBytes;  // the chunk as read, one byte a character
    std::string CommError;
    std::string SignalMessage;
    std::string ScreenBuffer;
    std::string FrameBuffer;
    std::string PendingText;
    bool AtLineStart = false;
    bool InMessage = false;
    bool LineBreakOwed = false;
    bool OwedBreakDeferred = false;
    bool AtWordStart = false;
    bool WordMatched = false;
    bool AtWordEnd = false;
    bool NewLineDue = false;
    bool MatchInProgress = false;
    std::array<char, 2> LastChars{'\0', '\0'};  // [0] previous character, [1] current one
    int ScanLimit = 0;
    int ScanIndex = 0;
    std::string ScanPattern;
    bool FrameSeen = false;
};

}  // namespace q7400
