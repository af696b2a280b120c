// The small interfaces through which the device link works: the serial port, the events it raises, the two
// timers, the pause between command characters, and the window controls that follow the connection state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q7400 {

// Serial event codes (CommEvent): data received, and the line errors the driver reports.
inline constexpr int kCommEvReceive = 2;
inline constexpr int kCommErFrame = 1004;     // framing error
inline constexpr int kCommErOverrun = 1006;   // port (hardware) overrun
inline constexpr int kCommErRxOver = 1008;    // receive buffer overflow
inline constexpr int kCommErRxParity = 1009;  // parity error
inline constexpr int kCommErTxFull = 1010;    // a write the driver refused

// ProbePort answers.
inline constexpr int kPortMissing = 0;
inline constexpr int kPortFree = 1;
inline constexpr int kPortBusy = 2;

// The serial control: the port named PortPrefix + number, its line parameters, flow control and I/O.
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
    // Reads at most maxBytes of the waiting input; each byte is one character.
    virtual std::string read(std::size_t maxBytes) = 0;
    virtual std::size_t bytesAvailable() const = 0;

    // CommPort: refused (false, error set) while the port is open or for a number below 1.
    virtual int portNumber() const = 0;
    virtual bool setPortNumber(int number, std::string& error) = 0;
    // Settings "speed,parity,data,stop", e.g. "4800,n,8,1": the parity letter is taken in either case and
    // reported in lower case. A refused string leaves the settings as they were and sets error.
    virtual std::string settings() const = 0;
    virtual bool setSettings(std::string_view settings, std::string& error) = 0;
    // Handshaking: 0 none, 1 Xon/Xoff, 2 RTS/CTS, 3 both.
    virtual int handshaking() const = 0;
    virtual bool setHandshaking(int mode, std::string& error) = 0;
    // The device behind the port, for the Port panel's tooltip (the path, or why there is none).
    virtual std::string deviceDescription() const = 0;
    // kPortMissing, kPortFree or kPortBusy for a port name such as "COM3" (this port, when open, is busy).
    // A device that exists but may not be opened answers kPortFree; reason (when given) then says why
    // opening it will fail, and is emptied otherwise.
    virtual int ProbePort(std::string_view name, std::string* reason) = 0;
};

// What the serial port reports to the link, on the window's thread.
class SerialEvents {
public:
    virtual ~SerialEvents() = default;
    // kCommEvReceive when input waits (raised again while input remains), or one of the error codes.
    virtual void OnComm(int event) = 0;
    // The device vanished or failed while open. The port is already closed; what was received before the
    // loss can still be read from it.
    virtual void OnPortLost(std::string_view reason) = 0;
};

class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// The pause after a command character. The window's implementation keeps the event loop running without
// user input; the link itself holds back received data and timer work until its command sequence has ended.
// Tests advance a virtual clock.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void pause(int milliseconds) = 0;
};

// The main window's controls that follow the connection: the sixteen memory buttons with Init, the two
// LEDs lying on top of each other, the mode list over the MOD panel and the Port panel's tooltip.
class LinkControls {
public:
    virtual ~LinkControls() = default;
    virtual void setMemoryButtonsEnabled(bool enabled) = 0;
    // Brings the green LED (true) or the red LED (false) to the front.
    virtual void showLed(bool green) = 0;
    // Makes the mode list ModSel visible with text in its text field.
    virtual void showModeList(std::string_view text) = 0;
    // Hides the mode list and lets pending window events run once (no user input), so the window is
    // repainted before a command sequence starts.
    virtual void hideModeList() = 0;
    // The tooltip of the bottom bar's "Port" panel.
    virtual void setPortToolTip(std::string_view text) = 0;
};

}  // namespace q7400
