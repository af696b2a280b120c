// The window's three status bars as the core writes them: the two device bars Bar(0), Bar(1) and the bottom
// StatusBar (panels "Port", "Status", "Text", "Print", "Time"). The core keeps what it shows; it never reads a
// panel back.
#pragma once

#include <string_view>

namespace q7400 {

enum class Bar { Device0 = 0, Device1 = 1, Main = 2 };

class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void setText(Bar bar, std::string_view key, std::string_view text) = 0;
    virtual void setBarEnabled(Bar bar, bool enabled) = 0;
    virtual void setBarVisible(Bar bar, bool visible) = 0;
    // Width of the bottom bar's "Text" panel in the window's layout unit (one character cell).
    virtual int textPanelWidth() const = 0;
};

}  // namespace q7400
