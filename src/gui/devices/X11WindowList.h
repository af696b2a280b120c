// The desktop's windows on X11, for text forwarding. The windows come in stacking order, topmost first: the
// window manager's _NET_CLIENT_LIST_STACKING (reversed) when a window manager is running, else the root
// window's children, looking through frames to the client window that carries WM_STATE. Captions are
// _NET_WM_NAME (UTF-8), else WM_NAME. A paste activates the target (_NET_ACTIVE_WINDOW through the window
// manager, or raise and focus without one), waits a bounded time for the input focus while the event loop
// runs (the target may fetch the clipboard from the terminal meanwhile), sends Ctrl+V with the XTest
// extension, waits until the server has delivered it, and gives the focus back to the terminal's window.
// A window that vanishes on the way is passed over; Qt's own X error handler stays in place (errors are
// caught by a handler installed only around the requests made here, which passes every other error on).
#pragma once

#include <chrono>

#include "core/forward/TextForwarding.h"

typedef struct _XDisplay Display;

namespace q7400 {

class X11WindowList final : public WindowList {
public:
    // On Qt's X11 display; unavailable when the application does not run on X11.
    X11WindowList();

    bool available() const override;
    std::vector<TopWindow> windowsTopmostFirst() override;
    PasteResult paste(const TopWindow& window) override;

    // How long a paste waits for the target to take the input focus.
    static constexpr std::chrono::milliseconds kFocusWait{500};

private:
    bool windowManagerRunning();
    // True when the window manager was asked to activate the window (_NET_ACTIVE_WINDOW).
    bool activate(unsigned long window, bool iconified);
    bool hasFocus(unsigned long window);

    Display* display_ = nullptr;
    bool xtest_ = false;
};

}  // namespace q7400
