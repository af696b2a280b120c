// What the device link needs from the receive pipeline and the log: received chunks go to Process, the
// signal-recovered line and the banners use its line start, renderer reset and log writer. The composition
// root adapts the pipeline to this interface.
#pragma once

#include <string_view>

namespace q7400 {

class ReceiveSide {
public:
    virtual ~ReceiveSide() = default;
    // One received chunk, one byte a character.
    virtual void Process(std::string_view bytes) = 0;
    // A status request is about to go out: its answer is collected as a status frame.
    virtual void ExpectAnswer() = 0;
    virtual void StartNewLine() = 0;
    // RenderText with an empty text and reset true.
    virtual void ResetRenderer() = 0;
    // Appends to the open log (nothing while none is open); the text reaches the file before the call
    // returns.
    virtual void LogWrite(std::string_view text) = 0;
    // The port was closed: text collected for a status frame is released as received text and InFrame is
    // cleared.
    virtual void AbandonFrame() = 0;
    // About once a second while the port is open: a status frame awaited too long is settled.
    virtual void FrameTick() = 0;
};

}  // namespace q7400
