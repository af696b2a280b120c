// The serial settings dialog ("CommPort Properties") without its widgets: which ports the list offers
// and with which marks, the preselection from the serial control's settings string, the settings string built
// from the lists, and OK's flow (port change, settings, flow control, the three stored values). The serial
// control is reached through SerialControl; the widgets only show a SerialForm and hand the edited copy back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/Settings.h"

namespace q7400 {

// The serial control as the dialog uses it (the composition root connects it to the port and the link).
class SerialControl {
public:
    virtual ~SerialControl() = default;
    virtual int portNumber() const = 0;
    virtual bool setPortNumber(int number, std::string& error) = 0;
    virtual std::string settings() const = 0;
    virtual bool setSettings(std::string_view settings, std::string& error) = 0;
    virtual int handshaking() const = 0;
    virtual bool setHandshaking(int mode, std::string& error) = 0;
    virtual bool isOpen() const = 0;
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    // kPortMissing, kPortFree or kPortBusy (link/Device.h); reason tells why a free port may not open.
    virtual int ProbePort(std::string_view name, std::string* reason) = 0;
    // The device named on the command line (--port) that the port opens instead of its number's device, or "".
    virtual std::string deviceOverride() const { return {}; }
    // From now on the port opens its number's device.
    virtual void dropDeviceOverride() {}
};

// The entries of the four line-setting lists, in their order.
inline constexpr std::array<const char*, 6> kSpeedEntries{"110", "300", "600", "1200", "2400", "4800"};
inline constexpr std::array<const char*, 2> kDataBitsEntries{"7", "8"};
inline constexpr std::array<const char*, 5> kParityEntries{"Even", "Odd", "None", "Mark", "Space"};
inline constexpr std::array<const char*, 2> kStopBitsEntries{"1", "2"};
// The flow-control buttons, FlowChoice 0 to 3.
inline constexpr std::array<const char*, 4> kFlowCaptions{"None", "Xon/Xoff", "RTS", "Xon/RTS"};
inline constexpr std::array<const char*, 4> kFlowToolTips{"No flow control", "Use software", "Use hardware",
                                                          "Use both software and hardware"};
inline constexpr const char* kPortToolTip =
    "Set serial port,  '*' means that the serial port exists but is already opened by another application, '=' "
    "means that this port is opened by this application.";
// The ports the list offers: prefix + 1 to prefix + kListedPorts, whether or not their device exists.
inline constexpr int kListedPorts = 16;
// The mark of a listed port whose name leads to no device (yet): map it to one.
inline constexpr const char* kNoDeviceMark = " (no device)";
// The entry of a device named on the command line, followed by its path: the port opens it until another port
// is chosen.
inline constexpr const char* kOverrideEntry = "--port ";
inline constexpr const char* kNoPortSelected = "No serial port is selected: choose one of the listed ports.";

// The selected entry of each line-setting list; -1 for none.
struct LineChoice {
    int speed = -1;
    int dataBits = -1;
    int parity = -1;
    int stopBits = -1;
    friend bool operator==(const LineChoice&, const LineChoice&) = default;
};

// Preselection from a settings string such as "1200,o,7,2", split at its commas: each list gets the entry
// equal to its field (the parity by its lower-case letter, case-sensitive); a field without an equal entry,
// or a string that is not four fields, leaves that list without a selection.
LineChoice PreselectLine(std::string_view settings);
// The settings string handed to the serial control: speed, the parity entry's first letter, data bits, stop
// bits, comma-separated ("1200,O,7,2"); a list without a selection gives an empty field.
std::string BuildSettings(const LineChoice& line);

struct SerialForm {
    std::vector<std::string> ports;  // "COM1=", "COM2", "COM3*", "COM9 (no device)", "--port /dev/pts/4="
    int port = -1;                   // selected entry of ports; -1 for none
    LineChoice line;
    int flow = 0;  // FlowChoice
    bool okEnabled = false;
    std::vector<std::string> reasons;  // per entry of ports: why opening it will fail ("" when nothing is known)
    std::vector<std::string> targets;  // per entry: the device its name leads to now ("" for none)
    std::vector<std::string> mapTo;    // per entry: the device it is to lead to once OK is pressed (the edits)
};

// The port number of a list entry ("COM3*" or "COM9 (no device)" give 3 and 9), or 0 (the --port entry).
int PortEntryNumber(std::string_view entry, std::string_view prefix);

// Probes prefix + 1 to prefix + kListedPorts and fills form.ports, form.reasons, form.targets, form.mapTo and
// form.okEnabled, with the --port entry first while the control has one; selects the entry of port `select`
// (the --port entry while there is one).
void ProbePorts(SerialForm& form, SerialControl& control, std::string_view prefix, int select);
// Fills every control from the serial control's present state.
SerialForm LoadPropertySettings(SerialControl& control, std::string_view prefix);

struct SerialApplyResult {
    bool close = false;   // stored; the dialog closes
    std::string message;  // the refusal to show (warning icon, program title) when the dialog stays open ("" for
                          // none: the user declined a question)
};
// Asked before the open port is led to another device; true goes on.
using SerialConfirm = std::function<bool(const std::string& question)>;
// OK: checks every edited mapping (a refusal changes nothing), asks before the open port's own mapping changes
// (a "no" changes nothing), writes the links, changes the port when another is selected or the open port's
// device changed (closing and reopening an open link; a refusal sets the number back), then applies the settings
// string and the flow control. A selection that names no listed port changes nothing.
SerialApplyResult ApplySerialSettings(const SerialForm& form, SerialControl& control, std::string_view prefix,
                                      const SerialConfirm& confirm = {});
// What OK stores once the choice is applied: "Settings" (as the control reports it), "CommPort" and
// "Handshaking".
void StoreSerialSettings(const SerialControl& control, const SettingsStore& store);

}  // namespace q7400

namespace q7400 {

// --- Mapping a port name to a device (the link "<ports folder>/COMn") ---

// The devices offered for mapping: the stable /dev/serial/by-id names first (sorted), then the given device
// paths ordered ttyS, ttyUSB, ttyACM (by number), then any others. Duplicates are dropped.
std::vector<std::string> OrderDeviceChoices(std::vector<std::string> byId, std::vector<std::string> devices);
// The /dev/serial/by-id names present on this machine (full paths).
std::vector<std::string> SerialByIdNames();

// Whether device may be mapped to: an absolute path to a character device (a serial device or a
// pseudo-terminal); error says why not, naming the port.
bool CheckMapTarget(std::string_view name, const std::string& device, std::string& error);
// Points the port `name` (prefix + 1..kListedPorts) at device by writing the link in the ports folder, replacing
// a link that is there. Refuses a name that is not a port name (a path separator or other junk), a device that
// CheckMapTarget refuses, and a ports-folder entry that is not a link. Nothing outside the ports folder is
// written.
bool MapPort(std::string_view name, std::string_view prefix, const std::string& device, std::string& error);

// Whether a printer port may lead to path: an absolute path to a character device, a FIFO or a regular file,
// or to a file not made yet (outside /dev) in a folder that exists ("print to file"); error says why not.
bool CheckPrinterTarget(int port, const std::string& path, std::string& error);
// Points LPT1 or LPT2 at path (checked as above) by writing the link "<ports folder>/LPTn".
bool MapPrinter(int port, const std::string& path, std::string& error);

// What the selected port leads to, for the line under the port list: "/dev/ttyUSB0 — FT232R USB UART, serial
// A12345", the path alone when nothing is known of it, or "no device" when the path is empty or missing.
std::string DeviceInfoText(const std::string& path, const std::string& description, const std::string& serial);

}  // namespace q7400
