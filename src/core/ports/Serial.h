// The serial port to the decoder as the device link drives it, and what the port reports: received bytes, line
// errors and the loss of the device, on the window's thread. Bytes flow one way: the port hands what it read to
// the link, which hands it to the receive side.
#pragma once

#include <string>
#include <string_view>

namespace q7400 {

// The line errors the driver reports (the serial control's event codes).
inline constexpr int kCommErFrame = 1004;     // framing error
inline constexpr int kCommErOverrun = 1006;   // port (hardware) overrun
inline constexpr int kCommErRxOver = 1008;    // receive buffer overflow
inline constexpr int kCommErRxParity = 1009;  // parity error
inline constexpr int kCommErTxFull = 1010;    // a write the driver refused

// ProbePort answers.
inline constexpr int kPortMissing = 0;
inline constexpr int kPortFree = 1;
inline constexpr int kPortBusy = 2;

// What the port reports.
class SerialEvents {
public:
    virtual ~SerialEvents() = default;
    // Bytes read from the device, in the order received, one byte a character.
    virtual void bytesReceived(std::string_view bytes) = 0;
    // One of the line error codes above.
    virtual void lineError(int code) = 0;
    // The device vanished or failed while open. The port is already closed; what it read before the loss has
    // been handed on.
    virtual void portLost(std::string_view reason) = 0;
};

// The serial control: the port named PortPrefix + number, its line parameters, flow control and I/O.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Where the port reports; none until set.
    virtual void setEvents(SerialEvents* events) = 0;
    // Opens the port with the configured name and parameters; on failure returns false and sets error to a
    // description that names the device.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes one command string in one piece; false when the driver refuses it.
    virtual bool write(std::string_view bytes) = 0;
    // While held, the port hands nothing on: what it receives is kept (read from the driver, so that a device that
    // hangs up meanwhile loses none of it) and handed on in one piece once the hold ends. A command sequence holds
    // the port so that what the decoder answers is handled after the sequence that asked for it.
    virtual void holdInput(bool held) = 0;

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

}  // namespace q7400
