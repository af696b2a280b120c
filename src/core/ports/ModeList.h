// The drop-down mode list over the MOD panel, which a right click on MOD shows.
#pragma once

#include <string_view>

namespace q7400 {

class ModeList {
public:
    virtual ~ModeList() = default;
    virtual void clear() = 0;
    virtual void addItem(int position, std::string_view text, int data) = 0;
};

}  // namespace q7400
