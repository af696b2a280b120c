// Received bytes as the view shows them: control characters as their code between "<" and ">" (ESC as
// "<27>"), BEL as a beep instead when the option says so, and line ends folded to single CRs by the line-end
// machine, whose state goes on from one chunk to the next. The text as received goes to the SYNOP component and
// the "Text" panel; this form goes to the renderer, the printer and the message centre.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/OptionRecord.h"
#include "core/ports/Shell.h"

namespace q7400 {

class DisplayText {
public:
    DisplayText(const OptionRecord& options, WindowShell& shell) : options_(options), shell_(shell) {}

    // Appends the display form of raw (no NUL in it) to display.
    void Convert(std::string_view raw, std::string& display);
    // The display form of one received byte, through the line-end machine.
    std::string ConvertChar(unsigned char c);

private:
    void append(unsigned char c, std::string& out);

    const OptionRecord& options_;
    WindowShell& shell_;
    // The line-end machine: 0 nothing pending, 1 a CR, 2 two CRs, 3 two CRs and an LF.
    int crLf_ = 0;
};

// Removes every occurrence of c from text.
void RemoveChar(std::string& text, char c);
// The index of the first control character (below a space) in text at or after from, or text.size().
std::size_t FindControl(std::string_view text, std::size_t from = 0);

}  // namespace q7400
