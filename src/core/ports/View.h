// The terminal view as the core writes to it, and the display's pause as the view's keys switch it.
#pragma once

#include <string_view>

#include "core/model/Colour.h"

namespace q7400 {

// txtTerm: appends at the end of its text (the window keeps the insertion point there). Texts are 8-bit
// (ISO 8859-1) byte strings. The view keeps its newest lines up to its own limit; the core never asks how much
// it holds.
class TerminalView {
public:
    virtual ~TerminalView() = default;
    // Append text with the given colour and boldness.
    virtual void append(std::string_view text, Colour colour, bool bold) = 0;
    // Append text keeping the attributes of the previous insertion.
    virtual void appendKeepAttributes(std::string_view text) = 0;
    // Sets the colour and boldness that the next appendKeepAttributes takes, inserting nothing. The default
    // goes through an empty append; a view that drops empty appends overrides it.
    virtual void setAttributes(Colour colour, bool bold) { append(std::string_view{}, colour, bold); }
    // Replace the whole text by nothing.
    virtual void clear() = 0;
};

// The display's pause (Pause, Ctrl+A; Escape and the release of Ctrl+C end it).
class DisplayPause {
public:
    virtual ~DisplayPause() = default;
    virtual bool paused() const = 0;
    virtual void pause() = 0;
    // Ends the pause: what waited is written to the view now.
    virtual void resume() = 0;
};

}  // namespace q7400
