// The small interfaces through which the device link works: the serial port, the two timers, the pause
// between command characters, and the window controls that follow the connection state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q7400 {

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the port with the configured name and parameters; on failure returns false and sets error to a
    // description that names the device.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes one command string in one piece; false when the driver refuses it.
    virtual bool write(std::string_view bytes) = 0;
    // Reads at most maxBytes of the waiting input.
    virtual std::string read(std::size_t maxBytes) = 0;
    virtual std::size_t bytesAvailable() const = 0;
};

class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// The pause after a command character. The window's implementation keeps the event loop running without
// user input and without reading the port; tests advance a virtual clock.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void pause(int milliseconds) = 0;
};

// The main window's controls that follow the connection: the sixteen memory buttons with Init, and the two
// LEDs lying on top of each other.
class LinkControls {
public:
    virtual ~LinkControls() = default;
    virtual void setMemoryButtonsEnabled(bool enabled) = 0;
    // Brings the green LED (true) or the red LED (false) to the front.
    virtual void showLed(bool green) = 0;
};

}  // namespace q7400
