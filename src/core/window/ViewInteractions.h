// What the user does in the terminal view: pausing and resuming the display, copying a double-clicked word,
// forwarding the clipboard with the right mouse button, and the pause while the find bar is open. The widget reports
// its events here with the key codes and button numbers the logic is written in; the logic switches the display's pause
// and acts on the view through a small surface. Plain C++, tested without a display.
#pragma once

#include <string>

#include "core/ports/Link.h"
#include "core/ports/View.h"

namespace q7400 {

// The parts of the terminal view and the window that the interactions touch.
class ViewSurface {
public:
    virtual ~ViewSurface() = default;
    virtual void moveCaretToEnd() = 0;
    virtual std::string selectedText() const = 0;
    virtual void setStatusPanel(const std::string& text) = 0;
    virtual std::string clipboardText() const = 0;
    // Empties the clipboard and puts text on it (also on the PRIMARY selection where there is one).
    virtual void setClipboardText(const std::string& text) = 0;
    // Sends the clipboard to the target application's window.
    virtual void forwardClipboard() = 0;
    // Closes the find bar (Escape in the view while it is open); the bar reports findClosed().
    virtual void closeFind() = 0;
};

namespace keys {
inline constexpr int kPause = 19;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kA = 65;
inline constexpr int kC = 67;
inline constexpr int kCtrlMask = 2;  // bit of the shift state
}  // namespace keys

namespace buttons {
inline constexpr int kLeft = 1;
inline constexpr int kRight = 2;
inline constexpr int kMiddle = 4;
}  // namespace buttons

class ViewInteractions {
public:
    ViewInteractions(DisplayPause& pause, const ConnectionState& connection, ViewSurface& surface)
        : pause_(pause), connection_(connection), surface_(surface) {}

    void keyDown(int keyCode, int shiftState);
    // True when the key-up is swallowed (the view must not handle it).
    bool keyUp(int keyCode, int shiftState);
    void doubleClick();
    void selectionChanged();
    void mouseUp(int button);

    // The find bar opened: the display pauses as by the pause keys, so that the text searched stands still and
    // what arrives meanwhile waits for the view. While the bar is open the pause is the bar's: Escape in the view
    // closes the bar, and the release of Ctrl+C (copying a match) does not resume.
    void findOpened();
    // The find bar closed: the pause it made ends, the caret goes to the end and the view shows what came
    // meanwhile. A pause the operator made before the bar opened goes on.
    void findClosed();
    bool findOpen() const { return findOpen_; }

    // The selection captured by the last copy.
    const std::string& SelectedText() const { return selectedText_; }

private:
    DisplayPause& pause_;
    const ConnectionState& connection_;
    ViewSurface& surface_;
    bool doubleClicked_ = false;  // a double click happened; the next selection change copies the selection
    bool findOpen_ = false;
    bool findPaused_ = false;  // the find bar made the pause
    std::string selectedText_;
};

}  // namespace q7400
