// Small helpers on the decoder's texts.
#pragma once

#include <string_view>

namespace q7400 {

// The text without its leading and trailing spaces (the decoder pads its fields and values with them).
inline std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace q7400
