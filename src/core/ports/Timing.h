// Time as the link's work is paced: the window's timers, and the pause after a command character.
#pragma once

namespace q7400 {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// The pause after a command character. The window's implementation keeps the event loop running without user
// input; the link holds received data and timer work back until its command sequence has ended. Tests advance a
// virtual clock.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void pause(int milliseconds) = 0;
};

}  // namespace q7400
