/*
 * Finds the device file behind a configured port name, tells whether that device is missing, free
 * or held, and explains why opening it was refused. A port name resolves first through a symbolic
 * link of that name in the ports folder, else through the number at its end to a default device.
 * ProbeDevice and RefusedOpenText both look for lock files in the two lock folders and treat a
 * lock as held when its process id names a live process. ProbeDevice then tries a non-blocking
 * open and an exclusive flock.
 */
#include "link/PortDevices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "link/Device.h"
#include "settings/Registry.h"

namespace q7400 {

namespace {

// The two folders searched for lock files, in this order; SetLockFolders replaces both.
std::string lockPrimary = "/run/lock";
std::string lockSecondary = "/var/lock";

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr) {
        return {};
    }
    return buf;
}

// The lock file name a serial library writes for a device: the path below /dev with "/" made "_".
std::string lockName(const std::string& path) {
    // Example: "/dev/ttyUSB0" gives "LCK..ttyUSB0", and "/dev/serial/by-id/x" gives
    // "LCK..serial_by-id_x".
    std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + name;
}

// The process id in a lock file: ASCII (possibly padded) or, in the oldest form, a 4-byte binary int.
long lockOwner(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return 0;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t i = 0;
    // Leading blanks are skipped and strtol reads the digits, so "   4321\n" gives 4321; an
    // unreadable, empty or otherwise shaped file gives 0.
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t')) {
        ++i;
    }
    if (i < data.size() && data[i] >= '0' && data[i] <= '9') {
        return std::strtol(data.c_str() + i, nullptr, 10);
    }
    if (data.size() == 4) {
        int pid = 0;
        std::memcpy(&pid, data.data(), 4);
        return pid;
    }
    return 0;
}

bool processAlive(long pid) {
    // Signal 0 only tests whether the process exists; EPERM means it exists under another user. A
    // pid of 0 or less is never alive, which also keeps kill away from process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

void SetLockFolders(std::string primary, std::string secondary) {
    lockPrimary = std::move(primary);
    lockSecondary = std::move(secondary);
}

std::string PortsFolder() {
    return VendorFolder() + "/ports";
}

// 1 to 4 give ttyS0 to ttyS3, 5 and 6 give ttyUSB0 and ttyUSB1, 7 and 8 give ttyACM0 and ttyACM1,
// so 6 gives "/dev/ttyUSB1"; any other number gives an empty string.
std::string DefaultPortDevice(int n) {
    if (n >= 1 && n <= 4) {
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    if (n >= 5 && n <= 6) {
        return "/dev/ttyUSB" + std::to_string(n - 5);
    }
    if (n >= 7 && n <= 8) {
        return "/dev/ttyACM" + std::to_string(n - 7);
    }
    return {};
}

// The name must be the prefix followed by one to six digits; with prefix "COM", "COM3" gives 3,
// while "COM3a" and "COM" give 0. Six digits keep n within int range.
int PortNumberOf(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 6) {
        return 0;
    }
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

PortDevice ResolvePortDevice(std::string_view name, std::string_view prefix) {
    PortDevice dev;
    const std::string portName(name);
    // A name with "/" or a dot name could reach outside the ports folder, so it never gets a
    // device.
    if (portName.empty() || portName.find('/') != std::string::npos || portName == "." || portName == "..") {
        dev.shown = "no device for " + portName;
        return dev;
    }
    const std::string link = PortsFolder() + "/" + portName;
    struct stat st {};
    // lstat looks at the link itself, not at what it points to.
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        dev.path = realPath(link);
        if (dev.path.empty()) {
            // A dangling link still names the device the user meant; opening it reports it missing.
            char target[PATH_MAX];
            // readlink writes no terminating zero; only n bytes are taken. A relative target is
            // read against the ports folder.
            ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0) {
                dev.path.assign(target, static_cast<std::size_t>(n));
                if (dev.path.front() != '/') {
                    dev.path = PortsFolder() + "/" + dev.path;
                }
            }
        }
        dev.shown = portName + " -> " + dev.path;
        return dev;
    }
    // Without a link, the name's number picks a default device. When realpath fails, for example
    // because the device is absent, the unresolved default is kept.
    const std::string fallback = DefaultPortDevice(PortNumberOf(name, prefix));
    if (fallback.empty()) {
        dev.shown = "no device for " + portName;
        return dev;
    }
    const std::string resolved = realPath(fallback);
    dev.path = resolved.empty() ? fallback : resolved;
    dev.shown = dev.path;
    return dev;
}

namespace {

// The live process named by a lock file of the device at path, or 0.
long liveLockOwner(const std::string& path) {
    for (const std::string& folder : {lockPrimary, lockSecondary}) {
        const long pid = lockOwner(folder + "/" + lockName(path));
        if (processAlive(pid)) {
            return pid;
        }
    }
    return 0;
}

}  // namespace

int ProbeDevice(const std::string& path, std::string* reason) {
    if (reason != nullptr) {
        reason->clear();
    }
    struct stat st {};
    // A path that does not exist or is not a character device counts as missing.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return kPortMissing;
    }
    for (const std::string& folder : {lockPrimary, lockSecondary}) {
        if (processAlive(lockOwner(folder + "/" + lockName(path)))) {
            return kPortBusy;
        }
    }
    // Non-blocking, and never as our controlling terminal: the probe must not wait for a carrier.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        switch (err) {
            case EBUSY:
                return kPortBusy;
            case EACCES:
            case EPERM:
                if (reason != nullptr) {
                    *reason = path + ": " + std::strerror(err) +
                              " (serial devices belong to the group dialout: add your user to it, e.g. "
                              "\"sudo adduser $USER dialout\", and log in again)";
                }
                // A refused permission still counts as free, since the device is there; reason
                // carries the explanation.
                return kPortFree;
            case ENOENT:
            case ENXIO:
            case ENODEV:
            case EIO:  // an on-board port node without a UART behind it
                return kPortMissing;
            default:
                if (reason != nullptr) {
                    *reason = path + ": " + std::strerror(err);
                }
                return kPortFree;
        }
    }
    int answer = kPortFree;
    // Only a lock held elsewhere (EWOULDBLOCK) makes the port busy; any other flock failure leaves
    // it free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        answer = kPortBusy;
    }
    ::close(fd);
    return answer;
}

std::string RefusedOpenText(const std::string& path, const std::string& libraryText) {
    if (const long owner = liveLockOwner(path); owner > 0) {
        std::string text = "the port is in use by process " + std::to_string(owner);
        std::ifstream comm("/proc/" + std::to_string(owner) + "/comm");
        std::string name;
        // The owner's command name comes from /proc; it is left out when that file cannot be read.
        if (std::getline(comm, name) && !name.empty()) {
            text += " (" + name + ")";
        }
        return text;
    }
    if (ProbeDevice(path, nullptr) == kPortBusy) {
        return "the port is in use by another program";
    }
    // A second open shows whether permissions caused the refusal; when it succeeds, the library's
    // own text is returned unchanged.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return libraryText;
    }
    if (errno == EACCES || errno == EPERM) {
        return libraryText + " - serial devices belong to the group dialout; add your user to it and log in again";
    }
    return libraryText;
}

}  // namespace q7400
