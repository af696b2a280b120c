// The main window's controls that follow the connection: the sixteen memory buttons with Init, the two LEDs
// lying on top of each other, the mode list over the MOD panel and the Port panel's tooltip.
#pragma once

#include <string_view>

namespace q7400 {

class LinkControls {
public:
    virtual ~LinkControls() = default;
    virtual void setMemoryButtonsEnabled(bool enabled) = 0;
    // Brings the green LED (true) or the red LED (false) to the front.
    virtual void showLed(bool green) = 0;
    // Shows the mode list with text in its text field.
    virtual void showModeList(std::string_view text) = 0;
    // Hides the mode list and lets pending window events run once (no user input), so the window is
    // repainted before a command sequence starts.
    virtual void hideModeList() = 0;
    // The tooltip of the bottom bar's "Port" panel.
    virtual void setPortToolTip(std::string_view text) = 0;
};

}  // namespace q7400
