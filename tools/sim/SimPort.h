// The simulator's end of the serial line: the master side of a pseudo-terminal published as a COM port by a
// symbolic link in the ports folder, or a given device (a real serial port, or one end of a socat pair).
#pragma once

#include <memory>
#include <string>

namespace q7400::sim {

class SimPort {
public:
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // A new pseudo-terminal in raw mode; nullptr with error set on failure.
    static std::unique_ptr<SimPort> OpenPty(std::string& error);
    // An existing device, opened read-write, raw, at the given speed where the device has one.
    static std::unique_ptr<SimPort> OpenDevice(const std::string& path, long baud, std::string& error);

    int fd() const { return fd_; }
    bool isPty() const { return isPty_; }
    // The path a terminal opens: the pty's slave, or the device given.
    const std::string& devicePath() const { return path_; }

    // Publishes the pty as portName (e.g. "COM1"). Refuses to replace a link that leads to an existing
    // device, or anything that is not a symbolic link; a stale link (its target gone) is replaced.
    bool Publish(const std::string& portName, std::string& error);
    // Removes the published link if it still leads to this pty.
    void Unpublish();
    const std::string& linkPath() const { return linkPath_; }

    // Puts the line back into raw mode (a terminal program may have changed it).
    void MakeRaw();

    // A descriptor that becomes readable when someone opens the pty's slave side (-1 when not available);
    // DrainOpenEvents empties it.
    int openWatchFd() const { return watchFd_; }
    void DrainOpenEvents();

private:
    SimPort(int fd, std::string path, bool isPty) : fd_(fd), path_(std::move(path)), isPty_(isPty) {}

    int fd_;
    std::string path_;
    bool isPty_;
    std::string linkPath_;
    int watchFd_ = -1;
};

}  // namespace q7400::sim
