// How the device link and the receive side meet, each through the other's small interface, so that neither
// knows the other's class: received bytes, status requests and banners go from the link to the receive side;
// decoded frames and received text go from the receive side to the link.
#pragma once

#include <string>
#include <string_view>

#include "core/model/DecoderStatus.h"

namespace q7400 {

// The receive side, as the link drives it.
class ReceiveSide {
public:
    virtual ~ReceiveSide() = default;
    // One received chunk, one byte a character.
    virtual void Process(std::string_view bytes) = 0;
    // A status request is about to go out: its answer is collected as a status frame.
    virtual void ExpectAnswer() = 0;
    // The port was closed: text collected for a status frame is released as received text and no answer is
    // awaited any more.
    virtual void AbandonFrame() = 0;
    // About once a second while the port is open: a status frame awaited too long is settled.
    virtual void FrameTick() = 0;
    // Writes the START (true) or STOP (false) banner to the view and the log, with the decoder's mode and speed
    // as its last status frame showed them; after STOP the renderer starts afresh.
    virtual void WriteBanner(bool start) = 0;
    // The link stepped the decoder to this mode (an index into the mode table).
    virtual void ModeStepped(int mode) = 0;
    // A connection starts: the message count of the separators starts again.
    virtual void ConnectionOpened() = 0;
    // The decoder's settings as its last status frame reported them.
    virtual const DecoderStatus& Status() const = 0;
    // The decoder sends status frames by itself (an SOH has been seen): no status request is sent.
    virtual bool AutomaticStatus() const = 0;
};

// The link, as the receive side tells it what came.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // A status frame was decoded: the connection is CONNECTED and the memory buttons work; the first frame of the
    // run brings the START banner.
    virtual void FrameDecoded(const DecoderStatus& status) = 0;
    // Received text is about to be shown: the silence the no-signal watch counts ends. After a "NO SIGNAL",
    // the line that says how long the silence lasted ("Signal recovered after 13s"); otherwise "".
    virtual std::string TextArrives() = 0;
};

// The connection's text for the Status panel ("Waiting", "CONNECTED", "DISCONNECTED"), which other messages
// cover for a while.
class ConnectionState {
public:
    virtual ~ConnectionState() = default;
    virtual const std::string& StatusText() const = 0;
};

}  // namespace q7400
