/*
 * Turns the view's key, mouse and selection events into pausing and resuming the display and into
 * actions on the surface; findOpened and findClosed bracket a pause of the find bar's own, and
 * while the bar is open the keys leave the pause alone.
 */
#include "core/window/ViewInteractions.h"

namespace q7400 {

void ViewInteractions::keyDown(int keyCode, int shiftState) {
    if (findOpen_) {
        // The pause is the find bar's: Escape closes the bar, which ends it; the other keys change nothing.
        if (keyCode == keys::kEscape) {
            surface_.closeFind();
        }
        return;
    }
    const bool ctrl = (shiftState & keys::kCtrlMask) != 0;
    // Ctrl+A only pauses; a second Ctrl+A while already paused does nothing.
    if (keyCode == keys::kA && ctrl && !pause_.paused()) {
        pause_.pause();
    }
    if (keyCode == keys::kPause) {
        pause_.pause();
    }
    if (keyCode == keys::kEscape && pause_.paused()) {
        pause_.resume();
    }
    // Every key that reaches here refreshes the panel; while running, the caret also returns to
    // the end.
    if (pause_.paused()) {
        surface_.setStatusPanel("PAUSE");
    } else {
        surface_.moveCaretToEnd();
        surface_.setStatusPanel(connection_.StatusText());
    }
}

bool ViewInteractions::keyUp(int keyCode, int shiftState) {
    const bool ctrlC = keyCode == keys::kC && (shiftState & keys::kCtrlMask) != 0;
    if (ctrlC && pause_.paused() && !findOpen_) {
        pause_.resume();
        surface_.moveCaretToEnd();
        surface_.setStatusPanel(connection_.StatusText());
    }
    // Pause, Space and Ctrl+C are swallowed whether or not a resume happened here.
    return keyCode == keys::kPause || keyCode == keys::kSpace || ctrlC;
}

void ViewInteractions::findOpened() {
    if (findOpen_) {
        return;
    }
    findOpen_ = true;
    // Only a pause this bar made is recorded, so findClosed ends that one and leaves an operator's
    // earlier pause in place.
    findPaused_ = !pause_.paused();
    if (findPaused_) {
        pause_.pause();
    }
    surface_.setStatusPanel("PAUSE");
}

void ViewInteractions::findClosed() {
    if (!findOpen_) {
        return;
    }
    findOpen_ = false;
    if (findPaused_) {
        findPaused_ = false;
        pause_.resume();
        surface_.moveCaretToEnd();
        surface_.setStatusPanel(connection_.StatusText());
    }
}

void ViewInteractions::doubleClick() {
    doubleClicked_ = true;
}

void ViewInteractions::selectionChanged() {
    // Only the first selection change after a double click copies; an empty selection leaves the
    // clipboard as it was.
    if (doubleClicked_) {
        selectedText_ = surface_.selectedText();
        if (!selectedText_.empty()) {
            surface_.setClipboardText(selectedText_);
        }
        doubleClicked_ = false;
    }
    if (!pause_.paused()) {
        surface_.moveCaretToEnd();
    }
}

void ViewInteractions::mouseUp(int button) {
    if (button == buttons::kRight && !surface_.clipboardText().empty()) {
        surface_.forwardClipboard();
    }
}

}  // namespace q7400
