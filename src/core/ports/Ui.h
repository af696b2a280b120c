// The small interfaces through which the receive pipeline draws: the terminal view, the status bars, the
// window shell (caption, pointer, beep, message boxes), the mode list, and the two outside consumers of
// received text (the SYNOP component and the printer). The Qt window implements them; tests use recording
// fakes. Texts are 8-bit (ISO 8859-1) byte strings throughout.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/model/Common.h"

namespace q7400 {

// txtTerm: appends at the end of its text (the window keeps the insertion point there).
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
    // Number of characters in the view.
    virtual std::size_t length() const = 0;
    // Replace the whole text by nothing.
    virtual void clear() = 0;
};

// The three status bars: the two device bars Bar(0), Bar(1) and the bottom StatusBar (panels "Port",
// "Status", "Text", "Print", "Time").
enum class Bar { Device0 = 0, Device1 = 1, Main = 2 };

class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void setText(Bar bar, std::string_view key, std::string_view text) = 0;
    virtual std::string text(Bar bar, std::string_view key) const = 0;
    virtual void setBarEnabled(Bar bar, bool enabled) = 0;
    virtual void setBarVisible(Bar bar, bool visible) = 0;
    // Width of the bottom bar's "Text" panel in the window's layout unit (one character cell).
    virtual int textPanelWidth() const = 0;
};

enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgButtons { Ok, YesNoCancel, RetryCancel };
enum class MsgResult { Ok, Yes, No, Cancel, Retry };

class WindowShell {
public:
    virtual ~WindowShell() = default;
    virtual void setCaption(std::string_view caption) = 0;
    // The hourglass (busy) pointer while a status request waits; the normal arrow otherwise.
    virtual void setBusyPointer(bool busy) = 0;
    virtual void beep() = 0;
    // A modal message box; returns the button pressed.
    virtual MsgResult messageBox(std::string_view text, std::string_view title, MsgIcon icon, MsgButtons buttons) = 0;
    // A message box with an OK button that is not waited for: the call returns at once, received text keeps
    // flowing while it stands, and closed runs once it has been closed.
    virtual void showNotice(std::string_view text, std::string_view title, MsgIcon icon,
                            std::function<void()> closed) = 0;
};

// ModSel: the drop-down mode list.
class ModeList {
public:
    virtual ~ModeList() = default;
    virtual void clear() = 0;
    virtual void addItem(int position, std::string_view text, int data) = 0;
};

// The SYNOP decoder component, seen from the receive pipeline.
class SynopFeed {
public:
    virtual ~SynopFeed() = default;
    virtual void feedText(std::string_view text) = 0;
};

// The line printer, seen from the receive pipeline: every piece of received display text (line ends as CR),
// whether printing is on or not, so that the printer knows where lines begin.
class PrinterOut {
public:
    virtual ~PrinterOut() = default;
    virtual void printReceived(std::string_view display) = 0;
};

}  // namespace q7400
