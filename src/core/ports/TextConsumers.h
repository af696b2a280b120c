// The outside consumers of received text: the SYNOP decoder component, the line printer and the message centre.
#pragma once

#include <cstdint>
#include <string_view>

namespace q7400 {

// The SYNOP decoder component, seen from the receive pipeline.
class SynopFeed {
public:
    virtual ~SynopFeed() = default;
    // Hands received text (as received) to the component; false when there is no usable component, which then
    // takes nothing.
    virtual bool feedText(std::string_view text) = 0;
};

// The line printer, seen from the receive pipeline: every piece of received display text (line ends as CR),
// whether printing is on or not, so that the printer knows where lines begin.
class PrinterOut {
public:
    virtual ~PrinterOut() = default;
    virtual void printReceived(std::string_view display) = 0;
};

// The message centre, seen from the receive pipeline: it finds the ZCZC...NNNN messages in the display text.
class MessageFeed {
public:
    virtual ~MessageFeed() = default;
    // Received display text (control characters as "<n>", line ends as CR), received at utcMs.
    virtual void receivedText(std::string_view display, std::int64_t utcMs) = 0;
    // The decoder's mode changed (a status frame named another mode, or the link stepped it).
    virtual void modeChanged(std::int64_t utcMs) = 0;
    // About once a second while the port is open.
    virtual void tick(std::int64_t utcMs) = 0;
    // The port was closed: nothing more comes for a message still open.
    virtual void connectionClosed(std::int64_t utcMs) = 0;
};

}  // namespace q7400
