/*
 * Provides the simulator's serial endpoint: either a new pseudo-terminal whose master side it
 * keeps, or an existing device opened non-blocking and set raw at a chosen speed. For a pty,
 * Publish makes a symbolic link named after the COM port in the ports folder, pointing at the
 * slave path. Unpublish, also run by the destructor, removes that link only while it still points
 * there. An inotify descriptor watches the slave for openings, so the main loop can sleep while
 * nobody holds the line.
 */
#include "SimPort.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/link/PortDevices.h"  // PortsFolder: the folder of the COMn links the terminal reads

namespace q7400::sim {

namespace {

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Creates each folder along the path in turn, like "mkdir -p". For "/a/b" it tries "/a" then
// "/a/b", skipping the empty prefix before a leading slash. A folder that already exists is not an
// error.
bool MakeFolders(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            error = ErrnoText("cannot create folder " + partial);
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

// Picks the fastest table speed not above baud: 1000 gives B600 and 1200 gives B1200. A baud below
// 50 matches nothing and stays at B9600.
speed_t SpeedFor(long baud) {
    struct Pair {
        long baud;
        speed_t speed;
    };
    static constexpr Pair kSpeeds[] = {
        {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},      {200, B200},
        {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},    {4800, B4800},
        {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    speed_t best = B9600;
    for (const Pair& p : kSpeeds) {
        if (p.baud <= baud) {
            best = p.speed;
        }
    }
    return best;
}

std::string ReadLink(const std::string& path) {
    std::vector<char> buf(4096);
    // readlink does not end its text with a NUL, so the string is built from the returned length.
    // Any failure, such as the path not being a link, gives an empty string.
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
    return n < 0 ? std::string() : std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

SimPort::~SimPort() {
    // The link is removed before the descriptors close.
    Unpublish();
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (watchFd_ >= 0) {
        ::close(watchFd_);
    }
}

void SimPort::DrainOpenEvents() {
    if (watchFd_ < 0) {
        return;
    }
    char buf[1024];
    // The descriptor is non-blocking, so reading stops once no events are left.
    while (::read(watchFd_, buf, sizeof buf) > 0) {
    }
}

std::unique_ptr<SimPort> SimPort::OpenPty(std::string& error) {
    int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open a pseudo-terminal");
        return nullptr;
    }
    char name[256];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        error = ErrnoText("cannot prepare the pseudo-terminal");
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<SimPort> port(new SimPort(fd, name, true));
    port->MakeRaw();
    // Open and close the slave once: from then on the master reports a hang-up until a terminal opens it,
    // which is how the simulator tells whether anyone is listening.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        ::close(slave);
    }
    // While nobody holds the line, an opening of the slave is what the simulator waits for.
    port->watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the watch cannot be set up, watchFd_ stays -1 and the port works without opening notices.
    if (port->watchFd_ >= 0 && ::inotify_add_watch(port->watchFd_, name, IN_OPEN) < 0) {
        ::close(port->watchFd_);
        port->watchFd_ = -1;
    }
    return port;
}

std::unique_ptr<SimPort> SimPort::OpenDevice(const std::string& path, long baud, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText("cannot open " + path);
        return nullptr;
    }
    std::unique_ptr<SimPort> port(new SimPort(fd, path, false));
    termios t{};
    // A path that is not a terminal fails tcgetattr and is used as opened. CLOCAL ignores modem
    // control lines and CREAD enables receiving.
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&t, SpeedFor(baud));
        ::cfsetospeed(&t, SpeedFor(baud));
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return port;
}

void SimPort::MakeRaw() {
    termios t{};
    if (::tcgetattr(fd_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
}

bool SimPort::Publish(const std::string& portName, std::string& error) {
    const std::string folder = PortsFolder();
    if (!MakeFolders(folder, error)) {
        return false;
    }
    const std::string link = folder + "/" + portName;
    struct stat st {};
    // lstat looks at the link itself, while stat below follows it. A link whose target exists
    // belongs to a live port and is refused; one that cannot be followed is stale and gets
    // deleted.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = link + " exists and is not a symbolic link; choose another --port-name";
            return false;
        }
        struct stat target {};
        if (::stat(link.c_str(), &target) == 0) {
            error =
                portName + " is already published (" + link + " -> " + ReadLink(link) + "); choose another --port-name";
            return false;
        }
        ::unlink(link.c_str());  // stale: its device is gone
    }
    if (::symlink(path_.c_str(), link.c_str()) != 0) {
        error = ErrnoText("cannot create " + link);
        return false;
    }
    // Set only once the link exists, so Unpublish never removes a link this port did not make.
    linkPath_ = link;
    return true;
}

void SimPort::Unpublish() {
    if (linkPath_.empty()) {
        return;
    }
    // Another process may have replaced the link since; it is left alone unless it still leads to
    // this port's path.
    if (ReadLink(linkPath_) == path_) {
        ::unlink(linkPath_.c_str());
    }
    linkPath_.clear();
}

}  // namespace q7400::sim
