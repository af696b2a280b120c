#include "core/link/PortDevices.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/ports/Serial.h"
#include "core/settings/Registry.h"

namespace q7400 {

namespace {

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
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// An on-board port node whose driver found no UART behind it reports the type 0 (unknown) in sysfs.
bool UartPresent(dev_t device) {
    std::ifstream in("/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/type");
    int type = -1;
    return !(in >> type) || type != 0;
}

// A flock or record lock on the device node, as the kernel lists them in /proc/locks ("... MAJ:MIN:INODE ...",
// the file system's device numbers in hexadecimal).
bool LockedInKernel(const struct stat& node) {
    std::ifstream in("/proc/locks");
    std::array<char, 64> want{};
    std::snprintf(want.data(), want.size(), "%02x:%02x:%lu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long>(node.st_ino));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        for (std::string f; fields >> f;) {
            if (f == want.data()) {
                return true;
            }
        }
    }
    return false;
}

// The devices other processes hold open, among those whose descriptors this user may see. One pass over
// /proc serves the eight probes of a dialog's port list: the answer is kept for kOpenDevicesMaxAgeMs.
const std::set<std::string>& DevicesOpenElsewhere() {
    static std::set<std::string> paths;
    static std::chrono::steady_clock::time_point readAt;
    static bool read = false;
    const auto now = std::chrono::steady_clock::now();
    if (read && now - readAt < std::chrono::milliseconds(kOpenDevicesMaxAgeMs)) {
        return paths;
    }
    paths.clear();
    read = true;
    readAt = now;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return paths;
    }
    while (const dirent* e = ::readdir(proc)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        const std::string fdDir = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) {
            continue;  // another user's process, or it has ended
        }
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') {
                continue;
            }
            char target[PATH_MAX];
            const ssize_t n = ::readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
            if (n > 5 && std::string_view(target, 5) == "/dev/") {
                paths.emplace(target, static_cast<std::size_t>(n));
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return paths;
}

bool OpenElsewhere(const std::string& path) {
    return DevicesOpenElsewhere().count(path) != 0;
}
}  // namespace

void SetLockFolders(std::string primary, std::string secondary) {
    lockPrimary = std::move(primary);
    lockSecondary = std::move(secondary);
}

std::string PortsFolder() {
    return VendorFolder() + "/ports";
}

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
    if (portName.empty() || portName.find('/') != std::string::npos || portName == "." || portName == "..") {
        dev.shown = "no device for " + portName;
        return dev;
    }
    const std::string link = PortsFolder() + "/" + portName;
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        dev.path = realPath(link);
        if (dev.path.empty()) {
            // A dangling link still names the device the user meant; opening it reports it missing.
            char target[PATH_MAX];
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
    // Nothing here opens the device: opening a serial port raises DTR, which resets many USB boards, and wakes
    // a program waiting on the other end of a pseudo-terminal.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || !UartPresent(st.st_rdev)) {
        return kPortMissing;
    }
    for (const std::string& folder : {lockPrimary, lockSecondary}) {
        if (processAlive(lockOwner(folder + "/" + lockName(path)))) {
            return kPortBusy;
        }
    }
    if (LockedInKernel(st) || OpenElsewhere(path)) {
        return kPortBusy;
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        if (reason != nullptr) {
            *reason = path + ": " + std::strerror(errno) +
                      " (serial devices belong to the group dialout: add your user to it, e.g. "
                      "\"sudo adduser $USER dialout\", and log in again)";
        }
    }
    return kPortFree;
}

std::string RefusedOpenText(const std::string& path, const std::string& libraryText) {
    if (const long owner = liveLockOwner(path); owner > 0) {
        std::string text = "the port is in use by process " + std::to_string(owner);
        std::ifstream comm("/proc/" + std::to_string(owner) + "/comm");
        std::string name;
        if (std::getline(comm, name) && !name.empty()) {
            text += " (" + name + ")";
        }
        return text;
    }
    if (ProbeDevice(path, nullptr) == kPortBusy) {
        return "the port is in use by another program";
    }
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
