// The two outside consumers of received text: the SYNOP decoder component and the line printer.
#pragma once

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

}  // namespace q7400
