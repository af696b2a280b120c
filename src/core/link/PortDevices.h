// Port names to devices: "COM"n is the symbolic link "<vendor folder>/ports/COMn" when there is one, else a
// fixed default (COM1-4 on-board /dev/ttyS0-3, COM5-6 USB /dev/ttyUSB0-1, COM7-8 USB /dev/ttyACM0-1). Also
// tells whether a device exists and whether another program holds it.
#pragma once

#include <string>
#include <string_view>

namespace q7400 {

// "<vendor folder>/ports", where a COMn link may point a port name at any device.
std::string PortsFolder();

// The default device of port number n (1..8), or "" for other numbers.
std::string DefaultPortDevice(int n);

// The port number of a name such as "COM3" with the given prefix, or 0 when the name is not prefix + digits.
int PortNumberOf(std::string_view name, std::string_view prefix);

struct PortDevice {
    std::string path;   // the device to open, links resolved ("" when the name maps to nothing)
    std::string shown;  // what the Port panel's tooltip shows: "/dev/ttyUSB0", "COM3 -> /dev/pts/4", ...
};

// Maps a port name to its device. A link in the ports folder wins over the default; a dangling link gives
// its target as the path (so opening reports that device as missing).
PortDevice ResolvePortDevice(std::string_view name, std::string_view prefix);

// Whether the device at path exists and is free: kPortMissing, kPortFree or kPortBusy (link/Device.h),
// found without opening the device (an opening raises DTR, which resets many USB boards). Missing: no
// character device there, or an on-board port whose driver found no UART (sysfs type 0). Busy: a lock file
// "LCK..<name>" in /run/lock or /var/lock of a live process, a flock or record lock on it (/proc/locks), or
// another process of this user holding it open (/proc/<pid>/fd, read once for the probes of the next
// kOpenDevicesMaxAgeMs). A process of another user that holds it
// without a lock cannot be seen: the port then answers kPortFree and opening it reports the refusal. A device
// this user may not open answers kPortFree; reason then tells why (with the hint about the dialout group)
// and is emptied otherwise.
int ProbeDevice(const std::string& path, std::string* reason);
// How long one reading of the processes' open devices serves later probes, in milliseconds.
inline constexpr int kOpenDevicesMaxAgeMs = 250;

// The lock file folders searched by ProbeDevice; tests may point them elsewhere.
void SetLockFolders(std::string primary, std::string secondary);

// Why the serial library refused to open the device at path with what it calls a permission error (it says so
// for a lock file held by another program as well): "in use by process N (name)" when a lock file names a live
// process, "in use by another program" when the device is otherwise held, libraryText with the dialout hint
// when access is really denied, else libraryText alone.
std::string RefusedOpenText(const std::string& path, const std::string& libraryText);

}  // namespace q7400
