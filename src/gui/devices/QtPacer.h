// The pause after a command character in the window: the event loop keeps running (repaints, timers,
// serial notifications) but takes no user input, so the window does not freeze and no click cuts in.
#pragma once

#include "core/ports/Timing.h"

namespace q7400 {

class QtPacer final : public Pacer {
public:
    // Returns after at least milliseconds.
    void pause(int milliseconds) override;
};

}  // namespace q7400
