// Text forwarding: a right click in the terminal view makes another application paste the clipboard. The
// target is the first top-level window, topmost first, whose caption contains the option ApplNames (a
// case-sensitive substring). The terminal sends none of the text itself: the target is activated and
// receives a paste keystroke, and takes the text from the clipboard. Plain C++ over a small window list; the
// X11 adapter (X11WindowList) walks the real desktop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/OptionRecord.h"
#include "core/ports/Shell.h"

namespace q7400 {

// A top-level application window as the desktop lists it.
struct TopWindow {
    enum class State { Viewable, Iconified, Withdrawn };
    std::uint64_t id = 0;
    std::string caption;  // UTF-8
    State state = State::Viewable;
    bool overrideRedirect = false;  // menus, tooltips, drag icons: never managed, never take the focus
    bool own = false;               // one of the terminal's own windows
};

// How a paste into a window went.
enum class PasteResult {
    Pasted,    // the window had the input focus and received the paste keystroke
    Vanished,  // the window went away before it could take the paste
    NoFocus,   // the window never took the input focus: nothing was sent
};

// The desktop's top-level windows and the paste keystroke.
class WindowList {
public:
    virtual ~WindowList() = default;
    // False where there is no X11 display (e.g. a Wayland session without XWayland for the terminal).
    virtual bool available() const = 0;
    // The application windows in stacking order, topmost first.
    virtual std::vector<TopWindow> windowsTopmostFirst() = 0;
    // Activates the window (restoring it when iconified), sends it the paste keystroke once it has the input
    // focus, and gives the focus back to the terminal.
    virtual PasteResult paste(const TopWindow& window) = 0;
};

// True when the window can take a paste (shown or iconified, not override-redirect) and its caption holds
// applNames. applNames is Latin-1 (the option's encoding), the caption UTF-8.
bool IsTargetWindow(const TopWindow& window, const std::string& applNames);

// The index of the first target window in windows at or after from; nothing when there is none.
std::optional<std::size_t> FindTarget(const std::vector<TopWindow>& windows, const std::string& applNames,
                                      std::size_t from = 0);

// Latin-1 text as UTF-8.
std::string Latin1ToUtf8(const std::string& latin1);

// The texts of the boxes.
std::string TargetNotFoundText(const std::string& applNames);
std::string TargetNoFocusText(const std::string& applNames);
inline constexpr const char* kForwardNeedsX11 = "Forwarding to another application needs an X11 session";

class TextForwarding {
public:
    TextForwarding(const OptionRecord& options, WindowList& windows, WindowShell& shell)
        : options_(options), windows_(windows), shell_(shell) {}

    // Makes the first window whose caption contains ApplNames paste the clipboard; says so in a box when there
    // is none or it does not take the paste. Does nothing while ApplNames is empty. True when the target was
    // found (and took the paste, or is the terminal itself).
    bool ForwardToTarget();

private:
    const OptionRecord& options_;
    WindowList& windows_;
    WindowShell& shell_;
};

}  // namespace q7400
