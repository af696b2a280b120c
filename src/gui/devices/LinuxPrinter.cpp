#include "gui/devices/LinuxPrinter.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/link/PortDevices.h"

namespace q7400 {

namespace {

// The character major of USB printers (usblp): their status carries no busy line.
constexpr unsigned kUsbPrinterMajor = 180;

// A file the port prints to: a regular file or FIFO, or a link to a file not yet made outside /dev.
bool IsPrintFile(const PrinterTarget& t, const struct stat* st) {
    if (st != nullptr) {
        return S_ISREG(st->st_mode) || S_ISFIFO(st->st_mode);
    }
    return t.linked && t.path.rfind("/dev/", 0) != 0;
}

std::string Why(const PrinterTarget& t, int err) {
    std::string text = t.shown + ": " + std::strerror(err);
    if (err == EACCES || err == EPERM) {
        text +=
            " (printer devices belong to the group lp: add your user to it, e.g. \"sudo adduser $USER lp\", "
            "and log in again)";
    }
    return text;
}

PrinterStatusRead Unreadable(std::string reason) {
    PrinterStatusRead r;
    r.kind = PrinterStatusRead::Kind::Unreadable;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

std::string DefaultPrinterDevice(int n) {
    return n == 1 || n == 2 ? "/dev/lp" + std::to_string(n - 1) : std::string();
}

PrinterTarget ResolvePrinterDevice(int n) {
    PrinterTarget t;
    const std::string name = "LPT" + std::to_string(n);
    struct stat st {};
    if (::lstat((PortsFolder() + "/" + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        t.path = ResolvePortDevice(name, "LPT").path;
        t.linked = true;
    } else {
        t.path = DefaultPrinterDevice(n);
    }
    t.shown = name + " (" + t.path + ")";
    return t;
}

PrinterStatusRead LinuxPrinter::readStatus(int port) {
    const PrinterTarget t = ResolvePrinterDevice(port);
    if (t.path.empty()) {
        return Unreadable("LPT" + std::to_string(port) + ": no device");
    }
    struct stat st {};
    if (::stat(t.path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT && IsPrintFile(t, nullptr)) {
            return PrinterStatusRead{PrinterStatusRead::Kind::File, 0, {}};
        }
        return Unreadable(Why(t, err));
    }
    if (IsPrintFile(t, &st)) {
        return PrinterStatusRead{PrinterStatusRead::Kind::File, 0, {}};
    }
    if (!S_ISCHR(st.st_mode)) {
        return Unreadable(t.shown + " is not a printer");
    }
    // Non-blocking: the lp driver then opens a printer that is off line or out of paper, to be asked.
    const int fd = ::open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY) {
            // The lp driver lets one program at a time open the printer: another one is printing on it.
            return PrinterStatusRead{PrinterStatusRead::Kind::Status, kStatusSelected | kStatusNoError, {}};
        }
        return Unreadable(Why(t, err));
    }
    int status = 0;
    const int rc = ::ioctl(fd, LPGETSTATUS, &status);
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        return Unreadable(err == ENOTTY || err == EINVAL ? t.shown + " is not a printer: " + std::strerror(err)
                                                         : Why(t, err));
    }
    PrinterStatusRead r;
    r.kind = PrinterStatusRead::Kind::Status;
    r.status = static_cast<unsigned>(status) & 0xFFu;
    if (::major(st.st_rdev) == kUsbPrinterMajor) {
        r.status |= kStatusNotBusy;
    }
    return r;
}

long LinuxPrinter::write(int port, std::string_view data, std::string& error) {
    const PrinterTarget t = ResolvePrinterDevice(port);
    struct stat st {};
    const bool exists = ::stat(t.path.c_str(), &st) == 0;
    const bool file = IsPrintFile(t, exists ? &st : nullptr);
    int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (file) {
        flags |= O_APPEND | O_CREAT;
    }
    const int fd = t.path.empty() ? -1 : ::open(t.path.c_str(), flags, 0644);
    if (fd < 0) {
        if (errno == EBUSY) {
            return 0;  // another program is printing: nothing taken now
        }
        error = t.path.empty() ? "LPT" + std::to_string(port) + ": no device" : Why(t, errno);
        return -1;
    }
    std::size_t done = 0;
    long result = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && done == 0) {
            error = Why(t, errno);
            result = -1;
        }
        break;  // the printer takes no more now
    }
    ::close(fd);
    return result < 0 ? -1 : static_cast<long>(done);
}

}  // namespace q7400
