// The window around the parts: its caption, the mouse pointer, the system beep and message boxes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace q7400 {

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

// The application title ("Q7400 V7-AS Terminal 1.4.3") that boxes and dialogs carry, and the window caption
// built from it: the title, and while a log is open " - " and the log's path.
class Caption {
public:
    virtual ~Caption() = default;
    virtual const std::string& applicationTitle() const = 0;
    // The decoder sends status frames by itself: the title says so ("-AS") from now on.
    virtual void automaticStatusSeen() = 0;
    // The path of the open log as the caption shows it; "" when none is open.
    virtual void showLog(std::string_view shownPath) = 0;
};

}  // namespace q7400
