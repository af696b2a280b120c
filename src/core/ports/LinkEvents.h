// The calls the receive pipeline makes into the device link: the memory buttons are enabled when a status frame
// completes, the START banner is written at the first decoded frame of the run, and received text ends a silence.
#pragma once

#include <string>

namespace q7400 {

class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // Sets MemEnabled and the enabled state of the sixteen memory buttons and Init.
    virtual void EnableMemoryButtons(bool enabled) = 0;
    // Writes the START (true) or STOP (false) banner to the view and the log.
    virtual void WriteBanner(bool start) = 0;
    // Received text is about to be shown: the silence the no-signal watch counts ends. After a "NO SIGNAL",
    // the line that says how long the silence lasted ("Signal recovered after 13s"); otherwise "".
    virtual std::string TextArrives() = 0;
};

}  // namespace q7400
