/*
 * Finds a top-level window whose caption contains the ApplNames text and pastes into it.
 * ForwardToTarget walks the windows topmost first through FindTarget and resumes after each match
 * the paste could not reach. Failures are reported in message boxes. Captions are compared in
 * UTF-8, so the option's Latin-1 text is converted first.
 */
#include "core/forward/TextForwarding.h"

namespace q7400 {

// Bytes below 0x80 are copied; every other byte becomes two bytes. Example: 0xE9 gives 0xC0|3 =
// 0xC3 and 0x80|0x29 = 0xA9.
std::string Latin1ToUtf8(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool IsTargetWindow(const TopWindow& window, const std::string& applNames) {
    // Override-redirect and withdrawn windows never match. The caption test is a case-sensitive
    // substring search.
    if (window.overrideRedirect || window.state == TopWindow::State::Withdrawn) {
        return false;
    }
    return window.caption.find(Latin1ToUtf8(applNames)) != std::string::npos;
}

std::optional<std::size_t> FindTarget(const std::vector<TopWindow>& windows, const std::string& applNames,
                                      std::size_t from) {
    for (std::size_t i = from; i < windows.size(); ++i) {
        if (IsTargetWindow(windows[i], applNames)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string TargetNotFoundText(const std::string& applNames) {
    return "Application \"" + applNames + "\" not found";
}

std::string TargetNoFocusText(const std::string& applNames) {
    return "Application \"" + applNames + "\" did not take the input focus: nothing was pasted";
}

bool TextForwarding::ForwardToTarget() {
    const std::string& names = options_.ApplNames;
    // An empty name returns false without a message.
    if (names.empty()) {
        return false;
    }
    if (!windows_.available()) {
        shell_.messageBox(kForwardNeedsX11, "", MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    const std::vector<TopWindow> windows = windows_.windowsTopmostFirst();
    // Each search resumes just after the last match, so a window that vanished is passed over and
    // the next lower match is tried.
    for (auto at = FindTarget(windows, names); at; at = FindTarget(windows, names, *at + 1)) {
        const TopWindow& target = windows[*at];
        if (target.own) {
            // The terminal finds itself: its view is read-only and takes no paste, so nothing is sent.
            return true;
        }
        switch (windows_.paste(target)) {
            case PasteResult::Pasted:
                return true;
            case PasteResult::Vanished:
                // Gone since the walk: it did not take the paste; the next match is the target.
                continue;
            case PasteResult::NoFocus:
                shell_.messageBox(TargetNoFocusText(names), "", MsgIcon::None, MsgButtons::Ok);
                return false;
        }
    }
    // Reached when no match took the paste, including when every match vanished.
    shell_.messageBox(TargetNotFoundText(names), "", MsgIcon::None, MsgButtons::Ok);
    return false;
}

}  // namespace q7400
