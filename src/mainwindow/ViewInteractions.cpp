/*
 * Handles keys, double clicks, selection changes and mouse releases in the terminal view. It keeps
 * a pause flag and the double-click state in state_ and acts on the view through surface_. While
 * paused, the status panel reads PAUSE and the caret is left where it is. On resuming, the caret
 * goes back to the end and the stored status text returns.
 */
#include "mainwindow/ViewInteractions.h"

namespace q7400 {

void ViewInteractions::keyDown(int keyCode, int shiftState) {
    const bool ctrl = (shiftState & keys::kCtrlMask) != 0;
    if (keyCode == keys::kA && ctrl && !state_.Paused) {
        state_.Paused = true;
    }
    if (keyCode == keys::kPause) {
        state_.Paused = true;
    }
    if (keyCode == keys::kEscape && state_.Paused) {
        state_.Paused = false;
    }
    if (state_.Paused) {
        surface_.setStatusPanel("PAUSE");
    } else {
        surface_.moveCaretToEnd();
        surface_.setStatusPanel(state_.StatusText);
    }
}

bool ViewInteractions::keyUp(int keyCode, int shiftState) {
    const bool ctrlC = keyCode == keys::kC && (shiftState & keys::kCtrlMask) != 0;
    if (ctrlC && state_.Paused) {
        state_.Paused = false;
        surface_.moveCaretToEnd();
        surface_.setStatusPanel(state_.StatusText);
    }
    // Returns true only for Pause, Space and Ctrl+C, whether or not a pause was ended.
    return keyCode == keys::kPause || keyCode == keys::kSpace || ctrlC;
}

void ViewInteractions::doubleClick() {
    state_.DoubleClicked = true;
}

void ViewInteractions::selectionChanged() {
    // Only a selection made by a double click is copied, and only when it is not empty. The flag
    // is then cleared, so a later selection is not copied.
    if (state_.DoubleClicked) {
        state_.SelectedText = surface_.selectedText();
        if (!state_.SelectedText.empty()) {
            surface_.setClipboardText(state_.SelectedText);
        }
        state_.DoubleClicked = false;
    }
    if (!state_.TrimmingView && !state_.Paused) {
        surface_.moveCaretToEnd();
    }
}

void ViewInteractions::mouseUp(int button) {
    if (button == buttons::kRight && !surface_.clipboardText().empty()) {
        surface_.forwardClipboard();
    }
}

}  // namespace q7400
